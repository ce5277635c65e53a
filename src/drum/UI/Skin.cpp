/*
 * Loads a skin from a zip archive, the process's resources or a loose XML file, and answers
 * look-ups by key. The constructor picks a loader by the path's ending; ParseDescription checks
 * the bytes it delivers and passes each entry to the reader for its element name, which fills a
 * table. Pictures come later: GetImage turns a key into a file name and tries the cache, then the
 * pictures decoded ahead, then the file. ReadUndecodedImages and AdoptDecodedImages bracket a
 * decoding done by the caller. GetImage and AdoptDecodedImages change mutable caches without a
 * lock, so calls must not overlap.
 */
#include "drum/UI/Skin.h"

#include "UI/PngDecoder.h"
#include "UI/XmlLimits.h"
#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/ResourceArchive.h"
#include "Util/ZipReader.h"
#include "drum/UI/InvalidSkin.h"

#include <tinyxml.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>

namespace UI
{
namespace
{
// Compared with a lowered path, so it has to stay in lower case itself.
constexpr char kArchiveExtension[] = ".tamboroskin";
constexpr char kDescriptionName[] = "skin.xml";
// What a description may hold: entries sit directly below the root and carry a handful of
// attributes each; the built-in skin has about a thousand.
constexpr XmlLimits kXmlLimits{32, 100000, 32, 500000};

// Does not return, so code after a failed check may rely on the check: Find dereferences its
// iterator right after calling this.
[[noreturn]] void Fail(const String& strMessage, int iLine)
{
    ::Exception::Throw(Exception::InvalidSkin(strMessage), __FILE__, iLine);
}
#define TAMBORO_SKIN_FAIL(message) Fail((message), __LINE__)

// A file name a loose skin may read: relative, and no part of it leads out of the folder.
bool StaysInFolder(const String& strName)
{
    if (strName.IsEmpty() || strName.StartsWith("/") || strName.StartsWith("\\") || strName.StartsWith("~"))
        return false;
    std::vector<String> parts;
    // Both separators are folded into one before the split, so "a\..\b" yields the part ".." and
    // is refused, while "a..b" is a single part and passes.
    strName.ReplaceChar('\\', '/').Split('/', parts);
    for (const String& strPart : parts)
        if (strPart == "..")
            return false;
    return true;
}

// The attribute of that name in any letter case; the empty text when there is none.
String Attribute(const TiXmlElement& element, const char* pszName)
{
    // TinyXML's own look-up by name minds letter case, hence the walk with both sides lowered. If
    // an element carries "name" and "NAME", the first in document order wins.
    const String strWanted = String(pszName).ToLower();
    for (const TiXmlAttribute* pAttribute = element.FirstAttribute(); pAttribute != nullptr;
         pAttribute = pAttribute->Next())
    {
        if (String(pAttribute->Name()).ToLower() == strWanted)
            return String(pAttribute->Value());
    }
    return String();
}

// The first of the alternatives that is present and not empty.
String FirstAttribute(const TiXmlElement& element, std::initializer_list<const char*> names)
{
    for (const char* pszName : names)
    {
        String strValue = Attribute(element, pszName);
        // An attribute that is present but empty counts as missing, so an empty "width" next to a
        // "w" of 5 gives 5.
        if (!strValue.IsEmpty())
            return strValue;
    }
    return String();
}

// A number that may be missing. The value means nothing unless bValid is set.
struct OptionalNumber
{
    int64_t iValue = 0;
    bool bValid = false;
};

OptionalNumber ReadNumber(const String& strText)
{
    bool bOk = false;
    const int32_t iValue = strText.ToInt(&bOk, 10);
    return {iValue, bOk};
}

bool FitsInt32(int64_t iValue)
{
    return iValue >= std::numeric_limits<int32_t>::min() && iValue <= std::numeric_limits<int32_t>::max();
}

uint64_t PixelsOf(const Image& image)
{
    const Size size = image.GetSize();
    // Negative sides count as 0; converted to unsigned as they are, they would become huge
    // factors.
    return uint64_t(std::max(size.width, 0)) * uint64_t(std::max(size.height, 0));
}

// Characters of a UTF-8 text: every byte that does not continue a sequence.
uint32_t CountCharacters(const String& strText)
{
    uint32_t uCount = 0;
    // A continuation byte has the bits 10xxxxxx, so the mask leaves 0x80. The two bytes C3 A9 of
    // one accented letter count once: C3 leaves C0, A9 leaves 80.
    for (const char* p = strText.GetCString(); *p != 0; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++uCount;
    return uCount;
}
} // namespace

String Skin::GetDefaultResourceName()
{
    return String("skins/%1").Arg("Default.tamboroskin");
}

Skin::Skin(const String& strPath, bool bFromResources)
{
    std::vector<uint8_t> description;
    if (strPath.ToLower().EndsWith(kArchiveExtension))
    {
        // Set before loading, and kept even if no zip gets opened: m_bArchive with a null m_pZip
        // marks the empty built-in skin, which the image methods must not take for a loose one.
        m_bArchive = true;
        m_bFromResources = bFromResources;
        // Without a slash the whole path is the name. For "skins/Default.tamboroskin" the slash is
        // at 5, which leaves "Default.tamboroskin"; sizeof counts the closing NUL, so 13 - 1 = 12
        // characters come off and "Default" remains.
        const checked_uint uSlash = strPath.FindCharReverse('/');
        m_strName = uSlash.bValid ? strPath.Mid(uSlash.uValue + 1) : strPath;
        m_strName = m_strName.Left(m_strName.GetLength() - (sizeof(kArchiveExtension) - 1));
        LoadArchive(strPath, bFromResources, description);
        // A built-in skin the resource archive does not hold stays empty.
        if (m_pZip == nullptr)
            return;
    }
    else
    {
        LoadLooseDescription(strPath, description);
    }
    ParseDescription(description);
}

// Defined here because the header only declares ZipReader, and unique_ptr needs the complete type
// to delete it.
Skin::~Skin() = default;

void Skin::LoadArchive(const String& strPath, bool bFromResources, std::vector<uint8_t>& description)
{
    if (bFromResources)
    {
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        Util::ResourceArchive::Get().Find(strPath, pData, uSize);
        if (pData == nullptr || uSize == 0)
            return;
        m_archive.assign(pData, pData + uSize);
    }
    else if (!Util::ReadWholeFile(FilePath(strPath), kMaxArchiveSize, m_archive))
    {
        m_archive.clear();
        TAMBORO_SKIN_FAIL(String("Can't read skin file '%1'").Arg(strPath));
    }

    bool bOk = false;
    // The reader gets a pointer to the bytes of m_archive, which is not written again after this.
    // It is declared before m_pZip, so it is also destroyed after it.
    auto pZip = std::make_unique<Util::ZipReader>(static_cast<uint32_t>(m_archive.size()), m_archive.data(), &bOk,
                                                  kMaxArchiveEntries);
    // Tested ahead of bOk, so that an archive with too many entries gets the message that names
    // the limit and not the general one.
    if (pZip->HasTooManyEntries())
        TAMBORO_SKIN_FAIL(String("Can't read skin zip archive '%1': it holds more than %2 files")
                              .Args(strPath, String("%1").Arg(kMaxArchiveEntries)));
    if (!bOk)
        TAMBORO_SKIN_FAIL(String("Can't read skin zip archive '%1'").Arg(strPath));
    // The shift by 20 in the message turns bytes into MB: 67108864 becomes 64.
    if (pZip->GetTotalSize() > kMaxArchiveContent)
        TAMBORO_SKIN_FAIL(String("Can't read skin zip archive '%1': its files unpack to more than %2 MB")
                              .Args(strPath, String("%1").Arg(uint32_t(kMaxArchiveContent >> 20))));
    // Stored only after both limits have been met, so every later read through m_pZip is of an
    // archive within them.
    m_pZip = std::move(pZip);

    if (!m_pZip->ReadFile(kDescriptionName, description, false, kMaxEntrySize))
        TAMBORO_SKIN_FAIL(String("Can't find skin XML file '%1'").Arg(kDescriptionName));
}

void Skin::LoadLooseDescription(const String& strPath, std::vector<uint8_t>& description)
{
    const FilePath path(strPath);
    // Kept for the image methods, which resolve a loose skin's file names against this folder.
    m_folder = path.GetFolder();
    m_strName = m_folder.GetName();
    if (!Util::ReadWholeFile(path, kMaxEntrySize, description))
        TAMBORO_SKIN_FAIL(String("Can't read skin XML file '%1'").Arg(path.GetString()));
}

void Skin::ParseDescription(const std::vector<uint8_t>& description)
{
    TiXmlDocument document;
    {
        // TinyXML reads a NUL-terminated text, and steps over a UTF-8 name's character by the
        // length its lead byte claims: four more NULs keep a cut-off one inside the text.
        std::string text(description.begin(), description.end());
        text.append(4, '\0');
        // Refused before the parser sees it: a document nested too deep would overflow the
        // stack, too many attributes on one element cost their square.
        const String strRefusal = CheckXmlLimits(text.c_str(), XmlEncoding::Detect, kXmlLimits);
        if (!strRefusal.IsEmpty())
            TAMBORO_SKIN_FAIL(String("Can't parse skin XML file: '%1'").Arg(strRefusal));
        // The text may go at the end of this block, since TinyXML copies what it keeps into its
        // own nodes.
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    }
    if (document.Error())
    {
        const String strError = String("%1 (line %2, column %3)")
                                    .Arg(document.ErrorDesc())
                                    .Arg(document.ErrorRow())
                                    .Arg(document.ErrorCol());
        TAMBORO_SKIN_FAIL(String("Can't parse skin XML file: '%1'").Arg(strError));
    }

    const TiXmlElement* pRoot = document.RootElement();
    if (pRoot == nullptr)
        TAMBORO_SKIN_FAIL("No root element in skin XML file");

    String strXMLVersion;
    // The version is taken from the first declaration at the top level. Without one the text stays
    // empty and fails the comparison below, so a description must carry an XML declaration.
    for (const TiXmlNode* pNode = document.FirstChild(); pNode != nullptr; pNode = pNode->NextSibling())
    {
        if (const TiXmlDeclaration* pDeclaration = pNode->ToDeclaration())
        {
            strXMLVersion = pDeclaration->Version();
            break;
        }
    }
    const String strRootName(pRoot->Value());
    const String strSkinVersion = Attribute(*pRoot, "SkinVersion");
    // The root's name must match in exact letter case, unlike the entries below it. The skin
    // version is compared as text, so "1" passes and "1.0" or "01" does not.
    if (strXMLVersion != "1.0" || strRootName != "Skin" || strSkinVersion != "1")
    {
        TAMBORO_SKIN_FAIL(String("Expected XML version %1, XML document name %2, skin version %3. Read %4/%5/%6")
                              .Arg("1.0")
                              .Arg("Skin")
                              .Arg(1)
                              .Arg(strXMLVersion)
                              .Arg(strRootName)
                              .Arg(strSkinVersion));
    }

    using Reader = void (Skin::*)(const TiXmlElement&);
    // Entry names are lowered before they are compared with this table, so a new name must be
    // added in lower case.
    static constexpr struct
    {
        const char* pszName;
        Reader reader;
    } kReaders[] = {
        {"image", &Skin::ReadImage}, {"rect", &Skin::ReadRect},     {"point", &Skin::ReadPoint},
        {"size", &Skin::ReadSize},   {"color", &Skin::ReadColor},   {"int", &Skin::ReadInt},
        {"float", &Skin::ReadFloat}, {"string", &Skin::ReadString},
    };

    for (const TiXmlNode* pNode = pRoot->FirstChild(); pNode != nullptr; pNode = pNode->NextSibling())
    {
        // Comments are passed over. Other nodes that are no element, such as loose text between
        // the entries, end the load.
        if (pNode->Type() == TiXmlNode::TINYXML_COMMENT)
            continue;
        const TiXmlElement* pElement = pNode->ToElement();
        if (pElement == nullptr)
        {
            TAMBORO_SKIN_FAIL(
                String("Invalid skin XML file. Encountered XML child %1 which cannot be cast to an element")
                    .Arg(pNode->Value()));
        }
        const String strName = String(pElement->Value()).ToLower();
        Reader reader = nullptr;
        for (const auto& entry : kReaders)
            if (strName == entry.pszName)
                reader = entry.reader;
        if (reader == nullptr)
            TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered unknown element %1").Arg(pElement->Value()));
        (this->*reader)(*pElement);
    }
}

void Skin::ReadString(const TiXmlElement& element)
{
    // Refuses nothing: a missing Value is stored as the empty text, which GetString then returns
    // instead of throwing. Assigning through the index lets a later entry replace an earlier one
    // of the same name, as in the other readers.
    m_strings[Attribute(element, "Name").ToLower()] = Attribute(element, "Value");
}

void Skin::ReadImage(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const String strFile = Attribute(element, "file");
    if (strFile.IsEmpty())
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Image %1 with no filename").Arg(strName));
    // Only the name is stored. Whether the file is there and can be decoded comes out at the first
    // GetImage.
    m_images[strName.ToLower()] = strFile;
}

void Skin::ReadFloat(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const String strValue = Attribute(element, "Value");
    bool bOk = false;
    const float fValue = strValue.ToFloat(&bOk);
    // The value is checked before the name, so an entry that lacks both is reported for its value.
    if (!bOk)
        TAMBORO_SKIN_FAIL(
            String("Invalid skin XML file. Encountered Float %1 with invalid value '%2'").Arg(strName).Arg(strValue));
    if (strName.IsEmpty())
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Float with invalid name '%1'").Arg(strName));
    m_floats[strName.ToLower()] = fValue;
}

void Skin::ReadInt(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const String strValue = Attribute(element, "Value");
    bool bOk = false;
    const int32_t iValue = strValue.ToInt(&bOk, 10);
    if (!bOk)
        TAMBORO_SKIN_FAIL(
            String("Invalid skin XML file. Encountered Int %1 with invalid value '%2'").Arg(strName).Arg(strValue));
    if (strName.IsEmpty())
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Int with invalid name '%1'").Arg(strName));
    // Each type has its own table: an Int entry is not found by GetFloat, and the same name may be
    // used once per type.
    m_ints[strName.ToLower()] = iValue;
}

void Skin::ReadColor(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const String strHTML = Attribute(element, "Color");
    Color colour = 0;
    // A Color attribute takes precedence, and R, G and B are then not looked at. The A attribute
    // is read after either form.
    if (!strHTML.IsEmpty())
    {
        const String strDigits = strHTML.StartsWith("#") ? strHTML.Mid(1) : strHTML;
        // Counted in characters and not in bytes, so that the number in the message is the one the
        // user sees in the text.
        const uint32_t uCharacters = CountCharacters(strDigits);
        if (uCharacters != 6)
        {
            TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Color %1 with invalid HTML color %2, the "
                                     "number of the hex digits shall be six, no more, no less, %3 is right out")
                                  .Arg(strName)
                                  .Arg(strDigits)
                                  .Arg(uCharacters));
        }
        // Each pair is pushed in from the right: "FF8000" gives 0xFF, then 0xFF80, then 0xFF8000.
        // The top byte stays 0 for the alpha.
        for (uint32_t i = 0; i < 6; i += 2)
        {
            bool bOk = false;
            const uint32_t uPair = strDigits.Mid(i, 2).ToUInt(&bOk, 16);
            if (!bOk || uPair > 255)
                TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Color %1 with invalid hex digits %2")
                                      .Arg(strName)
                                      .Arg(strDigits));
            colour = (colour << 8) | uPair;
        }
    }
    else
    {
        const String strChannels[3] = {Attribute(element, "R"), Attribute(element, "G"), Attribute(element, "B")};
        // All three channels are required, because ParseColorChannel refuses the empty text a
        // missing attribute gives.
        for (const String& strChannel : strChannels)
        {
            uint8_t uChannel = 0;
            if (!ParseColorChannel(strChannel, uChannel))
            {
                TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Color %1 with invalid r/g/b channel "
                                         "%2/%3/%4, expected float/hex/decimal e.g. 1.0/0xFF/255")
                                      .Arg(strName)
                                      .Arg(strChannels[0])
                                      .Arg(strChannels[1])
                                      .Arg(strChannels[2]));
            }
            colour = (colour << 8) | uChannel;
        }
    }

    const String strAlpha = Attribute(element, "A");
    if (!strAlpha.IsEmpty())
    {
        uint8_t uAlpha = 0;
        if (!ParseColorChannel(strAlpha, uAlpha))
        {
            TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Color %1 with invalid alpha channel %2, "
                                     "expected float/hex/decimal e.g. 1.0/0xFF/255")
                                  .Arg(strName)
                                  .Arg(strAlpha));
        }
        // The three steps of 8 bits above left the top byte 0, so OR is enough. The cast comes
        // first because a uint8_t would be promoted to int, and a value from 128 up would then be
        // shifted into the sign bit.
        colour |= static_cast<Color>(uAlpha) << 24;
    }
    if (strName.IsEmpty())
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Color with invalid name '%1'").Arg(strName));
    m_colors[strName.ToLower()] = colour;
}

