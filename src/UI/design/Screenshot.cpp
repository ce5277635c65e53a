// Screenshots of a frame as PNG files: the frame repainted without the designer's overlay,
// cropped to the trim rectangle.
#include <algorithm>

#include "UI/Frame.h"
#include "UI/Image.h"
#include "UI/ImageData.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/Alert.h"
#include "UI/Native/Clipboard.h"
#include "UI/Native/FileDialog.h"
#include "UI/PngEncoder.h"
#include "UI/design/Design.h"
#include "Util/Dir_linux.h"
#include "Util/File.h"
#include "Util/FolderPath.h"
#include "Util/Preferences.h"
#include "platform/SystemFolders.h"

namespace UI
{
namespace
{
// 0xTTRRGGBB -> 0x00BBGGRR: red, green, blue, 0 in memory order.
uint32_t ToScreenshotWord(uint32_t uPixel)
{
    // Swaps red and blue and drops the top byte: 0x80112233 becomes 0x00332211.
    return ((uPixel >> 16) & 0xFF) | (uPixel & 0xFF00) | ((uPixel & 0xFF) << 16);
}

// 0x00BBGGRR -> opaque 0x00RRGGBB.
uint32_t FromScreenshotWord(uint32_t uWord)
{
    // The same swap the other way, 0x00332211 to 0x00112233. The top byte stays 0, which the PNG
    // calls below take as opaque.
    return ((uWord & 0xFF) << 16) | (uWord & 0xFF00) | ((uWord >> 16) & 0xFF);
}

// The first folder of a screenshot dialog without a remembered one: Pictures, else home.
String ScreenshotFolder()
{
    // Tried in this order; a folder that is unknown or does not exist passes the turn to the next.
    // With neither, the result is an empty string.
    for (Platform::SystemFolder eFolder : {Platform::SystemFolder::Pictures, Platform::SystemFolder::Home})
    {
        const std::string strFolder = Platform::FindSystemFolder(eFolder);
        if (!strFolder.empty() && Util::Dir(FolderPath(String(strFolder.c_str()))).Exists())
            return String(strFolder.c_str());
    }
    return String();
}

bool HasPngExtension(const String& strPath)
{
    std::string ext = FilePath(strPath).GetExtension().GetCString();
    // Folds only the letters A to Z, whatever the locale, so "Shot.PNG" counts as having the
    // extension.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return ext == "png";
}
} // namespace

// Returns the pixels row after row without padding, width times height words. Every failure gives
// an empty buffer and leaves size at 0 x 0, so callers need to test only the buffer.
std::vector<uint32_t> Design::CaptureFrame(Frame* pFrame, const Rect& rcTrim, Size& size)
{
    size = Size(0, 0);
    MemoryDrawContext* pDC = pFrame->GetDrawContext();
    if (!pDC)
        return {};
    // A trim rectangle drawn past the frame's edge is read only where the frame is.
    const Rect rc = Rect::Intersect(rcTrim, Rect(Point(0, 0), pFrame->GetSize()));
    if (rc.IsEmpty())
        return {};

    // The earlier setting is kept and put back, so a frame whose designer was already suppressed
    // stays that way.
    const bool bSuppressed = pFrame->IsDesignerSuppressed();
    pFrame->SetDesignerSuppressed(true);
    const Rect whole(Point(0, 0), pFrame->GetSize());
    pFrame->InvalidateRect(whole, false);
    pFrame->Paint(true);
    // The copy has to be taken between the two paints: the first draws the frame without the
    // overlay, the second brings the overlay back on screen and would overwrite the picture.
    const Image image = pDC->CopyToImage();
    pFrame->SetDesignerSuppressed(bSuppressed);
    pFrame->InvalidateRect(whole, false);
    pFrame->Paint(true);

    if (image.IsEmpty())
        return {};
    // The image may differ in size from the frame, so the rectangle is cut once more before rows
    // are read from it.
    const Rect inImage = Rect::Intersect(rc, Rect(Point(0, 0), image.GetSize()));
    if (inImage.IsEmpty())
        return {};
    size = inImage.GetSize();
    std::vector<uint32_t> buffer(size_t(size.width) * size_t(size.height));
    for (int32_t y = 0; y < size.height; ++y)
    {
        // Source rows are offset by the crop, output rows start at 0: with a crop at (20,10),
        // output row 3 reads image row 13 from column 20.
        const uint32_t* pRow = image->Row(inImage.top + y) + inImage.left;
        uint32_t* pOut = buffer.data() + size_t(y) * size_t(size.width);
        for (int32_t x = 0; x < size.width; ++x)
            pOut[x] = ToScreenshotWord(pRow[x]);
    }
    return buffer;
}

bool Design::SaveScreenshot(Frame* pFrame)
{
    Util::Preferences preferences(kPreferencesDomain);
    const String strName = preferences.GetString("LastScreenShotFilename", String());
    // The remembered folder while it exists, else the user's pictures folder, else home.
    String strFolder = preferences.GetString("LastScreenShotFolder", String());
    if (strFolder.IsEmpty() || !Util::Dir(FolderPath(strFolder)).Exists())
        strFolder = ScreenshotFolder();
    const FolderPath folder(strFolder);
    const FilePath chosen = Native::ShowSaveFileDialog(folder, strName, "Screenshots (*.png)", "*.png", 0,
                                                       "Save Screenshot", pFrame->GetNativeWindow(), 0, 0, 0, 0,
                                                       nullptr, nullptr, nullptr, false, false, nullptr, nullptr);
    if (chosen.IsEmpty())
        return false;
    String strPath = chosen.GetString();
    // Done before the test for an existing file, so the question is about the file that will
    // really be written: "shot" is checked as "shot.png".
    if (!HasPngExtension(strPath))
        strPath = strPath + ".png";
    const FilePath path(strPath);
    if (Util::File(path).Exists() &&
        !Native::AskYesNo(
            nullptr, "Confirm Overwrite",
            String("The file %1 already exists, are you sure you want to overwrite it?").Arg(path.GetFileName())))
        return false;
    // Stored once the user has settled on a file, before the capture, so the choice is remembered
    // even when the capture or the writing fails.
    preferences.SetString("LastScreenShotFolder", path.GetFolder().GetString());
    preferences.SetString("LastScreenShotFilename", path.GetFileName());

    Design* pDesign = pFrame->GetDesign();
    Size size;
    const std::vector<uint32_t> buffer = CaptureFrame(pFrame, pDesign->GetTrimRect(), size);
    // An empty capture ends without a message, and no file is written.
    if (buffer.empty())
        return false;
    if (!WritePNG(buffer.data(), size, path))
    {
        Native::ShowMessage(nullptr, "Screenshot Error", String("Writing to PNG %1 failed.").Arg(path.GetString()));
        return false;
    }
    return true;
}

// pPixels must hold width times height words as CaptureFrame packs them; they are converted into a
// copy and the caller's buffer is left unchanged.
bool Design::WritePNG(const uint32_t* pPixels, const Size& size, const FilePath& path)
{
    // Checked before the casts below, where a negative size would turn into a huge unsigned count.
    if (size.width <= 0 || size.height <= 0)
        return false;
    std::vector<uint32_t> pixels(size_t(size.width) * size_t(size.height));
    std::transform(pPixels, pPixels + pixels.size(), pixels.begin(), FromScreenshotWord);
    // RGBA with alpha 255 - transparency: the buffer's 0 becomes opaque.
    return WritePngFile(path.GetString(), pixels.data(), size.width, size, true);
}

void Design::CopyScreenshotToClipboard(Frame* pFrame)
{
    // A null frame and a frame without a designer are treated alike: nothing is copied and no
    // message appears.
    Design* pDesign = pFrame ? pFrame->GetDesign() : nullptr;
    if (!pDesign)
        return;
    Size size;
    const std::vector<uint32_t> buffer = CaptureFrame(pFrame, pDesign->GetTrimRect(), size);
    std::vector<uint32_t> pixels(buffer.size());
    std::transform(buffer.begin(), buffer.end(), pixels.begin(), FromScreenshotWord);
    // The same picture the file gets: opaque RGBA.
    const std::vector<uint8_t> png = EncodePng(pixels.data(), size.width, size, true);
    // On an empty result the user gets a message, and the clipboard keeps what it held.
    if (png.empty())
    {
        Native::ShowMessage(nullptr, "Screenshot Error", "The screenshot could not be made.");
        return;
    }
    Native::SetClipboardImage(png);
}
} // namespace UI
