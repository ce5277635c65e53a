// Hostile skins chosen earlier, met at the next start of the shipped program. One whose
// description nests a million elements (a few KB as an archive): the program says the skin is
// invalid, falls back to the built-in skin and keeps running, start after start, where the
// parser once overflowed its stack. Skins that would make every start slow (gigabytes of
// entries to inflate, tens of thousands of entries, pictures of millions of pixels, one alone
// or two together) are refused with a message that says which bound they pass, and a skin
// heavy but within the bounds (its pictures a few thousand pixels short of theirs) is shown.
#include "AlertDriver.h"
#include "ProgramDriver.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace E2E;

class HostileSkin : public ProgramTest
{
protected:
    // The archive, written by python3's zipfile; the choice, in the core's preferences.
    bool PrepareSelectedSkin()
    {
        const fs::path skins = DataFolder() / "Tamboro" / "Skins";
        fs::create_directories(skins);
        const fs::path script = Root() / "deep-skin.py";
        std::ofstream(script) << "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                 "    z.writestr('skin.xml', '<?xml version=\"1.0\"?>\\n<Skin SkinVersion=\"1\">\\n'\n"
                                 "               + '<a>' * 1000000 + '\\n</Skin>\\n')\n";
        if (TestSupport::RunCommand("python3 '" + script.string() + "' '" + (skins / "Deep.tamboroskin").string() +
                                    "'") != 0)
            return false;
        fs::create_directories(ConfigFolder());
        std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs") << "t\tCurrentSkinName\tDeep\n";
        return fs::file_size(skins / "Deep.tamboroskin") < 20000;
    }
    // The user's skin folder.
    fs::path Skins() const { return DataFolder() / "Tamboro" / "Skins"; }
    // The skin of that name chosen, as the core's preferences keep the choice.
    void ChooseSkin(const std::string& strName) const
    {
        fs::create_directories(ConfigFolder());
        std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs")
            << "t\tCurrentSkinName\t" << strName << "\n";
    }
    // The program's "Invalid skin" alert, once it maps; 0 when none came within the limit.
    ::Window WaitForSkinAlert(std::chrono::milliseconds limit) const
    {
        return m_screen.WaitForWindow(
            [&](::Window window) { return m_screen.Title(window).find("Invalid skin") != std::string::npos; }, limit);
    }
    // Shoots the alert once it has drawn itself, under the name, then answers it with Escape
    // (the alert takes the keys under the pointer).
    void ShootAndDismiss(::Window alert, const std::string& strShot) const
    {
        AlertDriver(m_screen).Shoot(alert, strShot);
        const ScreenRect alertRect = m_screen.Rect(alert);
        m_screen.MoveTo(alertRect.x + alertRect.width / 2, alertRect.y + alertRect.height / 2);
        EXPECT_TRUE(WaitFor([&] {
            m_screen.Key(XK_Escape);
            return m_screen.WaitUntilGone(alert, 500ms);
        })) << "the alert stays";
    }
    std::string Preferences() const
    {
        std::ifstream in(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(HostileSkin, ASelectedSkinNestingAMillionElementsIsRefusedAndTheBuiltInSkinTakesOver)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(PrepareSelectedSkin());
    for (int iStart = 1; iStart <= 2; ++iStart)
    {
        SCOPED_TRACE(iStart);
        if (iStart == 2)
        {
            // The choice again, as a user who picks the skin once more would leave it.
            std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs") << "t\tCurrentSkinName\tDeep\n";
        }
        Program& program = Launch();
        // The alert that names the refusal comes up first; Escape answers it.
        const ::Window alert = WaitForSkinAlert(15000ms);
        if (!alert)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("hostile-skin-no-alert-" + std::to_string(iStart));
        ASSERT_NE(alert, 0u) << "no \"Invalid skin\" alert\n" << program.Err();
        ShootAndDismiss(alert, "hostile-skin-alert-" + std::to_string(iStart));
        // Still running, with the built-in skin chosen from now on.
        ASSERT_TRUE(WaitForEditor(program)) << program.Err();
        // For a person to look at: the editor after the fallback.
        WaitForPainted(EditorWindow());
        GrabEditor("hostile-skin-start-" + std::to_string(iStart));
        ASSERT_TRUE(program.IsRunning()) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << program.Err();
        EXPECT_NE(Preferences().find("CurrentSkinName\tDefault"), std::string::npos) << Preferences();
    }
}

// Skins made of the built-in skin's entries and more, written by python3 with a zip writer of its
// own (an entry compressed once may be stored many times): in the user's skin folder.
//   Zeros:    300 more ".png" entries of 32 MB of zeros each, 10 MB of archive
//   Crowded:  20,000 more small entries, 2.5 MB of archive
//   Large:    the strip's unselected background a picture of 4000 x 4001 pixels
//   Split:    the strip's two backgrounds pictures of 4000 x 2001 pixels each: under the bound
//             one by one, over it together
//   Roomy:    the strip backgrounds plain kMarkColour, the selected one as large as the pixels
//             the other pictures leave of the 16 million (all but a few thousand), 3,000 more
//             small entries and one of 32 MB of zeros: within every bound, up to its edge
constexpr const char* kHeavySkinsScript = R"(import struct, sys, zipfile, zlib
builtin, folder = sys.argv[1], sys.argv[2]

def deflated(data):
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()

def entry(name, data):
    return (name, zlib.crc32(data) & 0xffffffff, len(data), deflated(data))

def png(width, height, rgb):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    rows = (b'\0' + bytes(rgb) * width) * height
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))

def write(name, entries):
    body, directory, offset = [], [], 0
    for entry_name, crc, size, packed in entries:
        encoded = entry_name.encode()
        directory.append(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(packed),
                                     size, len(encoded), 0, 0, 0, 0, 0, offset) + encoded)
        body.append(struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(packed), size,
                                len(encoded), 0) + encoded + packed)
        offset += len(body[-1])
    directory = b''.join(directory)
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(directory), offset, 0)
    with open(folder + '/' + name + '.tamboroskin', 'wb') as out:
        out.write(b''.join(body) + directory + end)