void Skin::ReadSize(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const OptionalNumber width = ReadNumber(FirstAttribute(element, {"width", "w"}));
    const OptionalNumber height = ReadNumber(FirstAttribute(element, {"height", "h"}));
    if (!width.bValid || !height.bValid)
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Size %1 with invalid width/height").Arg(strName));
    // The casts lose nothing, since ReadNumber only yields 32-bit values. Being a number is the
    // whole requirement, so zero and negative sizes are stored as given.
    m_sizes[strName.ToLower()] = Size(static_cast<int32_t>(width.iValue), static_cast<int32_t>(height.iValue));
}

void Skin::ReadPoint(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    const OptionalNumber x = ReadNumber(Attribute(element, "x"));
    const OptionalNumber y = ReadNumber(Attribute(element, "y"));
    if (!x.bValid || !y.bValid)
        TAMBORO_SKIN_FAIL(String("Invalid skin XML file. Encountered Point %1 with invalid x/y").Arg(strName));
    m_points[strName.ToLower()] = Point(static_cast<int32_t>(x.iValue), static_cast<int32_t>(y.iValue));
}

// Each axis needs two of its start, extent and far edge; the third is derived. Edges are
// inclusive: left 10 and right 14 give the width 14 - 10 + 1 = 5. If all three are present, the
// far edge given is ignored: x 10, width 5 and right 99 are stored as 10 to 14.
void Skin::ReadRect(const TiXmlElement& element)
{
    const String strName = Attribute(element, "Name");
    OptionalNumber x = ReadNumber(FirstAttribute(element, {"x", "left", "l"}));
    OptionalNumber y = ReadNumber(FirstAttribute(element, {"y", "top", "t"}));
    OptionalNumber width = ReadNumber(FirstAttribute(element, {"width", "w"}));
    OptionalNumber height = ReadNumber(FirstAttribute(element, {"height", "h"}));
    const OptionalNumber right = ReadNumber(FirstAttribute(element, {"right", "r"}));
    const OptionalNumber bottom = ReadNumber(FirstAttribute(element, {"bottom", "b"}));

    // Derived in 64 bits: every input is a 32-bit value, so no step overflows, and a result
    // outside 32 bits is refused below.
    if (!x.bValid && width.bValid && right.bValid)
        x = {right.iValue - width.iValue + 1, true};
    if (!y.bValid && height.bValid && bottom.bValid)
        y = {bottom.iValue - height.iValue + 1, true};
    // Cannot undo the derivation of x above: that one needs a valid width, this one a missing one.
    if (!width.bValid && x.bValid && right.bValid)
        width = {right.iValue - x.iValue + 1, true};
    if (!height.bValid && y.bValid && bottom.bValid)
        height = {bottom.iValue - y.iValue + 1, true};

    // Worked out even when a part is missing; the result is then refused by the validity tests
    // that follow. A width of 0 is accepted and puts the right edge one below the left.
    const int64_t iRight = x.iValue + width.iValue - 1;
    const int64_t iBottom = y.iValue + height.iValue - 1;
    // Only edges are stored, so it is the edges and not the extents that must fit into 32 bits.
    if (!x.bValid || !y.bValid || !width.bValid || !height.bValid || !FitsInt32(x.iValue) || !FitsInt32(y.iValue) ||
        !FitsInt32(iRight) || !FitsInt32(iBottom))
    {
        TAMBORO_SKIN_FAIL(
            String("Invalid skin XML file. Encountered Rect %1 with invalid x/y/width/height").Arg(strName));
    }
    // Rect takes left, right, top, bottom, so both horizontal edges come before the vertical ones.
    m_rects[strName.ToLower()] = Rect(static_cast<int32_t>(x.iValue), static_cast<int32_t>(iRight),
                                      static_cast<int32_t>(y.iValue), static_cast<int32_t>(iBottom));
}

