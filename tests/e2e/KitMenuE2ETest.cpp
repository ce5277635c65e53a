// The kit name's menu with a hundred kits in the kits folder: its window fits the screen, and a
// kit far down the list is reached and chosen with the keys and with the wheel, as in any
// desktop menu that is taller than the screen. Which kit opened is judged by its tempo on the
// tempo display: every kit was saved with a tempo of its own neighbours do not share.
#include "KitFileDriver.h"
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

constexpr int kScreenHeight = 1024;
constexpr int kKits = 100; // the start-up kit and kit-01 to kit-99, in the menu's order
// The menu's rows and the strip of its lower arrow, in pixels.
constexpr int kRowHeight = 20;
constexpr int kArrowStrip = 16;

// Tempos written with the digits the start-up kit's 120.00 shows (1, 2 and 0), so that the
// display's pictures of them tell them apart; kit i plays the (i mod 17)th.
constexpr int kTempos[] = {100, 101, 102, 110, 111, 112, 121, 122, 200, 201, 202, 210, 211, 212, 220, 221, 222};
int TempoOfKit(int iKit)
{
    return kTempos[iKit % int(std::size(kTempos))];
}

class KitMenu : public ProgramTest
{
protected:
    fs::path KitsFolder() const { return TamboroData() / "Kits"; }

    // kit-01.tamboro ... kit-99.tamboro beside the start-up kit: its bundle with its samples
    // linked and its kit file given the kit's tempo (the big-endian float after the version,
    // as the kit file driver writes it; checked once through it).
    bool MakeKits() const
    {
        const fs::path factory = KitsFolder() / "default.tamboro";
        const fs::path factoryKit = KitFileOf(factory);
        const std::string strKit = ReadFile(factoryKit);
        if (strKit.size() < 8)
            return false;
        for (int i = 1; i < kKits; ++i)
        {
            char szName[32];
            std::snprintf(szName, sizeof szName, "kit-%02d.tamboro", i);
            const fs::path bundle = KitsFolder() / szName;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(factory))
            {
                const fs::path target = bundle / fs::relative(entry.path(), factory);
                if (entry.is_directory())
                    fs::create_directories(target);
                else if (entry.path().filename() != "Tamboro.kit")
                    fs::create_hard_link(entry.path(), target);
            }
            std::string strOut = strKit;
            const float fTempo = float(TempoOfKit(i));
            uint32_t uBits = 0;
            std::memcpy(&uBits, &fTempo, sizeof uBits);
            for (int k = 0; k < 4; ++k)
                strOut[size_t(4 + k)] = char((uBits >> (8 * (3 - k))) & 0xFF);
            std::ofstream(KitFileOf(bundle), std::ios::binary).write(strOut.data(), std::streamsize(strOut.size()));
        }
        // The same bytes as python's struct writes them.
        const fs::path check = Root() / "check.kit";
        fs::copy_file(factoryKit, check);
        return PatchKitFile(check, TempoOfKit(1)) &&
               ReadFile(check) == ReadFile(KitFileOf(KitsFolder() / "kit-01.tamboro"));
    }

    // Opens the kit name's menu with a click; its window once it shows its rows, 0 when none.
    ::Window OpenKitMenu()
    {
        const DefaultSkin::RectEntry name = SkinRect("ChannelViewProjectNameRect");
        const ::Window menu = ClickForWindow({name.x + name.width / 2, name.y + name.height / 2}, "kit menu");
        if (menu)
            WaitForPainted(menu);
        return menu;
    }
    // Moves the pointer over the menu's row at the height and waits until the row shows that
    // it is under the pointer (highlighted); false when it stays as it was.
    bool Hover(::Window menu, int y) const
    {
        const ScreenRect rect = m_screen.Rect(menu);
        const ScreenRect band{rect.x, y - kRowHeight / 2, rect.width, kRowHeight};
        const Shot before = m_screen.Grab(band);
        m_screen.MoveTo(rect.x + rect.width / 2, y);
        return WaitFor([&] { return m_screen.Grab(band).pixels != before.pixels; });
    }
    // Whether the row above the lower arrow of the menu's shot is highlighted: most of its
    // pixels unlike the menu's background (taken at the right edge of a row of the shot as
    // opened, where no name reaches).
    static bool LastRowHighlighted(const Shot& menu, const Shot& opened)
    {
        const uint32_t background = opened.At(opened.iWidth - 4, opened.iHeight / 2);
        const int y = menu.iHeight - kArrowStrip - kRowHeight + 3;
        const int iArea = (kRowHeight - 6) * menu.iWidth;
        return menu.CountUnlike(0, y, menu.iWidth, kRowHeight - 6, background, 40) > iArea / 2;
    }
    // The pixels that differ clearly between two shots of the menu in the row from y down.
    static int RowsDiffer(const Shot& a, const Shot& b, int y)
    {
        int iDiffer = 0;
        for (int yy = y; yy < y + kRowHeight && yy < std::min(a.iHeight, b.iHeight); ++yy)
            for (int x = 0; x < std::min(a.iWidth, b.iWidth); ++x)
                iDiffer += Shot::Distance(a.At(x, yy), b.At(x, yy)) > 40;
        return iDiffer;
    }
    void ExpectOnTheScreen(::Window menu, const std::string& strShot) const
    {
        const ScreenRect rect = m_screen.Rect(menu);
        m_screen.Grab(ScreenRect{0, 0, 1280, kScreenHeight}).Save(strShot);
        EXPECT_LE(rect.height, kScreenHeight) << "the menu is taller than the screen";
        EXPECT_GE(rect.y, 0);
        EXPECT_LE(rect.y + rect.height, kScreenHeight) << "the menu reaches below the screen";
    }
};