with zipfile.ZipFile(builtin) as source:
    base = [(info.filename, source.read(info)) for info in source.infolist()]
def skin(replaced):
    return [entry(name, replaced.get(name.lower(), data)) for name, data in base]

zeros = entry('', bytes(32 << 20))
def zeros_named(name):
    return (name,) + zeros[1:]
write('Zeros', skin({}) + [zeros_named('zeros/%03d.png' % i) for i in range(300)])
small = entry('', b'not a picture')
write('Crowded', skin({}) + [(('crowd/%05d.png' % i),) + small[1:] for i in range(20000)])
write('Large', skin({'channelbackgroundunselectedimage.png': png(4000, 4001, (0, 0, 0))}))
write('Split', skin({'channelbackgroundunselectedimage.png': png(4000, 2001, (0, 0, 0)),
                     'channelbackgroundselectedimage.png': png(4000, 2001, (0, 0, 0))}))
pixels = lambda data: struct.unpack('>II', data[16:24])
mark = lambda data: png(*pixels(data), (0xFF, 0x00, 0xFF))
others = sum(w * h for name, data in base if name.lower().endswith('.png')
             and name.lower() != 'channelbackgroundselectedimage.png' for w, h in [pixels(data)])
backgrounds = {name.lower(): mark(data) for name, data in base
               if name.lower() == 'channelbackgroundunselectedimage.png'}
backgrounds['channelbackgroundselectedimage.png'] = png(4000, (16000000 - others) // 4000, (0xFF, 0x00, 0xFF))
write('Roomy', skin(backgrounds) + [(('extra/%04d.png' % i),) + small[1:] for i in range(3000)]
      + [zeros_named('zeros.png')])
)";