// Writes uChannel only on success; after a false the caller's value is unchanged.
bool Skin::ParseColorChannel(const String& strText, uint8_t& uChannel)
{
    if (strText.IsEmpty())
        return false;
    bool bOk = false;
    // The separator decides the scale: "1.0" is full strength and gives 255, while "1" is the
    // plain channel value 1.
    if (strText.FindChar('.').bValid || strText.FindChar(',').bValid)
    {
        const double dValue = strText.ToDouble(&bOk);
        // Written as a negated range so that NaN, for which each comparison is false, is refused
        // too.
        if (!bOk || !(dValue >= 0.0 && dValue <= 1.0))
            return false;
        // Adding 0.5 rounds to the nearest value: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
        // 255.5, cut to 255.
        uChannel = static_cast<uint8_t>(dValue * 255.0 + 0.5);
        return true;
    }
    uint32_t uValue = 0;
    if (strText.ToLower().StartsWith("0x"))
        uValue = strText.Mid(2).ToUInt(&bOk, 16);
    else
        uValue = strText.ToUInt(&bOk, 10);
    if (!bOk || uValue > 255)
        return false;
    uChannel = static_cast<uint8_t>(uValue);
    return true;
}

namespace
{
// Shared by the typed getters. The key is lowered just as the readers lowered the names, while the
// message shows it as passed. Each getter hands in its own __LINE__, so the exception's line tells
// which kind of look-up failed. The value is returned as a copy.
template <class TValue>
TValue Find(const std::map<String, TValue>& table, const String& strKey, const char* pszMessage, int iLine)
{
    const auto it = table.find(strKey.ToLower());
    if (it == table.end())
        Fail(String(pszMessage).Arg(strKey), iLine);
    return it->second;
}
} // namespace

