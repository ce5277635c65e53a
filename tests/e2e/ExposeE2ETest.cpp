// The shipped program draws again only what another window uncovered, and nothing when the
// keyboard focus comes and goes. Judged from outside: a second client paints a mark into the
// editor's window, which survives only where the program does not copy its picture again,
// and the uncovered area must show what it showed before it was covered.
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

constexpr uint32_t kMark = 0xFF00FF;
constexpr int kMarkSize = 8;

class Repainting : public ProgramTest
{
protected:
    bool Start()
    {
        InstallFactoryKit();
        m_pProgram = &Launch();
        return WaitForEditor(*m_pProgram);
    }
    // Paints the mark at an editor point straight into the windows there, as any client may.
    void PaintMark(int x, int y) const
    {
        Display* pX = m_screen.X();
        XGCValues values{};
        values.foreground = kMark;
        values.subwindow_mode = IncludeInferiors;
        GC gc = XCreateGC(pX, EditorWindow(), GCForeground | GCSubwindowMode, &values);
        XFillRectangle(pX, EditorWindow(), gc, x, y, kMarkSize, kMarkSize);
        XFreeGC(pX, gc);
        XSync(pX, False);
    }
    int MarkPixels(const Shot& shot, int x, int y) const
    {
        return kMarkSize * kMarkSize - shot.CountUnlike(x, y, kMarkSize, kMarkSize, kMark, 0);
    }
    // Another client's 100 x 100 window comes and goes over the editor at the point: the
    // editor's picture once the area shows again what it showed before, empty if it never does.
    // The program handles the events that came before the uncovering first.
    Shot CoverAndUncover(const Shot& before, int x, int y) const
    {
        Display* pX = m_screen.X();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(pX, DefaultScreen(pX));
        const ::Window cover =
            XCreateWindow(pX, DefaultRootWindow(pX), Editor().x + x, Editor().y + y, 100, 100, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(pX, cover);
        XSync(pX, False);
        Shot uncovered;
        if (WaitFor([&] { return GrabEditor().CountUnlike(x, y, 100, 100, 0x000000, 0) == 0; }))
        {
            XUnmapWindow(pX, cover);
            XSync(pX, False);
            if (!WaitFor([&] {
                    uncovered = GrabEditor();
                    return Differences(before, uncovered, x, y, 100, 100) == 0;
                }))
                uncovered = Shot();
        }
        XDestroyWindow(pX, cover);
        XSync(pX, False);
        return uncovered;
    }
    static int Differences(const Shot& a, const Shot& b, int x, int y, int w, int h)
    {
        int iCount = 0;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                iCount += a.At(xx, yy) != b.At(xx, yy);
        return iCount;
    }

    Program* m_pProgram = nullptr;
};
} // namespace

TEST_F(Repainting, AnUncoveredAreaIsDrawnAgainAloneAndTheFocusDrawsNothing)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(Start());
    const Shot before = GrabEditor();
    ASSERT_FALSE(before.IsEmpty());

    // The mark lies left of the area that will be covered; an idle editor keeps it (watched
    // for as long as the program's pulse takes several times over).
    const int iMarkX = 20;
    const int iMarkY = Editor().height / 2;
    PaintMark(iMarkX, iMarkY);
    const auto markDamaged = [&] { return MarkPixels(GrabEditor(), iMarkX, iMarkY) != kMarkSize * kMarkSize; };
    ASSERT_FALSE(WaitFor(markDamaged, 700ms)) << "the idle editor draws over the mark by itself";

    // Another client's 100 x 100 window comes and goes over the editor: the program draws the
    // uncovered area again; a copy of more than that would have come with it.
    const int iCoverX = Editor().width / 2 - 50;
    const int iCoverY = Editor().height / 2 - 50;
    const Shot uncovered = CoverAndUncover(before, iCoverX, iCoverY);
    ASSERT_FALSE(uncovered.IsEmpty()) << "the uncovered area does not show the editor again";
    uncovered.Save("expose-uncovered");
    EXPECT_EQ(MarkPixels(uncovered, iMarkX, iMarkY), kMarkSize * kMarkSize)
        << "more than the uncovered area was copied again";

    // The keyboard focus leaves the editor's window, comes to it and leaves again; a window
    // uncovered after each move tells that the program has handled it.
    Display* pX = m_screen.X();
    const std::pair<::Window, const char*> moves[] = {
        {PointerRoot, "losing"}, {EditorWindow(), "taking"}, {PointerRoot, "losing"}};
    for (const auto& [focus, pszWhat] : moves)
    {
        XSetInputFocus(pX, focus, RevertToPointerRoot, CurrentTime);
        XSync(pX, False);
        ASSERT_FALSE(CoverAndUncover(before, iCoverX, iCoverY).IsEmpty()) << "after " << pszWhat << " the focus";
        ASSERT_EQ(MarkPixels(GrabEditor(), iMarkX, iMarkY), kMarkSize * kMarkSize)
            << pszWhat << " the focus copied the window again";
    }
    GrabEditor("expose-after-focus");
    EXPECT_TRUE(m_pProgram->IsRunning()) << m_pProgram->Err();
}