TEST_F(KitMenu, AKitFarDownAMenuTallerThanTheScreenIsReachedAndOpens)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(MakeKits());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    // 120.00: the pictures of 1, 2 and 0.
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the start-up kit does not show 120.00";

    // The keys: Down to the 80th entry (kit-79), Return.
    {
        const ::Window menu = OpenKitMenu();
        ASSERT_NE(menu, 0u) << program.Err();
        ExpectOnTheScreen(menu, "kit-menu-opened");
        const Shot opened = m_screen.Grab(menu);
        for (int i = 0; i < 80; ++i)
            m_screen.Tap(XK_Down);
        // The highlight went below the rows shown at first: the menu scrolled with it (its first
        // row no longer the start-up kit's), and it shows on the row above the lower arrow.
        Shot keyed;
        EXPECT_TRUE(m_screen.WaitForDrawn(menu, keyed, [&](const Shot& now) {
            return LastRowHighlighted(now, opened) && RowsDiffer(now, opened, kArrowStrip) > 20;
        })) << "the kit highlighted by the keys is not shown";
        m_screen.Grab(ScreenRect{0, 0, 1280, kScreenHeight}).Save("kit-menu-keys");
        m_screen.Key(XK_Return);
        EXPECT_TRUE(m_screen.WaitUntilGone(menu));
        EXPECT_TRUE(WaitFor([&] { return ShowsTempo(TempoOfKit(79)); }, 10000ms))
            << "kit-79 did not open: the tempo display does not show " << TempoOfKit(79);
        GrabEditor("kit-menu-keys-opened");
    }

    // The wheel: turned down over the menu to its end, where the last kit is the row above
    // the lower arrow.
    {
        const ::Window menu = OpenKitMenu();
        ASSERT_NE(menu, 0u) << program.Err();
        ExpectOnTheScreen(menu, "kit-menu-reopened");
        const ScreenRect rect = m_screen.Rect(menu);
        ASSERT_TRUE(Hover(menu, rect.y + rect.height / 2)) << "the row under the pointer is not highlighted";
        m_screen.TurnWheel(5, 50, 10ms);
        WaitForPainted(menu);
        const int yLast = std::min(rect.y + rect.height, kScreenHeight) - 1 - kArrowStrip - kRowHeight / 2;
        ASSERT_TRUE(Hover(menu, yLast)) << "the last row is not highlighted under the pointer";
        m_screen.Grab(ScreenRect{0, 0, 1280, kScreenHeight}).Save("kit-menu-wheel");
        m_screen.Click(rect.x + rect.width / 2, yLast);
        EXPECT_TRUE(m_screen.WaitUntilGone(menu));
        EXPECT_TRUE(WaitFor([&] { return ShowsTempo(TempoOfKit(kKits - 1)); }, 10000ms))
            << "kit-99 did not open: the tempo display does not show " << TempoOfKit(kKits - 1);
        GrabEditor("kit-menu-wheel-opened");
    }
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
