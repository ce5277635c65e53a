/*
 * Looks a language code up, lower-cased, in a fixed list.
 */
#include "Util/Language.h"

namespace Util
{
Language LanguageFromCode(const String& strCode)
{
    // The order must match the enum, as the index becomes the value: "de" at 2 gives
    // kLanguageGerman.
    static const char* const kCodes[] = {"en", "ja", "de", "fr", "it", "es", "ko"};
    const String strLower = strCode.ToLower();
    for (uint32_t u = 0; u < 7; ++u)
    {
        if (strLower == kCodes[u])
            return static_cast<Language>(u);
    }
    return kLanguageOther;
}

Language LanguageFromCodeOrEnglish(const String& strCode)
{
    const Language eLanguage = LanguageFromCode(strCode);
    return eLanguage == kLanguageOther ? kLanguageEnglish : eLanguage;
}
} // namespace Util
