// The master view's digit displays and steppers made from the built-in skin, on screen:
// each digit cell of the picture is the strip's cell of the expected glyph.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "drum/UI/SkinnedWidgetTest.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/LCD.h"
#include "drum/UI/Skin.h"
#include "drum/UI/Stepper.h"

namespace
{
using SkinnedWidgets::kPanel;

// Puts two digit displays and a stepper on the panel and compares the grabbed window with a
// picture built by hand. The same skin images and cell rectangles feed both sides: the widgets get
// them through their constructors, and the test lays them into the expected picture pixel by
// pixel. The expected glyphs are written out as numbers, so the displays' own conversion from
// value to digits is under test too.
class MasterDisplaysShot : public SkinnedWidgets::SkinnedWidgetTest
{
protected:
    // Builds the skin keys from base and place, such as MasterTempoDisplayDigitRectHundreds. The
    // cells come back in the order of the places, and the glyph lists below must follow that same
    // order.
    std::vector<Rect> Cells(const std::string& strBase, const std::vector<const char*>& places) const
    {
        std::vector<Rect> cells;
        for (const char* pszPlace : places)
            cells.push_back(Skin()->GetRect((strBase + "DigitRect" + pszPlace).c_str()));
        return cells;
    }
};

TEST_F(MasterDisplaysShot, TempoAndPatternDisplaysShowTheirDigitsBesideTheStepper)
{
    const std::string strTempo = "MasterTempoDisplay";
    const std::string strPattern = "MasterPatternDisplay";
    const UI::Image tempoBack = Skin()->GetImage((strTempo + "BackgroundImage").c_str());
    const UI::Image tempoStrip = Skin()->GetImage((strTempo + "Digits").c_str());
    const UI::Image patternBack = Skin()->GetImage((strPattern + "BackgroundImage").c_str());
    const UI::Image patternStrip = Skin()->GetImage((strPattern + "Digits").c_str());
    const UI::Image stepperImage = Skin()->GetImage("MasterPatternDisplayStepperBackgroundImage");
    const std::vector<Rect> tempoCells = Cells(strTempo, {"Hundreds", "Tens", "Ones", "Tenths", "Hundredths"});
    const std::vector<Rect> patternCells = Cells(strPattern, {"Tens", "Ones"});

    auto* tempo = new UI::LCD(Frame(), panel, "Tempo LCD", tempoBack, tempoStrip, tempoCells, 3, Point(20, 20));
    tempo->SetValue(95.5f);
    // The pattern display sits 10 pixels below the tempo background, and the stepper 4 pixels
    // right of the pattern background, so the pieces do not overlap.
    auto* pattern = new UI::LCD(Frame(), panel, "Pattern LCD", patternBack, patternStrip, patternCells, {},
                                Point(20, 20 + tempoBack.GetSize().height + 10));
    pattern->SetValue(7.0f);
    auto* stepper = new UI::Stepper(Frame(), panel, "Pattern Stepper", stepperImage,
                                    Point(20 + patternBack.GetSize().width + 4, pattern->GetRect().top));
    host->Pump();

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    // Lays one display as it should look: the background first, then the digits blended over it.
    // It needs at least as many glyphs as cells, since both are read with the same index.
    auto lay = [&](const UI::LCD* pLCD, const UI::Image& back, const UI::Image& strip, const std::vector<Rect>& cells,
                   const std::vector<uint32_t>& glyphs) {
        const Point at = pLCD->GetAbsolutePosition();
        golden.Lay(back, at, 0);
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const Rect& cell = cells[i];
            // The expected cell: the strip laid so that glyph g's column lands on the cell, clipped to it.
            const int32_t w = cell.Width();
            for (int32_t y = 0; y < cell.Height(); ++y)
                for (int32_t x = 0; x < w; ++x)
                {
                    // Glyphs stand side by side in the strip, each as wide as the cell: glyph 9
                    // starts at column 9 * w.
                    const uint32_t uPixel = strip->Row(y)[int32_t(glyphs[i]) * w + x];
                    // The top byte holds transparency, with 0 for opaque. An image without the
                    // flag is taken as opaque whatever that byte holds.
                    const uint32_t t = strip->hasTransparency ? uPixel >> 24 : 0;
                    uint32_t& d = golden.At(at.x + cell.left + x, at.y + cell.top + y);
                    // Mixes with what is already in the picture, which is why the background has
                    // to be laid before the digits.
                    d = WidgetShot::Picture::Mix(d, uPixel & 0xFFFFFF, t);
                }
        }
    };
    // 95.5 fills the five cells as 095.50, with a leading zero and two decimals.
    lay(tempo, tempoBack, tempoStrip, tempoCells, {0, 9, 5, 5, 0});
    // 7 in two cells is 07.
    lay(pattern, patternBack, patternStrip, patternCells, {0, 7});
    golden.Lay(stepperImage, stepper->GetAbsolutePosition(), 0);
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "drum", "master-displays", 3);
}
} // namespace
