/*
 * Works on paths as plain text, reading both '/' and '\' as separators. NormalizePath does the
 * main work: it unifies and collapses the slashes, cuts the text into pieces, resolves ".." and
 * joins the pieces again. NormalizeFolderPath adds the closing slash to that form, and
 * ComparePaths compares two such forms. The functions that split off a folder, name or extension
 * work on the text as given, without normalizing it first.
 */
#include "Util/Path.h"

#include "Util/CharCategoryTable.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Util
{
namespace
{
std::string_view View(const String& str)
{
    return std::string_view(str.GetCString(), str.GetLength());
}

String Make(std::string_view text)
{
    if (text.empty())
        return String();
    return String(text.data(), static_cast<uint32_t>(text.size()));
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The text without its trailing separators; a text of separators only becomes empty.
std::string_view WithoutTrailingSeparators(std::string_view text)
{
    while (!text.empty() && IsSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

// Position of the last '/' or '\', or npos.
size_t LastSeparator(std::string_view text)
{
    return text.find_last_of("/\\");
}
} // namespace

bool IsRelativePath(const String& strPath)
{
    std::string_view text = View(strPath);
    return !text.empty() && !IsSeparator(text.front());
}

String MakeAbsolutePath(const String& strPath, bool /*bFlag*/)
{
    std::string text(View(strPath));
    // A lone "~" gets its slash here so that the branch below handles it too: with HOME "/h" the
    // result is "/h/".
    if (text == "~")
        text = "~/";

    if (text.size() >= 2 && text[0] == '~' && IsSeparator(text[1]))
    {
        // The added slash stands in for the separator that substr(2) drops: "~/a" gives "/h/a"
        // with HOME "/h", and "/a" with HOME unset.
        const char* pHome = std::getenv("HOME");
        std::string home = pHome ? std::string(pHome) + "/" : std::string("/");
        return Make(home + text.substr(2));
    }

    // The empty text does not count as relative, so it is returned here and never becomes the
    // current folder.
    if (!IsRelativePath(strPath))
        return strPath;

    char buffer[1024];
    std::string base = "/";
    // getcwd fails when the folder's name does not fit the buffer or the folder is gone; base then
    // stays "/".
    if (getcwd(buffer, sizeof(buffer) - 1))
    {
        buffer[sizeof(buffer) - 1] = '\0';
        base = std::string(buffer) + "/";
    }
    return Make(base + text);
}

String AbbreviateHomePath(const String& strPath)
{
    const char* pHome = std::getenv("HOME");
    std::string_view home = pHome ? std::string_view(pHome) : std::string_view();
    // Without its trailing slashes, HOME ends just where the next piece must begin with '/'. A
    // HOME of "/" becomes empty here, which turns the shortening off.
    while (!home.empty() && home.back() == '/')
        home.remove_suffix(1);
    const std::string_view text = View(strPath);
    // The character after the prefix is tested as well: with HOME "/h", the text "/home/a" begins
    // with the same letters but is not inside it.
    if (home.empty() || text.compare(0, home.size(), home) != 0 ||
        (text.size() > home.size() && text[home.size()] != '/'))
        return strPath;
    // Appended piece by piece: g++ 12 warns (-Wrestrict) of a false overlap at -O3.
    std::string strShort = "~";
    strShort.append(text.substr(home.size()));
    return Make(strShort);
}

String NormalizePath(const String& strPath)
{
    std::string text(View(strPath));
    if (text.empty())
        return String();

    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }

    // Stopping at one character lets "/" survive.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();

    // Collapse runs of '/': each run leaves its last '/'. A leading "//" is kept as it is.
    std::string collapsed;
    size_t i = 0;
    if (text.size() >= 2 && text[0] == '/' && text[1] == '/')
    {
        collapsed = "//";
        i = 2;
    }
    for (; i < text.size(); ++i)
    {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')
            continue;
        collapsed += text[i];
    }

    // The text is cut at every '/': "/a/b" gives "", "a" and "b". The empty first piece marks an
    // absolute path and brings back the leading '/' when the pieces are joined.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        size_t slash = collapsed.find('/', start);
        if (slash == std::string::npos)
        {
            pieces.push_back(collapsed.substr(start));
            break;
        }
        pieces.push_back(collapsed.substr(start, slash - start));
        start = slash + 1;
    }

    // Resolve ".." against the piece before it. Right after the empty root piece there is
    // no folder to leave: the ".." goes alone and the path stays absolute.
    size_t k = 0;
    while (k < pieces.size())
    {
        if (k > 0 && pieces[k] == "..")
        {
            if (k == 1 && pieces[0].empty())
            {
                pieces.erase(pieces.begin() + 1);
            }
            else
            {
                // The folder and its ".." go together, and k steps back to the piece that has
                // moved up, which may be another "..": "/a/b/../../c" first becomes "/a/../c",
                // then "/c".
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k - 1),
                             pieces.begin() + static_cast<std::ptrdiff_t>(k + 1));
                --k;
            }
            continue;
        }
        ++k;
    }

    std::string joined;
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        if (p > 0)
            joined += '/';
        joined += pieces[p];
    }
    return Make(joined);
}