// A colour the built-in skin never draws: the Roomy skin's strip backgrounds.
constexpr uint32_t kMarkColour = 0xFF00FF;

// Each skin chosen and saved, then the program started: a skin beyond a bound is refused with
// the program's skin message, which names the bound, and the built-in skin takes over (the
// choice with it); the skin within every bound is shown and stays chosen.
TEST_F(HostileSkin, ASkinBeyondWhatASkinMayCostIsRefusedAndOneWithinTheBoundsIsShown)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    fs::create_directories(Skins());
    const fs::path script = Root() / "heavy-skins.py";
    std::ofstream(script) << kHeavySkinsScript;
    const fs::path builtIn = fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin";
    ASSERT_EQ(TestSupport::RunCommand("python3 '" + script.string() + "' '" + builtIn.string() + "' '" +
                                      Skins().string() + "'"),
              0);
    const auto skinFile = [&](const char* pszName) {
        return (Skins() / (std::string(pszName) + ".tamboroskin")).string();
    };
    // The files are what the bounds are about: small on disk, heavy to read.
    EXPECT_LT(fs::file_size(skinFile("Zeros")), 12u << 20);
    EXPECT_LT(fs::file_size(skinFile("Crowded")), 3u << 20);

    const struct
    {
        const char* pszSkin;
        std::string strRefusal; // empty: the skin is shown
    } cases[] = {
        {"Zeros", "Can't read skin zip archive '" + skinFile("Zeros") + "': its files unpack to more than 64 MB"},
        {"Crowded", "Can't read skin zip archive '" + skinFile("Crowded") + "': it holds more than 4096 files"},
        {"Large", "Can't decode image 'ChannelBackgroundUnselectedImage': the skin's pictures hold more than 16 "
                  "million pixels"},
        {"Split", "Can't decode image 'ChannelBackgroundSelectedImage': the skin's pictures hold more than 16 "
                  "million pixels"},
        {"Roomy", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszSkin);
        ChooseSkin(c.pszSkin);
        Program& program = Launch();
        if (!c.strRefusal.empty())
        {
            const ::Window alert = WaitForSkinAlert(30000ms);
            EXPECT_NE(alert, 0u) << "no \"Invalid skin\" alert\n" << program.Err();
            // The alert shows the message as the program also writes it to standard error. (Its
            // picture is for a person: a path wraps where the random name of the test's folder
            // makes it, which a reading of the pixels cannot follow.)
            EXPECT_NE(program.Err().find("Invalid skin: " + c.strRefusal + "\n"), std::string::npos) << program.Err();
            if (alert != 0)
                ShootAndDismiss(alert, std::string("hostile-skin-refused-") + c.pszSkin);
        }
        ASSERT_TRUE(WaitForEditor(program)) << program.Err();
        // The first strip's background: the mark where the chosen skin is shown, else the
        // built-in skin's. Judged once the editor shows one or the other.
        const int iArea = DefaultSkin::kStripWidth * DefaultSkin::kStripHeight;
        int iMarked = 0;
        WaitFor(
            [&] {
                const Shot shot = GrabEditor();
                iMarked = iArea - shot.CountUnlike(0, DefaultSkin::kChannelTopHeight, DefaultSkin::kStripWidth,
                                                   DefaultSkin::kStripHeight, kMarkColour, 24);
                return c.strRefusal.empty() == (iMarked > iArea / 5);
            },
            15000ms);
        GrabEditor(std::string("hostile-skin-start-") + c.pszSkin);
        if (c.strRefusal.empty())
            EXPECT_GT(iMarked, iArea / 5) << "the chosen skin is not the one shown";
        else
            EXPECT_EQ(iMarked, 0) << "the refused skin shows";
        ASSERT_TRUE(program.IsRunning()) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << program.Err();
        const std::string strChoice = std::string("CurrentSkinName\t") + (c.strRefusal.empty() ? c.pszSkin : "Default");
        EXPECT_NE(Preferences().find(strChoice), std::string::npos) << Preferences();
    }
}
} // namespace