float Skin::GetFloat(const String& strKey) const
{
    return Find(m_floats, strKey, "Can't find float '%1'", __LINE__);
}

int32_t Skin::GetInt(const String& strKey) const
{
    return Find(m_ints, strKey, "Can't find int '%1'", __LINE__);
}

Color Skin::GetColor(const String& strKey) const
{
    return Find(m_colors, strKey, "Can't find color '%1'", __LINE__);
}

Size Skin::GetSize(const String& strKey) const
{
    return Find(m_sizes, strKey, "Can't find size '%1'", __LINE__);
}

Point Skin::GetPoint(const String& strKey) const
{
    return Find(m_points, strKey, "Can't find point '%1'", __LINE__);
}

Rect Skin::GetRect(const String& strKey) const
{
    return Find(m_rects, strKey, "Can't find rect '%1'", __LINE__);
}

String Skin::GetString(const String& strKey) const
{
    return Find(m_strings, strKey, "Can't find string '%1'", __LINE__);
}

bool Skin::ReadImageFile(const String& strFileName, std::vector<uint8_t>& data) const
{
    if (m_pZip != nullptr)
        return m_pZip->ReadFile(strFileName, data, false, kMaxEntrySize);
    // An archive skin gets here only when it is the empty built-in one, which has no folder to
    // read from. The name check concerns loose skins alone, since names in a zip are looked up
    // among its entries and not on disk.
    if (m_bArchive || !StaysInFolder(strFileName))
        return false;
    return Util::ReadWholeFile(m_folder + strFileName, kMaxEntrySize, data);
}

