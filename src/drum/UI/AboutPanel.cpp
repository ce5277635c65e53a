#include "drum/UI/AboutPanel.h"

#include "UI/DrawContext.h"
#include "UI/ImageCache.h"
#include "UI/MultiText.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Text.h"
#include "drum/UI/Skin.h"

namespace UI
{
namespace
{
constexpr uint32_t kLabelFont = 2;
constexpr int32_t kDesignAsUnit = 1;
constexpr int32_t kDesignNever = 3;
} // namespace

// ---- About box

AboutPanel::AboutPanel(DSP::Drum::DrumState* pDrumState, Frame* pFrame, Window* pParent, const String& strVersion)
    : Window(pFrame, pParent, "About Panel")
    , m_pDrumState(pDrumState)
    , m_aboutImage(LoadImage(kImageName))
    , m_strVersion(strVersion)
{
    m_pVersionLabel = MakeLabel("Version Label", m_strVersion, 118);
    m_pDescriptionLabel = MakeLabel("Description Label", "Virtual Drum Machine", 136);
    m_pCopyrightLabel = MakeLabel("Copyright Label", kCopyright, 154);
    SetSize(kWidth, kHeight);
}

AboutPanel::~AboutPanel() = default;

Text* AboutPanel::MakeLabel(const char* pszName, const String& strText, int32_t iTop)
{
    auto* pLabel =
        new Text(GetFrame(), this, pszName, strText, FontRef(kLabelFont), kDesignAsUnit, std::nullopt, kTextColour);
    pLabel->SetGeometry(CentredLeft(pLabel->GetWidth()), iTop, pLabel->GetWidth(), pLabel->GetHeight());
    return pLabel;
}

void AboutPanel::Paint(DrawContext* pDC)
{
    const uint8_t uTransparency = GetEffectiveTransparency();
    pDC->DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, kBackgroundColour, uTransparency);
    m_aboutImage.DrawTo(*pDC, Point(0, 0), uTransparency);
    Window::Paint(pDC);
}

// ---- Skin about panel

AboutSkinPanel::AboutSkinPanel(DSP::Drum::DrumState* pDrumState, Frame* pFrame, Window* pParent, Skin* pSkin)
    : Window(pFrame, pParent, "About Skin Panel")
    , m_pDrumState(pDrumState)
{
    m_splash =
        pSkin->ImageExists("Splash") ? pSkin->GetImage("Splash") : pSkin->GetImage("MasterPlayButtonUnselectedImage");
    m_strAboutText = pSkin->GetString("AboutSkinText");
    m_strURL = pSkin->GetString("AboutSkinURL");
    m_strEmail = pSkin->GetString("AboutSkinEmail");

    SetSize(kWidth, kHeight);
    const Size splash = m_splash.GetSize();
    m_iSplashLeft = (kWidth - splash.width) / 2;

    m_pTextBlock = new MultiText(pFrame, this, "About Skin Text", String(), 0);
    m_pTextBlock->SetText(m_strAboutText);
    m_pTextBlock->SetSize(splash.width, 92);
    m_pTextBlock->SetGeometry(m_iSplashLeft, splash.height + 56, m_pTextBlock->GetWidth(), m_pTextBlock->GetHeight());

    // Both addresses carry the same window name.
    const auto makeAddress = [&](const String& strText, int32_t x, int32_t y) {
        auto* pText = new Text(pFrame, this, "About Skin URL", String(), FontRef(), kDesignNever);
        pText->SetText(strText);
        pText->SetColor(kAddressColour);
        pText->SetGeometry(x, y, pText->GetWidth(), pText->GetHeight());
        return pText;
    };
    m_pURLText = makeAddress(m_strURL, m_pTextBlock->GetRect().left, m_pTextBlock->GetRect().bottom + 10);
    m_pEmailText = makeAddress(m_strEmail, m_pURLText->GetRect().left, m_pURLText->GetRect().bottom + 10);
}

AboutSkinPanel::~AboutSkinPanel() = default;

int32_t AboutSkinPanel::GetUpperRuleRow() const noexcept
{
    return m_splash.GetSize().height + 46;
}

int32_t AboutSkinPanel::GetLowerRuleRow() const noexcept
{
    return m_splash.GetSize().height + 148;
}

void AboutSkinPanel::Paint(DrawContext* pDC)
{
    const uint8_t uTransparency = GetEffectiveTransparency();
    pDC->DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, kBackgroundColour, uTransparency);
    m_splash.DrawTo(*pDC, Point(m_iSplashLeft, 20), uTransparency);
    for (const int32_t iRow : {GetUpperRuleRow(), GetLowerRuleRow()})
        pDC->DrawLine(Point(m_iSplashLeft, iRow), Point(kWidth - m_iSplashLeft, iRow), kRuleColour, false,
                      uTransparency);
    Window::Paint(pDC);
}

// ---- Showing either panel

Rect CentreAboutWindow(const Rect& mainBounds, const Point& origin, const Size& panelSize)
{
    const int32_t iLeft = origin.x + mainBounds.Width() / 2 - panelSize.width / 2;
    const int32_t iTop = origin.y + mainBounds.Height() / 2 - panelSize.height / 2;
    return Rect(iLeft, iLeft + panelSize.width - 1, iTop, iTop + panelSize.height - 1);
}

void ShowAboutWindow(Native::HostWindow* pHost, Window* pPanel, const Rect& mainBounds, const Point& origin,
                     const String& strTitle)
{
    if (!pHost || !pPanel || pHost->GetNativeWindow())
        return;
    // Floating, fixed in size.
    const Native::WindowStyle style(false, true, false, false, false, true, false, false);
    const Rect content = CentreAboutWindow(mainBounds, origin, Size(pPanel->GetWidth(), pPanel->GetHeight()));
    const Rect structure = Native::HostWindow::StructureRectFor(content, false, &style, String());
    pHost->Create(nullptr, strTitle, structure, false, true, &style, true);
}
} // namespace UI
