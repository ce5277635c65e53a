// skingen: draws the built-in default skin and the drum widgets' images.
//
// Usage: skingen --output FOLDER [--fonts FOLDER] [--overview FILE.png]
// (the overview also writes FILE-editor.png, the editor alone)
//
// Writes, below the output folder, skins/Default.tamboroskin (skin.xml and one PNG per image
// key, entries sorted, fixed dates: the same input gives the same bytes), the widget images
// under mac_resources/ and images/AboutBox.png. Everything comes from the layout table in
// DefaultSkinLayout.h, which is checked first against the skin key vocabulary: a key the
// drum UI reads that the table does not give stops the build.

#include "DefaultSkinLayout.h"
#include "HostArt.h"
#include "Output.h"
#include "Overview.h"
#include "SkinArt.h"

#include "drum/UI/SkinKeys.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace SkinGen;

namespace
{
// Linear search over a table whose entries have a pszName. Building a std::string makes the
// comparison one of characters, since == on two char pointers would compare addresses. An empty
// range gives false.
template <class Table>
bool Holds(const Table& table, const char* pszName)
{
    for (const auto& entry : table)
        if (std::string(entry.pszName) == pszName)
            return true;
    return false;
}

// Every key of the vocabulary must be in the table under its type.
void CheckVocabulary()
{
    // Missing keys are gathered over the whole vocabulary and thrown as one message, so a single
    // run lists them all.
    std::string strMissing;
    for (const UI::SkinKey& key : UI::kSkinKeys)
    {
        // Starting from false means a key whose type has no case below is reported as missing and
        // does not slip through.
        bool bFound = false;
        switch (key.type)
        {
        // Only images honour bOptional: an optional image may be absent from the table, while a
        // key of another type has to be there whatever its flag says.
        case UI::SkinEntryType::Image:
            bFound = key.bOptional || Holds(DefaultSkin::kSkinImages, key.pszName);
            break;
        case UI::SkinEntryType::Rect:
            bFound = Holds(DefaultSkin::kRects, key.pszName);
            break;
        case UI::SkinEntryType::Point:
            bFound = Holds(DefaultSkin::kPoints, key.pszName);
            break;
        case UI::SkinEntryType::Color:
            bFound = Holds(DefaultSkin::kColors, key.pszName);
            break;
        case UI::SkinEntryType::Int:
            bFound = Holds(DefaultSkin::kInts, key.pszName);
            break;
        case UI::SkinEntryType::Float:
            bFound = Holds(DefaultSkin::kFloats, key.pszName);
            break;
        case UI::SkinEntryType::String:
            bFound = Holds(DefaultSkin::kStrings, key.pszName);
            break;
        // No table is searched for Size entries, so a vocabulary key of this type stops the run.
        // Supporting one takes a table, a search here and an output loop in Description().
        case UI::SkinEntryType::Size:
            bFound = false;
            break;
        }
        if (!bFound)
            strMissing += std::string(" ") + UI::SkinEntryTypeName(key.type) + " " + key.pszName;
    }
    if (!strMissing.empty())
        throw std::runtime_error("the layout table lacks:" + strMissing);
}

// Each drawn image must match its table entry in name and size, and nothing else is drawn.
template <class Table>
void CheckImages(const Table& table, const Images& images, const char* pszWhat)
{
    // Equal counts plus the lookup of each table name below prove that both sets of names are the
    // same, without a second loop over the images. This holds as long as the names in the table
    // are distinct: a repeated name would leave room for an unlisted picture.
    if (images.size() != std::size(table))
        throw std::runtime_error(std::string("drew ") + std::to_string(images.size()) + " " + pszWhat +
                                 " images for a table of " + std::to_string(std::size(table)));
    for (const DefaultSkin::ImageEntry& entry : table)
    {
        const auto it = images.find(entry.pszName);
        if (it == images.end())
            throw std::runtime_error(std::string("no picture for ") + entry.pszName);
        if (it->second.Width() != entry.width || it->second.Height() != entry.height)
            throw std::runtime_error(std::string("the picture of ") + entry.pszName + " has the wrong size");
    }
}

// Makes text fit for a double-quoted XML attribute. Each input character is handled once, so the
// ampersands of the entities written here are not escaped again: a<b&c becomes a&lt;b&amp;c.
// Apostrophes pass unchanged, which is valid inside double quotes.
std::string Escape(const std::string& strText)
{
    std::string strOut;
    for (char c : strText)
    {
        switch (c)
        {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        case '"':
            strOut += "&quot;";
            break;
        default:
            strOut += c;
        }
    }
    return strOut;
}

// Drops the top byte, which Description() writes separately as A. The buffer fits exactly: the
// hash sign, six digits and the terminating zero. The mask keeps the number to six digits.
std::string HexColour(uint32_t uColour)
{
    char acText[8];
    std::snprintf(acText, sizeof(acText), "#%06X", uColour & 0xFFFFFF);
    return acText;
}

// Builds skin.xml in table order with nothing that varies between runs, which the identical-bytes
// promise relies on. Only string values go through Escape(); entry names are written as they
// stand, so they must not contain XML markup characters.
std::string Description()
{
    using namespace DefaultSkin;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- Default: the skin Tamboro ships with. Written by tools/skingen. -->\n"
        << "<Skin SkinVersion=\"1\">\n";
    out << "  <!-- The five displays share one digit strip. -->\n";
    // Gives names such as MasterPatternDisplayDigits. The file name must match the one main() uses
    // when it stores the strip in the archive.
    for (const char* pszDisplay : {"Pattern", "Swing", "SongBar", "SongLength", "Tempo"})
        out << "  <Image Name=\"Master" << pszDisplay << "DisplayDigits\" file=\"LCDDigits.png\"/>\n";
    for (const RectEntry& e : kRects)
        out << "  <Rect Name=\"" << e.pszName << "\" x=\"" << e.x << "\" y=\"" << e.y << "\" width=\"" << e.width
            << "\" height=\"" << e.height << "\"/>\n";
    for (const PointEntry& e : kPoints)
        out << "  <Point Name=\"" << e.pszName << "\" x=\"" << e.x << "\" y=\"" << e.y << "\"/>\n";
    for (const ColorEntry& e : kColors)
    {
        out << "  <Color Name=\"" << e.pszName << "\" Color=\"" << HexColour(e.uColor) << "\"";
        // The top byte is written in decimal, and only when it is not zero: 0x80FF0000 gives
        // Color="#FF0000" A="128", while 0x00FF0000 gives no A attribute.
        if ((e.uColor >> 24) != 0)
            out << " A=\"" << (e.uColor >> 24) << "\"";
        out << "/>\n";
    }
    for (const IntEntry& e : kInts)
        out << "  <Int Name=\"" << e.pszName << "\" Value=\"" << e.iValue << "\"/>\n";
    // Default stream formatting keeps six significant digits, so a longer value is rounded in the
    // file.
    for (const FloatEntry& e : kFloats)
        out << "  <Float Name=\"" << e.pszName << "\" Value=\"" << e.fValue << "\"/>\n";
    for (const StringEntry& e : kStrings)
        out << "  <String Name=\"" << e.pszName << "\" Value=\"" << Escape(e.pszValue) << "\"/>\n";
    out << "</Skin>\n";
    return out.str();
}

Bytes ToBytes(const std::string& strText)
{
    return Bytes(strText.begin(), strText.end());
}
} // namespace