String Skin::ImageCacheKey(const String& strFileName) const
{
    return m_bArchive ? strFileName.ToLower() : strFileName;
}

String Skin::ImageFileName(const String& strKey) const
{
    const auto it = m_images.find(strKey.ToLower());
    // A key without an Image entry serves as the file name itself, in the letter case it was
    // passed in.
    String strFileName = it != m_images.end() ? it->second : strKey;
    // A dot anywhere counts as an extension: "Knob" becomes "Knob.png", but "Knob.v2" stays as it
    // is.
    if (!strFileName.FindChar('.').bValid)
        strFileName += ".png";
    return strFileName;
}

Image Skin::GetImage(const String& strKey) const
{
    const String strFileName = ImageFileName(strKey);
    const String strCacheKey = ImageCacheKey(strFileName);
    // Looked up by file and not by key, so two keys that name one file share a picture.
    if (const auto cached = m_imageCache.find(strCacheKey); cached != m_imageCache.end())
    {
        ++m_imageCacheStats.uShared;
        return cached->second;
    }

    if (const auto ahead = m_decodedAhead.find(strCacheKey); ahead != m_decodedAhead.end())
    {
        // Copied out before the erase, which destroys the map's own handle. The picture moves to
        // the cache and its pixels count there, so that a later decoding is measured against the
        // full sum.
        const Image image = ahead->second;
        m_decodedAhead.erase(ahead);
        m_imageCache.emplace(strCacheKey, image);
        ++m_imageCacheStats.uDecoded;
        m_uCachedPixels += PixelsOf(image);
        return image;
    }

    std::vector<uint8_t> data;
    if (!ReadImageFile(strFileName, data))
    {
        // An archive skin has no folder to name, so only a loose skin's message gives the path.
        if (m_bArchive)
            TAMBORO_SKIN_FAIL(String("Can't find image '%1'").Arg(strKey));
        TAMBORO_SKIN_FAIL(
            String("Can't read image '%1' from file '%2'").Arg(strKey).Arg((m_folder + strFileName).GetString()));
    }

    // Judged by the size the header announces, before a pixel is decoded.
    if (m_uCachedPixels + PngHeaderPixels(static_cast<uint32_t>(data.size()), data.data()) > kMaxPicturePixels)
        TAMBORO_SKIN_FAIL(String("Can't decode image '%1': the skin's pictures hold more than %2 million pixels")
                              .Args(strKey, String("%1").Arg(uint32_t(kMaxPicturePixels / 1000000))));
    Image image = DecodePngFromMemory(static_cast<uint32_t>(data.size()), data.data());
    if (image.IsEmpty())
        TAMBORO_SKIN_FAIL(String("Can't decode image '%1'").Arg(strKey));
    m_imageCache.emplace(strCacheKey, image);
    ++m_imageCacheStats.uDecoded;
    // The limit was judged by the header's size; the sum grows by the size of the picture really
    // decoded.
    m_uCachedPixels += PixelsOf(image);
    return image;
}

