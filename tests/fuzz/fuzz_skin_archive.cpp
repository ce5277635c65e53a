// A skin archive (".tamboroskin": a zip of skin.xml and PNG images) through the skin: loaded,
// then every key of the vocabulary looked up, every image decoded.
#include "FuzzSupport.h"
#include "SkinLookups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Fuzz::InputFile* s_pFile = new Fuzz::InputFile("Fuzz.tamboroskin");
    s_pFile->Write(pData, uSize);
    Fuzz::LoadAndLookUp(s_pFile->Path().GetString());
    return 0;
}