String NormalizeFolderPath(const String& strPath)
{
    std::string text(View(NormalizePath(strPath)));
    text += '/';
    // The normal form "/" has just become "//" and is cut back to "/"; "/a" simply becomes "/a/".
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "//") == 0)
        text.pop_back();
    return Make(text);
}

String GetPathFolderPart(const String& strPath)
{
    std::string_view text = WithoutTrailingSeparators(View(strPath));
    size_t sep = LastSeparator(text);
    if (sep == std::string_view::npos)
    {
        if (text.size() >= 2 && text[1] == ':')
            return Make(std::string(text.substr(0, 2)) + "/");
        return String(".");
    }
    if (sep == 0)
        return String("/");
    // The separator after a drive is kept, since "D:" alone would not name its root: "D:/x" gives
    // "D:/", while "/a/x" below gives "/a".
    if (sep == 2 && text[1] == ':')
        return Make(text.substr(0, 3));
    return Make(text.substr(0, sep));
}

String GetPathNamePart(const String& strPath)
{
    // A text made only of separators is empty after this step, so the root has an empty name.
    std::string_view text = WithoutTrailingSeparators(View(strPath));
    size_t sep = LastSeparator(text);
    if (sep == std::string_view::npos)
    {
        if (text.size() >= 2 && text[1] == ':')
            return Make(text.substr(2));
        return Make(text);
    }
    return Make(text.substr(sep + 1));
}

String PathWithSlashes(const String& strPath)
{
    std::string text(View(strPath));
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    return Make(text);
}

bool IsBlankPathText(const String& strPath)
{
    for (char c : View(strPath))
    {
        if (!IsWhiteSpace(c))
            return false;
    }
    return true;
}

int ComparePaths(const String& strLeft, const String& strRight)
{
    // The folder forms make the spelling of separators irrelevant: "/A/b" and "/a\B\" compare
    // equal. The temporary strings live until the whole expression is done, so their pointers stay
    // valid during the comparison.
    return String::Compare(NormalizeFolderPath(strLeft).ToLower().GetCString(),
                           NormalizeFolderPath(strRight).ToLower().GetCString());
}

String GetNameExtension(const String& strName)
{
    std::string_view text = View(strName);
    // The last dot decides: "a.tar.gz" gives "gz", and "a." gives the empty text. Dots in folder
    // names would count too, so the caller should pass a name without its folders.
    size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? String() : Make(text.substr(dot + 1));
}

String StripNameExtension(const String& strName)
{
    std::string_view text = View(strName);
    size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? strName : Make(text.substr(0, dot));
}
} // namespace Util