namespace
{
// At most this many pixels of a skin are decoded ahead of the look-ups (16 MB of pictures).
constexpr uint64_t kMaxPixelsAhead = uint64_t(4) << 20;
} // namespace

Skin::UndecodedImages Skin::ReadUndecodedImages() const
{
    UndecodedImages undecoded;
    // Covers loose skins and the empty built-in one alike.
    if (m_pZip == nullptr)
        return undecoded;
    std::vector<String> names;
    m_pZip->GetFileNames(names);
    // The pictures a skin's views use are small; a skin that holds more than this (a hostile
    // archive of huge pictures) gets the rest decoded only when a view asks for it. An entry is
    // judged by its header alone, so that one that is no picture, or too large a one, costs
    // only the inflating of its first bytes.
    uint64_t uPixelsLeft = kMaxPixelsAhead;
    std::set<String> seen;
    std::vector<uint8_t> header;
    for (const String& strName : names)
    {
        // The key is lowered here, since only an archive gets this far. A name ending in ".PNG"
        // therefore passes, and of two entries that differ only in letter case the first one taken
        // claims the key.
        const String strKey = ImageCacheKey(strName);
        if (!strKey.EndsWith(".png") || m_imageCache.count(strKey) != 0 || m_decodedAhead.count(strKey) != 0 ||
            !seen.insert(strKey).second)
            continue;
        if (!m_pZip->ReadFileStart(strName, kPngHeaderBytes, header, false))
            continue;
        const uint64_t uPixels = PngHeaderPixels(static_cast<uint32_t>(header.size()), header.data());
        // A picture too big for the rest of the budget is skipped, not the end of the list. Of
        // 4194304 pixels, one of 3000 x 1000 leaves 1194304; one of 1500 x 1000 is then passed
        // over, but a later 1000 x 1000 still fits.
        if (uPixels == 0 || uPixels > uPixelsLeft)
            continue;
        std::vector<uint8_t> data;
        if (!ReadImageFile(strName, data))
            continue;
        uPixelsLeft -= uPixels;
        // Keys and files grow together, so equal positions belong together. AdoptDecodedImages
        // pairs by position as well, so the caller must keep the order and leave an empty picture
        // where a decoding failed.
        undecoded.keys.push_back(strKey);
        undecoded.files.push_back(std::move(data));
    }
    return undecoded;
}

