#pragma once

// The program's alerts and questions from outside (UI::Native::Alert): found by their width
// and title, shot once painted, their text read against the same font and wrapping the alert
// lays it out with, and answered with a click on a button or with Return. A fixture holds
// one beside its screen (AlertDriver alerts(m_screen)).

// Xlib's IsViewable macro would break a name of ModalWindow.h where Xlib came first.
#pragma push_macro("IsViewable")
#undef IsViewable
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/ModalWindow.h"
#include "UI/PixelBuffer.h"
#include "UI/Rect.h"
#pragma pop_macro("IsViewable")

#include "ProgramDriver.h"

#include <string>
#include <vector>

namespace E2E
{
// The program's windows and its questions carry the product's name as their title.
inline constexpr const char* kProductTitle = "Korvane Tamboro";
// The program's alerts (its questions among them) are this wide, with this margin around the
// text and the buttons; the buttons are this high and framed in this colour.
inline constexpr int kAlertWidth = 380;
inline constexpr int kAlertMargin = 20;
inline constexpr int kAlertButtonHeight = 26;
inline constexpr uint32_t kAlertBackground = 0xF0F0F0;
inline constexpr uint32_t kAlertButtonBorder = 0x8A8A8A;

class AlertDriver
{
public:
    explicit AlertDriver(const Screen& screen) : m_screen(screen) {}

    // Whether the window is one of the program's alerts titled so (any title when empty).
    bool IsAlert(::Window window, const std::string& strTitle = std::string()) const
    {
        return m_screen.Rect(window).width == kAlertWidth && (strTitle.empty() || m_screen.Title(window) == strTitle);
    }
    // The open alerts titled so (any title when empty), bottom to top.
    std::vector<::Window> Alerts(const std::string& strTitle = std::string()) const
    {
        return m_screen.TopLevelsWhere([&](::Window window) { return IsAlert(window, strTitle); });
    }
    // An alert titled so (any title when empty), waited for; 0 when none came.
    ::Window WaitForAlert(const std::string& strTitle = std::string(), std::chrono::milliseconds limit = 15000ms) const
    {
        return m_screen.WaitForWindow([&](::Window window) { return IsAlert(window, strTitle); }, limit);
    }

    // The alert once it has painted its panel and its first line of text, saved under the name.
    Shot Shoot(::Window alert, const std::string& strName) const
    {
        Shot shot;
        if (!m_screen.WaitForDrawn(alert, shot, [](const Shot& drawn) {
                return drawn.CountUnlike(0, 0, drawn.iWidth, drawn.iHeight, 0xFFFFFF, 8) >
                           drawn.iWidth * drawn.iHeight / 2 &&
                       drawn.CountUnlike(0, kAlertMargin, drawn.iWidth, 20, kAlertBackground, 0) > 20;
            }))
            ADD_FAILURE() << "the alert never painted its text";
        shot.Save(strName);
        return shot;
    }

    // What differs between the text the alert shows and the text, read line by line as the
    // alert lays it out in the program's font: each line's ink starts at the margin (none left
    // of it) and ends where that line's ink ends once drawn in that font (no box of an
    // unprintable character after it), and no line follows the last. Empty when it shows exactly the text.
    static std::string TextDifferences(const Shot& shot, const std::string& strText)
    {
        UI::Font* pFont = UI::Native::ModalWindow::GetFont();
        if (!pFont)
            return "the program's font did not load";
        if (shot.IsEmpty())
            return "no picture of the alert";
        const std::vector<String> lines =
            UI::Native::WrapText(pFont, String(strText.c_str()), kAlertWidth - 2 * kAlertMargin);
        // The rightmost column of the line's ink drawn in the program's font within its line
        // box, as the alert draws it (a glyph that reaches past the box, a slash's top, is cut
        // there); -1 without ink.
        const auto drawnInkEnd = [&](const String& strLine) {
            UI::PixelBuffer line(Size(pFont->GetTextWidth(strLine) + 8, pFont->GetLineHeight()));
            pFont->DrawText(Point(0, 0), strLine, 0xFFFFFF, 0,
                            Rect(Point(0, 0), Size(line.GetWidth(), line.GetHeight())), &line);
            for (int x = line.GetWidth() - 1; x >= 0; --x)
                for (int y = 0; y < line.GetHeight(); ++y)
                    if (line.GetData()[y * line.GetStride() + x] & 0xFFFFFF)
                        return x;
            return -1;
        };
        const int iLineHeight = pFont->GetLineHeight();
        const auto inkIn = [&](int x0, int x1, int y0) {
            return shot.CountUnlike(x0, y0, x1 - x0, iLineHeight, kAlertBackground, 0);
        };
        // The rightmost column with ink on the line.
        const auto inkEnd = [&](int y0) {
            for (int x = kAlertWidth - 1; x >= 0; --x)
                if (shot.CountUnlike(x, y0, 1, iLineHeight, kAlertBackground, 0) > 0)
                    return x;
            return -1;
        };
        std::string strDifferences;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const std::string strLine = "line " + std::to_string(i) + " \"" + lines[i].GetCString() + "\"";
            const int y0 = kAlertMargin + int(i) * iLineHeight;
            const int iEnd = kAlertMargin + drawnInkEnd(lines[i]);
            if (inkIn(kAlertMargin, kAlertMargin + 12, y0) == 0)
                strDifferences += strLine + " does not start at the margin\n";
            if (inkIn(0, kAlertMargin - 1, y0) != 0)
                strDifferences += strLine + " has ink left of the margin\n";
            if (std::abs(inkEnd(y0) - iEnd) > 3)
                strDifferences +=
                    strLine + " ends at " + std::to_string(inkEnd(y0)) + ", not at " + std::to_string(iEnd) + "\n";
        }
        // Below the last line, down to the buttons, nothing.
        if (inkIn(0, kAlertWidth, kAlertMargin + int(lines.size()) * iLineHeight) != 0)
            strDifferences += "more text than \"" + strText + "\"\n";
        return strDifferences;
    }
    // The alert shows exactly the text (TextDifferences); its picture is saved under the name.
    void ExpectText(::Window alert, const std::string& strText, const std::string& strShot) const
    {
        EXPECT_EQ(TextDifferences(Shoot(alert, strShot), strText), "") << "see " << strShot << ".png";
    }

    // The middles of the buttons along the bottom: the default one (rightmost) and the third
    // one ("Don't Save" of a save question, at the left margin). Each answer waits until the
    // alert has drawn itself where it stays (a manager may still move it after the map).
    void ClickDefaultButton(::Window alert) const
    {
        m_screen.WaitForPainted(alert);
        const ScreenRect rect = m_screen.Rect(alert);
        m_screen.Click(rect.x + rect.width - kAlertMargin - 20, rect.y + rect.height - kAlertMargin - 13);
    }
    void ClickThirdButton(::Window alert) const
    {
        m_screen.WaitForPainted(alert);
        const ScreenRect rect = m_screen.Rect(alert);
        m_screen.Click(rect.x + kAlertMargin + 20, rect.y + rect.height - kAlertMargin - 13);
    }
    // Answers with Return, after a click on its corner gives it the keyboard (the default button).
    void PressReturn(::Window alert) const
    {
        m_screen.WaitForPainted(alert);
        const ScreenRect rect = m_screen.Rect(alert);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(XK_Return);
    }

private:
    const Screen& m_screen;
};
} // namespace E2E
