#pragma once

// The program's alerts and questions from outside (UI::Native::Alert): found by their width
// and title, shot once painted, their text read glyph by glyph against the text drawn by
// FreeType from the face the program ships (tests/e2e/judges/alert_text.py, with
// python3-freetype: none of the program's text code), their buttons found in their pixels and
// judged against the layout rule (tests/e2e/judges/alert_buttons.py), and answered with a click
// on a button or with Return. A fixture holds one beside its screen (AlertDriver alerts(m_screen)).

#include "ProgramDriver.h"

#include <cstdint>
#include <fstream>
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

    // What differs between the text the alert shows and the text, one line per difference;
    // empty when it shows exactly the text. The judge wraps the text as the alert does (to 340
    // pixels from a margin of 20, at "\n", "\r\n" and "\r"), draws each line in the face the
    // program ships, DejaVu Sans at 12 pixels, and compares every glyph's pixels with the
    // picture: a glyph may stand a pixel off its place and each pixel may differ by a few
    // levels of blending (the tolerance alert_text.py gives with its measurement); every other
    // pixel above the buttons shows the background, and the alert is as tall as its lines.
    static std::string TextDifferences(const Shot& shot, const std::string& strText)
    {
        if (shot.IsEmpty())
            return "no picture of the alert";
        const TestSupport::TempDir dir;
        const fs::path text = dir.Path() / "text.txt";
        std::ofstream(text, std::ios::binary) << strText;
        return Judge("alert_text.py", "'" + WritePicture(shot, dir.Path()).string() + "' '" + text.string() + "'");
    }
    // The alert shows exactly the text (TextDifferences); its picture is saved under the name.
    void ExpectText(::Window alert, const std::string& strText, const std::string& strShot) const
    {
        EXPECT_EQ(TextDifferences(Shoot(alert, strShot), strText), "") << "see " << strShot << ".png";
    }

    // What differs between the buttons the alert shows and the ones the layout rule of
    // docs/ui-modal.md gives it, one line per difference; empty when each stands where the rule
    // puts it. The labels are the default button's, then the cancel button's and the third's
    // (where the alert has them). The judge (tests/e2e/judges/alert_buttons.py) finds the
    // buttons in the picture as the rectangles framed in their frame's colour, tells the default
    // one by its face and reads each label glyph by glyph as the text is read; the rule's
    // rectangles it works out itself: places, sizes and gaps from the alert's edges, and widths
    // from the labels as FreeType measures them.
    static std::string ButtonDifferences(const Shot& shot, const std::vector<std::string>& labels)
    {
        if (shot.IsEmpty())
            return "no picture of the alert";
        const TestSupport::TempDir dir;
        return Judge("alert_buttons.py", "'" + WritePicture(shot, dir.Path()).string() + "'" + Quoted(labels));
    }
    // The alert's buttons are where the rule puts them (ButtonDifferences); its picture is saved
    // under the name.
    void ExpectButtons(::Window alert, const std::vector<std::string>& labels, const std::string& strShot) const
    {
        EXPECT_EQ(ButtonDifferences(Shoot(alert, strShot), labels), "") << "see " << strShot << ".png";
    }
    // The rule's buttons for an alert iHeight pixels tall with these labels, left to right, one
    // "LABEL X Y WIDTH HEIGHT" line each, as the judge works them out.
    static std::string RuleButtons(int iHeight, const std::vector<std::string>& labels)
    {
        return Judge("alert_buttons.py", "--rule " + std::to_string(iHeight) + Quoted(labels));
    }

    // The middles of the buttons along the bottom: the default one (rightmost) and the third
    // one ("No" of a save question, at the left margin). Each answer waits until the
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
    // Answers with a key after a click on its corner gives it the keyboard: Return the default
    // button, Escape the cancel button.
    void PressKey(::Window alert, KeySym key) const
    {
        m_screen.WaitForPainted(alert);
        const ScreenRect rect = m_screen.Rect(alert);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(key);
    }
    void PressReturn(::Window alert) const { PressKey(alert, XK_Return); }

private:
    // The picture in the judges' form ("WIDTH HEIGHT\n", then 0x00RRGGBB little-endian words)
    // in the folder.
    static fs::path WritePicture(const Shot& shot, const fs::path& folder)
    {
        const fs::path picture = folder / "alert.pixels";
        std::ofstream out(picture, std::ios::binary);
        out << shot.iWidth << " " << shot.iHeight << "\n";
        for (uint32_t uPixel : shot.pixels)
        {
            const char bytes[4] = {char(uPixel & 0xFF), char(uPixel >> 8 & 0xFF), char(uPixel >> 16 & 0xFF), 0};
            out.write(bytes, 4);
        }
        return picture;
    }
    // The words as arguments of a shell command, each after a blank.
    static std::string Quoted(const std::vector<std::string>& words)
    {
        std::string strOut;
        for (const std::string& strWord : words)
        {
            strOut += " '";
            for (char c : strWord)
                strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
            strOut += "'";
        }
        return strOut;
    }
    // What a judge of tests/e2e/judges says of its arguments after the font file.
    static std::string Judge(const std::string& strJudge, const std::string& strArguments)
    {
        const std::string strPython = TextJudgePython();
        if (strPython.empty())
            return "python3-freetype and python3-numpy are not installed (scripts/install-deps.sh installs them)";
        return TestSupport::CommandOutput(strPython + " '" TAMBORO_SOURCE_DIR "/tests/e2e/judges/" + strJudge + "' '" +
                                          AlertFontFile().string() + "' " + strArguments + " 2>&1");
    }
    // The face the alerts draw with: DejaVu Sans, which the program ships in its bundle and
    // takes before any the machine has.
    static fs::path AlertFontFile() { return HostBundle() / "Contents/Resources/Fonts/DejaVuSans.ttf"; }
    // Debian's python3 with freetype and numpy, or "".
    static std::string TextJudgePython()
    {
        static const std::string strFound = [] {
            for (const char* pszCandidate : {"/usr/bin/python3", "python3"})
                if (TestSupport::RunCommand(std::string(pszCandidate) +
                                            " -c 'import freetype, numpy' >/dev/null 2>&1") == 0)
                    return std::string(pszCandidate);
            return std::string();
        }();
        return strFound;
    }

    const Screen& m_screen;
};
} // namespace E2E
