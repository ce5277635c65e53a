// A resource archive file through its loader, then every entry looked up and read: an
// entry reaching outside the archive's bytes shows as a memory error.
#include "FuzzSupport.h"

#include "Util/ResourceArchive.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Util::ResourceArchive archive;
    if (!archive.LoadBytes(std::vector<uint8_t>(pData, pData + uSize)))
        return 0;
    std::vector<String> names;
    archive.GetNames(names);
    for (const String& strName : names)
    {
        const uint8_t* pEntry = nullptr;
        uint32_t uEntrySize = 0;
        archive.Find(strName, pEntry, uEntrySize);
        if (!pEntry || uint64_t(uEntrySize) > uSize)
            Fuzz::Fail("a listed entry that cannot be found whole");
        volatile uint8_t uSum = 0;
        for (uint32_t u = 0; u < uEntrySize; ++u)
            uSum = uint8_t(uSum + pEntry[u]);
    }
    return 0;
}
