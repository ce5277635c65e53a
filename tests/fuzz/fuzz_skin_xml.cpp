// A loose skin.xml through the skin: parsed, then every key of the vocabulary looked up
// (its images named relative to a folder that holds nothing else).
#include "FuzzSupport.h"
#include "SkinLookups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Fuzz::InputFile* s_pFile = new Fuzz::InputFile("skin.xml");
    s_pFile->Write(pData, uSize);
    Fuzz::LoadAndLookUp(s_pFile->Path().GetString());
    return 0;
}
