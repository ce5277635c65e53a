#pragma once

#include <cstdint>

#include "UI/Image.h"
#include "UI/Window.h"
#include "Util/String.h"

namespace DSP::Drum
{
class DrumState;
} // namespace DSP::Drum

namespace UI
{
class MultiText;
class Skin;
class Text;

namespace Native
{
class HostWindow;
}

// The about box: a fixed picture with the version text, "Virtual Drum Machine" and the
// copyright notice centred over it. Read-only; the user closes its window. UI thread only.
class AboutPanel : public Window
{
    TAMBORO_OBJECT(UI::AboutPanel, UI::Window)

public:
    // The resource picture the panel shows.
    static constexpr const char* kImageName = "images/AboutBox.png";
    static constexpr int32_t kWidth = 303;
    static constexpr int32_t kHeight = 200;
    static constexpr Color kBackgroundColour = 0xF0F0F0;
    static constexpr Color kTextColour = 0x000000;
    static constexpr const char* kCopyright = "Copyright 2026 The Tamboro developers";

    AboutPanel(DSP::Drum::DrumState* pDrumState, Frame* pFrame, Window* pParent, const String& strVersion);
    ~AboutPanel() override;

    const String& GetVersionText() const noexcept { return m_strVersion; }
    Text* GetVersionLabel() const noexcept { return m_pVersionLabel; }
    Text* GetDescriptionLabel() const noexcept { return m_pDescriptionLabel; }
    Text* GetCopyrightLabel() const noexcept { return m_pCopyrightLabel; }

    // Where a label of that width starts: centred, the half truncated.
    static int32_t CentredLeft(int32_t iLabelWidth) noexcept { return (kWidth - iLabelWidth) / 2; }

    void Paint(DrawContext* pDC) override;

private:
    Text* MakeLabel(const char* pszName, const String& strText, int32_t iTop);

    DSP::Drum::DrumState* m_pDrumState;
    Image m_aboutImage;
    String m_strVersion;
    Text* m_pVersionLabel = nullptr;
    Text* m_pDescriptionLabel = nullptr;
    Text* m_pCopyrightLabel = nullptr;
};

// The current skin's about panel: its splash picture between two rules, its description
// word-wrapped at the picture's width, its web and e-mail addresses. A skin without
// "Splash" shows the play button's picture instead. UI thread only.
class AboutSkinPanel : public Window
{
    TAMBORO_OBJECT(UI::AboutSkinPanel, UI::Window)

public:
    static constexpr int32_t kWidth = 296;
    static constexpr int32_t kHeight = 486;
    static constexpr Color kBackgroundColour = 0xF0F0F0;
    static constexpr Color kRuleColour = 0x9D9D9D;
    static constexpr Color kAddressColour = 0x0000FF;

    // A skin without one of "AboutSkinText", "AboutSkinURL" and "AboutSkinEmail" throws
    // InvalidSkin out of the constructor.
    AboutSkinPanel(DSP::Drum::DrumState* pDrumState, Frame* pFrame, Window* pParent, Skin* pSkin);
    ~AboutSkinPanel() override;

    int32_t GetSplashLeft() const noexcept { return m_iSplashLeft; }
    const Image& GetSplashImage() const noexcept { return m_splash; }
    // The rows of the two rules.
    int32_t GetUpperRuleRow() const noexcept;
    int32_t GetLowerRuleRow() const noexcept;
    MultiText* GetTextBlock() const noexcept { return m_pTextBlock; }
    Text* GetURLText() const noexcept { return m_pURLText; }
    Text* GetEmailText() const noexcept { return m_pEmailText; }

    void Paint(DrawContext* pDC) override;

private:
    DSP::Drum::DrumState* m_pDrumState;
    int32_t m_iSplashLeft = 0;
    Image m_splash;
    String m_strAboutText;
    String m_strURL;
    String m_strEmail;
    MultiText* m_pTextBlock = nullptr;
    Text* m_pURLText = nullptr;
    Text* m_pEmailText = nullptr;
};

// The content rectangle of an about window of the panel's size, centred over the main
// host window's bounds whose content origin is at origin on screen (halves truncated).
Rect CentreAboutWindow(const Rect& mainBounds, const Point& origin, const Size& panelSize);

// Opens the panel's host window centred over the main window: a floating window whose only
// control is a close box, with the title, constrained to the display. Nothing when either
// the host window or the panel is missing (a skin panel that could not be built), nor when
// the window is already open.
void ShowAboutWindow(Native::HostWindow* pHost, Window* pPanel, const Rect& mainBounds, const Point& origin,
                     const String& strTitle);
} // namespace UI