int main(int argc, char** argv)
{
    fs::path output;
    fs::path overview;
    fs::path fonts = "/usr/share/fonts/truetype/dejavu";
    // Arguments are read as option and value pairs. An unknown option is skipped together with its
    // value, a last argument without a partner is ignored, and a repeated option keeps its last
    // value.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string strOption = argv[i];
        if (strOption == "--output")
            output = argv[i + 1];
        else if (strOption == "--overview")
            overview = argv[i + 1];
        else if (strOption == "--fonts")
            fonts = argv[i + 1];
    }
    // Also reached when --output comes last without a folder. Exit code 2 marks wrong usage, 1 a
    // failed run.
    if (output.empty())
    {
        std::cerr << "usage: skingen --output FOLDER [--fonts FOLDER] [--overview FILE.png]\n";
        return 2;
    }

    try
    {
        // The vocabulary check, the drawing and both image checks come before the first write, so
        // a mismatch there leaves the output folder untouched.
        CheckVocabulary();
        Fonts faces;
        faces.pRegular = std::make_unique<Font>((fonts / "DejaVuSans.ttf").string());
        faces.pBold = std::make_unique<Font>((fonts / "DejaVuSans-Bold.ttf").string());

        Images skin = DrawSkinImages(faces);
        const Images resources = DrawResourceImages(faces);
        CheckImages(DefaultSkin::kSkinImages, skin, "skin");
        CheckImages(DefaultSkin::kResourceImages, resources, "resource");

        // The map keeps the entry names sorted, whatever order they are added in.
        std::map<std::string, Bytes> entries;
        entries["skin.xml"] = ToBytes(Description());
        // Every key containing DisplayDigits lands in the same entry, and the last one in key
        // order stays. The strips therefore have to be the same picture for the displays to share
        // it.
        for (const auto& [strName, image] : skin)
        {
            // The displays' digit strips are one file, named by the Image entries.
            if (strName.find("DisplayDigits") != std::string::npos)
                entries["LCDDigits.png"] = EncodePng(image);
            else
                entries[strName + ".png"] = EncodePng(image);
        }
        WriteBytes(output / DefaultSkin::kSkinArchiveName, ZipArchive(entries));
        // Resource names serve as relative paths just as they are; unlike the skin keys, they get
        // no .png added here.
        for (const auto& [strName, image] : resources)
            WriteBytes(output / strName, EncodePng(image));
        for (const auto& [strName, image] : DrawHostImages())
            WriteBytes(output / strName, EncodePng(image));

        if (!overview.empty())
        {
            WriteBytes(overview, EncodePng(RenderOverview(skin, resources, faces)));
            fs::path mockUp = overview;
            // Without an argument this removes the extension, so out/look.png becomes out/look and
            // the second picture goes to out/look-editor.png.
            mockUp.replace_extension();
            WriteBytes(mockUp.string() + "-editor.png", EncodePng(RenderMockUp(skin, resources, faces)));
        }
    }
    catch (const std::exception& e)
    {
        // Failed checks arrive here as exceptions, and the non-zero exit code lets a calling build
        // stop. Files written before a later failure stay on disk.
        std::cerr << "skingen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
