// A language text table through its parser, then looked up.
#include "FuzzSupport.h"

#include "Util/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > UINT32_MAX)
        return 0;
    Util::TextTable table;
    table.Parse(pData, uint32_t(uSize));
    table.Translate("Save Part", String());
    table.Translate("Pattern", "Menu");
    return 0;
}
