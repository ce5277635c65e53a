/*
 * Fills a map from English key to one text slot per language and answers look-ups from it.
 * LoadResource checks the byte order mark and passes the bytes behind it to Parse, which adds to
 * m_texts without clearing it, so several resources can be loaded in turn. Translate picks the
 * slot eLanguage names, or hands back the look-up key when the map has no such entry.
 */
#include "Util/TextTable.h"

#include "Util/ResourceArchive.h"

namespace Util
{
void TextTable::LoadResource(const String& strName)
{
    LoadResource(ResourceArchive::Get(), strName);
}

void TextTable::LoadResource(const ResourceArchive& archive, const String& strName)
{
    const uint8_t* pData = nullptr;
    uint32_t uSize = 0;
    archive.Find(strName, pData, uSize);
    if (pData == nullptr || uSize <= 2 || pData[0] != 0xEF || pData[1] != 0xBB || pData[2] != 0xBF)
        return;
    Parse(pData + 3, uSize - 3);
}

void TextTable::Parse(const uint8_t* pBytes, uint32_t uCount)
{
    std::vector<String>* pGroup = nullptr;
    uint32_t uPos = 0;
    while (uPos < uCount)
    {
        const uint8_t uFirst = pBytes[uPos];
        if (uFirst == '\n')
        {
            ++uPos;
            pGroup = nullptr;
            continue;
        }
        if (uFirst == '#')
        {
            while (uPos < uCount && pBytes[uPos] != '\n')
                ++uPos;
            if (uPos < uCount)
                ++uPos;
            pGroup = nullptr;
            continue;
        }
        // A line needs four bytes for its "xx: " start. uPos is below uCount here, so the
        // difference cannot wrap.
        if (uCount - uPos < 4)
            return;

        const char acCode[3] = {static_cast<char>(pBytes[uPos]), static_cast<char>(pBytes[uPos + 1]), 0};
        const Language eLine = LanguageFromCode(String(acCode));
        if (pBytes[uPos + 2] != ':' || pBytes[uPos + 3] != ' ' || eLine == kLanguageOther)
            return;

        const uint32_t uStart = uPos + 4;
        uint32_t uEnd = uStart;
        while (uEnd < uCount && pBytes[uEnd] != '\n')
            ++uEnd;
        // An empty text may sit at the very end: nothing there may be read.
        const String strText =
            uEnd > uStart ? String(reinterpret_cast<const char*>(pBytes + uStart), uEnd - uStart) : String();
        uPos = uEnd < uCount ? uEnd + 1 : uEnd;

        if (eLine == kLanguageEnglish)
        {
            // The whole text is the key: "Open|Menu" is stored under exactly that, while its
            // English slot gets "Open". The fresh slots drop the translations of an earlier group
            // with the same key.
            std::vector<String>& slots = m_texts[strText];
            slots.assign(kSlots, String());
            pGroup = &slots;
            const checked_uint uBar = strText.FindCharReverse('|');
            slots[kLanguageEnglish] = uBar.bValid ? strText.Left(uBar.uValue) : strText;
        }
        else
        {
            if (pGroup == nullptr)
                return;
            (*pGroup)[eLine] = strText;
        }
    }
}

String TextTable::Translate(const String& strKey, const String& strContext) const
{
    // The table keeps line breaks as the two characters written in the resource, so the key must
    // be spelled that way before the search.
    String strLookup = strKey.Replace("\n", "\\n");
    if (!strContext.IsEmpty())
        strLookup += String("|") + strContext;

    if (eLanguage >= kSlots)
        return strLookup;
    const auto it = m_texts.find(strLookup);
    if (it == m_texts.end())
        return strLookup;
    return it->second[eLanguage].Replace("\\n", "\n");
}
} // namespace Util
