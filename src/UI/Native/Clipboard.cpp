#include "UI/Native/Clipboard.h"

#include <map>

#include "platform/X11Clipboard.h"

namespace UI::Native
{
namespace
{
// The most text the clipboard hands over (the limit of platform strings).
constexpr size_t kMaxTextBytes = 1000000;
} // namespace

uint32_t RegisterClipboardFormat(const String& /*strName*/, uint32_t uFlavour)
{
    return uFlavour;
}

void SetClipboard(const std::optional<ClipboardData>& data, const String& strText)
{
    std::map<uint32_t, std::vector<uint8_t>> flavours;
    if (data && !data->bytes.empty())
        flavours[data->uFlavour] = data->bytes;
    Platform::Clipboard::Put(flavours, strText.GetCString());
}

void SetClipboardImage(const std::vector<uint8_t>& png)
{
    Platform::Clipboard::PutNamed("image/png", png);
}

void GetClipboardData(uint32_t uFlavour, std::vector<uint8_t>& out, uint32_t uMaxSize)
{
    std::vector<uint8_t> bytes;
    switch (Platform::Clipboard::ReadFlavour(uFlavour, bytes, uMaxSize))
    {
    case Platform::Clipboard::ReadResult::Read:
        out.swap(bytes);
        break;
    case Platform::Clipboard::ReadResult::Failed:
        // A transfer that broke off leaves nothing a caller could take for data.
        out.clear();
        break;
    default:
        break;
    }
}

bool ClipboardHasFormat(uint32_t uFlavour)
{
    return Platform::Clipboard::HasFlavour(uFlavour);
}

String GetClipboardText()
{
    return String(Platform::Clipboard::ReadText(kMaxTextBytes).c_str());
}
} // namespace UI::Native
