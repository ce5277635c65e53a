// A zip archive (a skin) through the reader: listed, then every entry inflated.
#include "FuzzSupport.h"

#include "Util/ZipReader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > UINT32_MAX)
        return 0;
    bool bOk = false;
    Util::ZipReader reader(uint32_t(uSize), pData, &bOk);
    std::vector<String> names;
    reader.GetFileNames(names);
    for (const String& strName : names)
    {
        std::vector<uint8_t> data;
        reader.ReadFile(strName, data, true);
        reader.ReadFile(strName.ToLower(), data, false);
    }
    return 0;
}
