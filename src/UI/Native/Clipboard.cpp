#include "UI/Native/Clipboard.h"

#include <mutex>

namespace UI::Native
{
namespace
{
struct ProcessClipboard
{
    std::mutex lock;
    std::optional<ClipboardData> data;
    String strText;
};

ProcessClipboard& TheClipboard()
{
    static ProcessClipboard s_clipboard;
    return s_clipboard;
}
} // namespace

uint32_t RegisterClipboardFormat(const String& /*strName*/, uint32_t uFlavour)
{
    return uFlavour;
}

void SetClipboard(const std::optional<ClipboardData>& data, const String& strText)
{
    ProcessClipboard& clipboard = TheClipboard();
    const std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.data.reset();
    clipboard.strText = String();
    if (data && !data->bytes.empty())
        clipboard.data = data;
    clipboard.strText = strText;
}

void GetClipboardData(uint32_t uFlavour, std::vector<uint8_t>& out, uint32_t uMaxSize)
{
    ProcessClipboard& clipboard = TheClipboard();
    const std::lock_guard<std::mutex> guard(clipboard.lock);
    if (!clipboard.data || clipboard.data->uFlavour != uFlavour)
        return;
    const std::vector<uint8_t>& bytes = clipboard.data->bytes;
    if (bytes.empty() || bytes.size() > uMaxSize)
        return;
    out = bytes;
}

bool ClipboardHasFormat(uint32_t uFlavour)
{
    ProcessClipboard& clipboard = TheClipboard();
    const std::lock_guard<std::mutex> guard(clipboard.lock);
    return clipboard.data && clipboard.data->uFlavour == uFlavour;
}

String GetClipboardText()
{
    ProcessClipboard& clipboard = TheClipboard();
    const std::lock_guard<std::mutex> guard(clipboard.lock);
    return clipboard.strText;
}
} // namespace UI::Native