void Skin::AdoptDecodedImages(const std::vector<String>& keys, std::vector<Image> images) const
{
    // The shorter list sets the end. A file that GetImage has decoded in the meantime is left out:
    // the cache is searched first, so its picture here would be held without ever being used. If a
    // key is already waiting, emplace keeps the earlier picture.
    for (size_t u = 0; u < keys.size() && u < images.size(); ++u)
        if (!images[u].IsEmpty() && m_imageCache.count(keys[u]) == 0)
            m_decodedAhead.emplace(keys[u], std::move(images[u]));
}

bool Skin::HoldsImageFile(const String& strKey) const
{
    // Resolved the same way as in GetImage, Image entry included, so both speak of the same file.
    const String strFileName = ImageFileName(strKey);
    // An entry of that name, whatever it holds: one that cannot be read is there too.
    if (m_pZip != nullptr)
        return m_pZip->Contains(strFileName, false);
    if (m_bArchive || !StaysInFolder(strFileName))
        return false;
    return Util::File(m_folder + strFileName).Exists();
}

bool Skin::ImageExists(const String& strKey) const
{
    // The ending is added even to a key with a dot: "Knob.v2" is looked for as "Knob.v2.png",
    // where GetImage would read "Knob.v2".
    const String strFileName = strKey + ".png";
    if (m_pZip != nullptr)
    {
        // The archive never changes under the skin: an entry already decoded is there.
        const String strCacheKey = ImageCacheKey(strFileName);
        if (m_imageCache.count(strCacheKey) != 0 || m_decodedAhead.count(strCacheKey) != 0)
            return true;
        std::vector<uint8_t> data;
        // Inflates the entry to find out whether it can be read, so one that cannot counts as
        // missing here, though HoldsImageFile reports it as present.
        return m_pZip->ReadFile(strFileName, data, false, kMaxEntrySize);
    }
    if (m_bArchive || !StaysInFolder(strFileName))
        return false;
    // For a loose skin the file's presence is enough; it is not opened for reading.
    return Util::File(m_folder + strFileName).Exists();
}
} // namespace UI
