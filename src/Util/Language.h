#pragma once

#include "Util/String.h"

#include <cstdint>

namespace Util
{
// The languages of the interface texts, numbered as the text table's slots.
enum Language : uint32_t
{
    kLanguageEnglish = 0,  // "en"
    kLanguageJapanese = 1, // "ja"
    kLanguageGerman = 2,   // "de"
    kLanguageFrench = 3,   // "fr"
    kLanguageItalian = 4,  // "it"
    kLanguageSpanish = 5,  // "es"
    kLanguageKorean = 6,   // "ko"
    kLanguageOther = 7,    // any other code
};

// The language of a two-letter code in any letter case; kLanguageOther for anything else.
Language LanguageFromCode(const String& strCode);

// As LanguageFromCode, but English where that gives kLanguageOther.
Language LanguageFromCodeOrEnglish(const String& strCode);
} // namespace Util
