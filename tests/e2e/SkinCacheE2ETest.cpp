// Skins chosen one after another in the shipped tamborohost: each skin's pictures are decoded
// once and shared by every channel strip, and choosing another skin shows that skin's own
// pictures in every strip, never those the previous skin kept. The editor rebuilt for the new
// skin paints itself without waiting for an expose. Judged from the screen's pixels only.
#include "LifecycleDriver.h"

#include <algorithm>
#include <fstream>

namespace
{
using namespace E2E;

// A colour the built-in skin never draws.
constexpr uint32_t kMarkColour = 0xFF00FF;

class SkinCacheE2ETest : public LifecycleTest
{
protected:
    // "Marked.tamboroskin" in the user's skin folder: the built-in skin whose two strip
    // backgrounds are plain kMarkColour, at their own sizes, rewritten by python3's zipfile.
    bool PrepareMarkedSkin() const
    {
        const fs::path skins = TamboroData() / "Skins";
        fs::create_directories(skins);
        const fs::path script = Root() / "mark-skin.py";
        std::ofstream(script)
            << "import struct, sys, zipfile, zlib\n"
               "def png(width, height, rgb):\n"
               "    def chunk(kind, data):\n"
               "        return (struct.pack('>I', len(data)) + kind + data\n"
               "                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))\n"
               "    rows = b''.join(b'\\0' + bytes(rgb) * width for _ in range(height))\n"
               "    return (b'\\x89PNG\\r\\n\\x1a\\n'\n"
               "            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))\n"
               "            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\n"
               "marked = ('channelbackgroundunselectedimage.png', 'channelbackgroundselectedimage.png')\n"
               "with zipfile.ZipFile(sys.argv[1]) as source, \\\n"
               "     zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as target:\n"
               "    for info in source.infolist():\n"
               "        data = source.read(info)\n"
               "        if info.filename.lower() in marked:\n"
               "            width, height = struct.unpack('>II', data[16:24])\n"
               "            data = png(width, height, (0xFF, 0x00, 0xFF))\n"
               "        target.writestr(info.filename, data)\n";
        const fs::path builtIn = fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin";
        return TestSupport::RunCommand("python3 '" + script.string() + "' '" + builtIn.string() + "' '" +
                                       (skins / "Marked.tamboroskin").string() + "'") == 0;
    }

    // The share of each of the first strips' pixels that shows the mark colour.
    static std::vector<double> MarkedShares(const Shot& shot, int iStrips)
    {
        std::vector<double> shares;
        const int iArea = DefaultSkin::kStripWidth * DefaultSkin::kStripHeight;
        for (int i = 0; i < iStrips; ++i)
        {
            const int iTop = DefaultSkin::kChannelTopHeight + i * DefaultSkin::kStripHeight;
            const int iUnlike =
                shot.CountUnlike(0, iTop, DefaultSkin::kStripWidth, DefaultSkin::kStripHeight, kMarkColour, 24);
            shares.push_back(double(iArea - iUnlike) / double(iArea));
        }
        return shares;
    }
    // Those shares once every strip shows the mark (bMarked) or none does, or as they stand
    // after 15 seconds: the program rebuilds the editor in its idle work, some time after
    // the menu closed. The last shot is saved under the name.
    std::vector<double> SettledShares(::Window& window, int iStrips, bool bMarked, const std::string& strName)
    {
        Shot shot;
        std::vector<double> shares;
        WaitFor(
            [&] {
                std::this_thread::sleep_for(200ms);
                window = WaitForMainWindow(1);
                shot = m_screen.Grab(window);
                if (shot.IsEmpty())
                    return false;
                shares = MarkedShares(shot, iStrips);
                return std::all_of(shares.begin(), shares.end(),
                                   [&](double dShare) { return bMarked ? dShare > 0.2 : dShare == 0.0; });
            },
            15000ms);
        shot.Save(strName);
        return shares;
    }
};
} // namespace

TEST_F(SkinCacheE2ETest, EveryStripShowsTheChosenSkinsPicturesAndNoneOfThePreviousSkins)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(PrepareMarkedSkin());
    Program& program = Launch();
    ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    // The factory kit fills the list: the first six strips show whole.
    constexpr int kStrips = 6;
    for (double dShare : SettledShares(window, kStrips, false, "skincache-builtin"))
        EXPECT_EQ(dShare, 0.0);

    window = ChooseSkin(window, 1);
    ASSERT_NE(window, 0u) << program.Err();
    // The marked skin introduces itself with its about panel, which may stand over part of
    // the editor. It stays: closing it would expose the editor and have it repainted, where
    // the rebuilt editor must paint itself.
    EXPECT_NE(m_screen.WaitForWindow([&](::Window top) { return m_screen.Rect(top).width == kAboutSkinPanelWidth; }),
              0u);
    // The background shows between the strip's controls in every strip, each one drawn from
    // the one picture the skin decoded.
    const std::vector<double> marked = SettledShares(window, kStrips, true, "skincache-marked");
    for (int i = 0; i < kStrips; ++i)
        EXPECT_GT(marked[size_t(i)], 0.2) << "strip " << i;

    window = ChooseSkin(window, 0);
    ASSERT_NE(window, 0u) << program.Err();
    for (double dShare : SettledShares(window, kStrips, false, "skincache-builtin-again"))
        EXPECT_EQ(dShare, 0.0) << "a picture of the previous skin shows";

    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
}
