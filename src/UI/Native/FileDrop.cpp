/*
 * Turns the text of a file drop into local paths and prepares the picture for a drag. Dropped text
 * is split into lines, and each URI must pass checks on its scheme, host, escapes and decoded path
 * before it counts; one that fails is dropped without an error and the rest go on. The surviving
 * paths are then sorted by what the file system says about them. The functions share no state, so
 * the caller passes the host name in.
 */
#include "UI/Native/FileDrop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "UI/PixelBuffer.h"

namespace UI::Native
{
namespace
{
// Returns -1 for a character that is no hex digit, which the decoder tests for before it combines
// two digits.
int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The decoded text, or nothing when an escape is incomplete or decodes to NUL.
std::optional<std::string> PercentDecoded(const std::string& str)
{
    std::string out;
    out.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i)
    {
        if (str[i] != '%')
        {
            out += str[i];
            continue;
        }
        // Both digits must lie inside the string: in "a%4" the percent sign is at 1 and 1 + 2
        // reaches the size 3, so the text is rejected.
        if (i + 2 >= str.size())
            return std::nullopt;
        const int hi = HexValue(str[i + 1]);
        const int lo = HexValue(str[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. The index then skips the two digits, so decoded
        // output is not decoded again and "%2541" becomes "%41".
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A control character (NUL, a line break, an escape...) has no place in a dropped name: it
// could split a list or a log line, or steer a terminal that shows the name.
bool HasControlCharacter(const std::string& str) noexcept
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as below 0x20.
    return std::any_of(str.begin(), str.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

// A ".." step leads out of where the name seems to point.
bool HasParentStep(const std::string& strPath) noexcept
{
    size_t uStart = 0;
    while (uStart <= strPath.size())
    {
        size_t uEnd = strPath.find('/', uStart);
        if (uEnd == std::string::npos)
            uEnd = strPath.size();
        // Compares whole steps, so "/a/../b" is caught while "/a..b" passes.
        if (strPath.compare(uStart, uEnd - uStart, "..") == 0)
            return true;
        uStart = uEnd + 1;
    }
    return false;
}

// The local path of one URI, empty when it is not a usable file URI of this host.
std::string PathOf(const std::string& strUri, const std::string& strHostName)
{
    constexpr const char* kScheme = "file:";
    if (strUri.size() < 5 || !EqualsIgnoringCase(strUri.substr(0, 5), kScheme))
        return {};
    std::string rest = strUri.substr(5);
    if (rest.rfind("//", 0) == 0)
    {
        const size_t uSlash = rest.find('/', 2);
        if (uSlash == std::string::npos)
            return {};
        const std::string strHost = rest.substr(2, uSlash - 2);
        if (!strHost.empty() && !EqualsIgnoringCase(strHost, "localhost") &&
            (strHostName.empty() || !EqualsIgnoringCase(strHost, strHostName)))
            return {};
        rest = rest.substr(uSlash);
    }
    // A query or fragment has no place in a file name.
    if (rest.find_first_of("?#") != std::string::npos)
        return {};
    // Decoding comes after the query test, so "%3F" can still put a question mark in a name, and
    // before the path tests, so "%2E%2E" is caught as a parent step.
    const std::optional<std::string> decoded = PercentDecoded(rest);
    if (!decoded || decoded->empty() || (*decoded)[0] != '/' || HasControlCharacter(*decoded) ||
        HasParentStep(*decoded))
        return {};
    return *decoded;
}
} // namespace

std::vector<String> PathsFromUriList(const std::string& strText, const std::string& strHostName)
{
    std::vector<String> paths;
    size_t uStart = 0;
    while (uStart < strText.size())
    {
        size_t uEnd = strText.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = strText.size();
        std::string line = strText.substr(uStart, uEnd - uStart);
        uStart = uEnd + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string strPath = PathOf(line, strHostName);
        if (!strPath.empty())
            paths.emplace_back(strPath.c_str());
    }
    return paths;
}

bool IsRegularFile(const String& strPath)
{
    struct stat status;
    return stat(strPath.GetCString(), &status) == 0 && S_ISREG(status.st_mode);
}

DroppedItems SortDroppedItems(const std::string& strText, const std::string& strHostName)
{
    DroppedItems items;
    // A path whose stat fails lands in refused too, so every usable URI appears in exactly one
    // list.
    for (String& strPath : PathsFromUriList(strText, strHostName))
        (IsRegularFile(strPath) ? items.files : items.refused).push_back(std::move(strPath));
    return items;
}

std::string LocalHostName()
{
    // The zeroed array and the size less one keep the name terminated even if it is cut short.
    char sz[HOST_NAME_MAX + 1] = {};
    if (gethostname(sz, sizeof(sz) - 1) != 0)
        return {};
    return sz;
}

void InvertTransparency(PixelBuffer& image)
{
    uint32_t* pRow = image.GetData();
    if (!pRow)
        return;
    // The stride is counted in pixels, as the row pointer is a uint32_t pointer.
    for (int32_t y = 0; y < image.GetHeight(); ++y, pRow += image.GetStride())
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            pRow[x] ^= 0xFF000000u;
}

Point DragImageOffset(const Size& image, const std::optional<Point>& hotSpot)
{
    if (hotSpot)
        return Point(-hotSpot->x, -hotSpot->y);
    // A 33 by 20 image gives (-16, -10).
    return Point(-(image.width / 2), -(image.height / 2));
}
} // namespace UI::Native
