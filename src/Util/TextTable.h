#pragma once

#include "Util/Language.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Util
{
class ResourceArchive;

// The interface texts in seven languages, looked up by their English text (the key) and
// an optional context. Loaded from text table resources and read on the UI thread only.
//
// Resource format: UTF-8 beginning with the byte order mark EF BB BF; lines end in LF
// (a CR before it belongs to the text). A group is an "en: " line, whose text is the key,
// followed by lines "xx: text" of the other languages (code in any letter case). A key
// may end in "|context"; its English text is the key up to its last "|". An empty line or
// a "#" comment line ends the group. Line breaks inside texts are written "\n". A later
// group of the same key replaces the earlier one. Any other line ends the reading: what
// was read before it stays.
class TextTable
{
public:
    TextTable() = default;

    // Adds the groups of the named resource of the process's resource archive (of the
    // given archive); a missing resource, or one without its byte order mark, adds nothing.
    void LoadResource(const String& strName);
    void LoadResource(const ResourceArchive& archive, const String& strName);

    // Adds the groups of uCount bytes of a resource, after its byte order mark.
    void Parse(const uint8_t* pBytes, uint32_t uCount);

    // The key's text in eLanguage, with real line breaks; an empty text when the group has
    // no line of that language. A key the table lacks comes back as its lookup key: line
    // breaks written "\n", and "|" and the context appended when a context is given.
    String Translate(const String& strKey, const String& strContext) const;

    // The language Translate answers in; set by the table's owner.
    Language eLanguage = kLanguageEnglish;

private:
    static constexpr uint32_t kSlots = 8;
    std::map<String, std::vector<String>> m_texts;
};
} // namespace Util
