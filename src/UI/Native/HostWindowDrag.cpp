// The host window's part in file drag and drop, and the keyboard focus it hands to a window
// inside it: both run on the X11 window system.
#include "UI/Native/HostWindow.h"
#include "UI/Native/X11FileDrag.h"
#include "UI/Native/X11FileDrop.h"
#include "UI/Native/X11WindowSystem.h"

namespace UI::Native
{
bool HostWindow::EnableFileDrops()
{
    return X11FileDrop::Enable(*this);
}

bool HostWindow::DelegateFileDrops(PlatformWindow* hDelegate)
{
    return X11FileDrop::Delegate(*this, hDelegate);
}

bool HostWindow::DelegateKeyboardFocus(PlatformWindow* hDelegate)
{
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    return pSystem && GetNativeWindow() && pSystem->SetFocusDelegate(GetNativeWindow(), hDelegate);
}

bool HostWindow::DeliverDroppedFiles(const std::vector<String>& paths)
{
    m_bDropUsed = false;
    sigFilenamesDropped(paths);
    const bool bUsed = m_bDropUsed;
    m_bDropUsed = false;
    return bUsed;
}

bool HostWindow::BeginDrag(const String& strPath, const std::optional<Point>& startPoint, PixelBuffer* pImage,
                           const std::optional<Point>& hotSpot)
{
    return X11FileDrag::StartDrag(*this, strPath, startPoint, pImage, hotSpot);
}
} // namespace UI::Native
