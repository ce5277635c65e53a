// A preferences domain file's text through its parser; every value read back must be one
// the store could have written.
#include "FuzzSupport.h"

#include "platform/PreferencesRegistry.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const auto values = Platform::ParsePreferencesText(std::string_view(reinterpret_cast<const char*>(pData), uSize));
    for (const auto& [strKey, value] : values)
    {
        if (!Platform::IsValidUtf8Text(strKey.data(), strKey.size()))
            Fuzz::Fail("a key that is not UTF-8 text");
        if (value.eKind == Platform::PreferenceValue::Kind::Text &&
            !Platform::IsValidUtf8Text(value.strBytes.data(), value.strBytes.size()))
            Fuzz::Fail("a text value that is not UTF-8 text");
    }
    return 0;
}
