// The info panel's skinned push button: its face sets, height, caption colour and focus.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UI/Context.h"
#include "UI/Font.h"
#include "UI/HeadlessUI.h"
#include "drum/UI/SkinnedWidgetTest.h"
#include "UI/ImageCache.h"
#include "UI/MemoryDrawContext.h"
#include "UI/PixelBuffer.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/DrumPushButton.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/Skin.h"

namespace
{
using SkinnedWidgets::kPanel;

// Every channel within 3 (blending rounds once per overlapping draw).
bool Near(uint32_t a, uint32_t b)
{
    // The three colour bytes are compared one by one, without the top byte, so a large error in
    // one channel cannot hide behind two good ones.
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// Builds buttons on the headless panel and, beside them, the face each should show, from the same
// images the skin uses. Piece joins state and part into a resource name, and LayFace puts three
// pieces together as one face.
class DrumPushButtonTest : public SkinnedWidgets::SkinnedWidgetTest
{
protected:
    UI::DrumPushButton* MakeButton(const char* pszCaption, const Rect& rect)
    {
        auto* p = new UI::DrumPushButton(Frame(), panel, "Fit Button", "InfoPanel", Skin().get(), pszCaption);
        // The rectangle's height is passed on but has no effect, as the button takes that of its
        // left image.
        p->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        return p;
    }
    static UI::Image Piece(const char* pszState, const char* pszPiece)
    {
        return UI::LoadImage(String("mac_resources/InfoPanelButton") + pszState + pszPiece + "Image.png");
    }
    // The face the button should show: three pieces of one state at level t.
    static void LayFace(WidgetShot::Picture& picture, const Point& at, int32_t iWidth, const char* pszState, uint32_t t)
    {
        const UI::Image left = Piece(pszState, "Left"), right = Piece(pszState, "Right"),
                        tile = Piece(pszState, "HTile");
        picture.Lay(left, at, t);
        // The tile is laid at each column between the end pieces. For a width of 6 the right piece
        // may start before the left one ends; the loop then does nothing and the right piece, laid
        // last, covers the left.
        const int32_t xr = iWidth - right.GetSize().width;
        for (int32_t x = left.GetSize().width; x < xr; ++x)
            picture.Lay(tile, at + Point(x, 0), t);
        picture.Lay(right, at + Point(xr, 0), t);
    }
};

TEST_F(DrumPushButtonTest, TheHeightIsTheLeftImagesAndAPressLeavesTheFocusAlone)
{
    UI::DrumPushButton* pButton = MakeButton("Fit", Rect(Point(20, 20), Size(80, 60)));
    EXPECT_EQ(pButton->GetSize(), Size(80, Piece("Normal", "Left").GetSize().height));
    EXPECT_TRUE(pButton->Inherits("UI::PushButton", true));
    EXPECT_EQ(pButton->GetCaptionColour(), Skin()->GetColor("InfoPanelButtonCaptionColor"));
    auto* pOther = Make(panel, "other", Rect(Point(200, 200), Size(20, 20)));
    // The focus is placed on another window first, so that a button taking it would show.
    Frame()->SetFocus(pOther);
    host->Click(pButton->GetAbsolutePosition() + Point(5, 5));
    EXPECT_EQ(Frame()->GetFocusWindow(), pOther);
}

TEST_F(DrumPushButtonTest, AMissingCaptionColourThrowsOutOfTheConstructor)
{
    // A prefix without entries in the skin must throw here and not at the first paint.
    EXPECT_THROW(new UI::DrumPushButton(Frame(), panel, "Odd Button", "NoSuchPanel", Skin().get(), "Odd"),
                 UI::Exception::InvalidSkin);
}

TEST_F(DrumPushButtonTest, FacesFollowTheStateAndTheDisabledOneIsDimmedOnTop)
{
    const int32_t h = Piece("Normal", "Left").GetSize().height;
    UI::DrumPushButton* normal = MakeButton("Auto-Map", Rect(Point(20, 20), Size(90, h)));
    UI::DrumPushButton* pressed = MakeButton("Reset", Rect(Point(20, 60), Size(90, h)));
    pressed->SetDown(true);
    UI::DrumPushButton* disabled = MakeButton("Fit", Rect(Point(20, 100), Size(90, h)));
    // This button is down and disabled at once, so the picture shows which state wins: the golden
    // face is the disabled one, with no trace of the pressed one.
    disabled->SetDown(true);
    disabled->SetEnabled(false);
    UI::DrumPushButton* narrow = MakeButton("", Rect(Point(20, 140), Size(6, h)));
    host->Pump();
    const WidgetShot::Picture shot = WidgetShot::Grab(system, *host);
    WidgetShot::Picture golden(Size(400, 300), kPanel);
    LayFace(golden, Point(20, 20), 90, "Normal", 0);
    LayFace(golden, Point(20, 60), 90, "Pressed", 0);
    // The disabled pieces are laid at level 120, so the panel shows through them; the other faces
    // are laid at 0.
    LayFace(golden, Point(20, 100), 90, "Disabled", 120);
    LayFace(golden, Point(20, 140), 6, "Normal", 0);
    // The captions are the font's business: compare the faces where no caption is drawn,
    // the two end pieces' outer columns.
    for (const UI::DrumPushButton* p : {normal, pressed, disabled, narrow})
        for (int32_t y = 0; y < h; ++y)
        {
            // For each row the first and the last column are compared, which lie in the left and
            // the right piece.
            const Point a = p->GetAbsolutePosition() + Point(0, y);
            const Point b = p->GetAbsolutePosition() + Point(p->GetWidth() - 1, y);
            EXPECT_TRUE(Near(shot.At(a.x, a.y), golden.At(a.x, a.y))) << p->GetCaption().GetCString() << " row " << y;
            EXPECT_TRUE(Near(shot.At(b.x, b.y), golden.At(b.x, b.y))) << p->GetCaption().GetCString() << " row " << y;
        }
    // The whole picture, captions included, is kept for the eye only.
    WidgetShot::Write(WidgetShot::Folder("drum") / "drum-push-buttons.png", shot);
}
} // namespace
