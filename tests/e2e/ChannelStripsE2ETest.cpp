// The channel list's own workflows, end to end: the info panel's MIDI note, choke group and
// output kept by Save and shown again in the next session; Delete Selected Channel of the
// command menu, judged in the saved kit and in a bounce of one file per channel; a strip
// dragged by its handle, judged in the saved kit's channel order and in the strips' names; the
// pan knobs of a kit opened, judged in their pixels.
#include "AlertDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"

#include <cmath>

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

// A channel's routing as the saved kit file holds it, read by python3.
struct Routing
{
    std::string strSample;
    int iNote = -1;
    int iChoke = -1;
    int iBus = -1;
};

std::vector<Routing> ReadRouting(const fs::path& kit)
{
    const std::string strOut = RunKitScript(kit, R"(
kit, channels = read_kit()
for c in channels:
    print(raw(c['path']).rsplit(b'/', 1)[-1].hex() or '-', c['note'], c['choke'], c['bus'])
)");
    std::vector<Routing> channels;
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        std::istringstream words(strLine);
        Routing r;
        std::string strHex;
        if (words >> strHex >> r.iNote >> r.iChoke >> r.iBus)
        {
            r.strSample = strHex == "-" ? std::string() : FromHex(strHex);
            channels.push_back(r);
        }
    }
    return channels;
}

class ChannelStrips : public KitEditTest
{
protected:
    // The info panel's output, choke group and MIDI note boxes as the screen shows them.
    Shot RoutingBoxes(::Window panel) const
    {
        const DefaultSkin::RectEntry output = SkinRect("InfoPanelOutputComboBoxRect");
        const DefaultSkin::RectEntry note = SkinRect("InfoPanelMIDINoteComboBoxRect");
        const ScreenRect where = m_screen.Rect(panel);
        return m_screen.Grab(
            ScreenRect{where.x + output.x, where.y + output.y, output.width, note.y + note.height - output.y});
    }

    // Bounces the pattern with one file per channel under the name; the files by channel.
    std::vector<Stereo> BounceParts(Program& program, const std::string& strName, size_t uParts, bool bChooseParts)
    {
        std::vector<Stereo> parts;
        for (const fs::path& file : BouncePartFiles(program, strName, uParts, bChooseParts))
            parts.push_back(ReadStereo(file));
        return parts;
    }

    // The name field of strip i as the screen shows it.
    Shot StripName(int iStrip) const
    {
        const EditorPoint centre = StripControl(iStrip, "ChannelSampleNameRect");
        const DefaultSkin::RectEntry rect = SkinRect("ChannelSampleNameRect");
        return m_screen.Grab(ScreenRect{Editor().x + centre.x - rect.width / 2, Editor().y + centre.y - rect.height / 2,
                                        rect.width, rect.height});
    }

    // The row of the editor where the channel list shows its insertion line (an accent line
    // across the strips), -1 when it shows none.
    int InsertionLineRow() const
    {
        const Shot shot = GrabEditor();
        for (int y = DefaultSkin::kChannelTopHeight; y < DefaultSkin::kChannelViewHeight; ++y)
        {
            int iAccent = 0;
            for (int x = 0; x < DefaultSkin::kStripWidth; ++x)
                iAccent += Shot::Distance(shot.At(x, y), DefaultSkin::kAccent) <= 24;
            if (iAccent > DefaultSkin::kStripWidth / 2)
                return y;
        }
        return -1;
    }

    // Drags strip iStrip by its handle, at a hand's pace, to the boundary above strip
    // iBoundary, and lets it go once the list shows its insertion line there; false when it
    // shows none there.
    bool DragStrip(int iStrip, int iBoundary) const
    {
        const EditorPoint handle = StripControl(iStrip, "ChannelDragHandleRect");
        const int yBoundary = DefaultSkin::kChannelTopHeight + iBoundary * DefaultSkin::kStripHeight;
        const int x = Editor().x + handle.x, yFrom = Editor().y + handle.y, yTo = Editor().y + yBoundary;
        m_screen.MoveTo(x, yFrom);
        m_screen.Button(1, true);
        m_screen.MoveAlong(x, yFrom, x + 2, yTo, (std::abs(yTo - yFrom) + 5) / 6, 15ms);
        const bool bShown = WaitFor([&] { return std::abs(InsertionLineRow() - yBoundary) <= 3; });
        m_screen.Button(1, false);
        return bShown;
    }
};

// The output, choke group and MIDI note chosen in the info panel are written by Save for that
// channel alone, and the next session's info panel shows them as they were chosen.
TEST_F(ChannelStrips, NoteChokeGroupAndOutputChosenInTheInfoPanelAreSavedAndShownInTheNextSession)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const std::vector<Routing> factory = ReadRouting(KitFile());
    ASSERT_EQ(factory.size(), FactoryVoices().size());
    ASSERT_EQ(factory[kCowbell].iBus, 0);
    ASSERT_EQ(factory[kCowbell].iChoke, 0);
    Program& first = Launch();
    ASSERT_TRUE(WaitForReadyEditor(first));
    const Shot clean = KitName();

    const ::Window panel = InfoPanelOn(kCowbell);
    ASSERT_NE(panel, 0u) << first.Err();
    const Shot factoryBoxes = RoutingBoxes(panel);
    // The output pop-up: Main, then Aux 1 to 7; the choke group's: None, then 1 to 10; the
    // note's: 0 to 127, the channel's note over the box.
    ASSERT_TRUE(WaitFor([&] { return ChooseComboRow(panel, "InfoPanelOutputComboBoxRect", 2); }));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the output pop-up", kCowbell));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboRow(panel, "InfoPanelChokeGroupComboBoxRect", 3); }));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the choke group pop-up", kCowbell));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboRow(panel, "InfoPanelMIDINoteComboBoxRect", 2); }));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the MIDI note pop-up", kCowbell));
    WaitForPainted(panel);
    const Shot chosenBoxes = RoutingBoxes(panel);
    chosenBoxes.Save("channel-strips-routing-chosen");
    EXPECT_GT(Differing(chosenBoxes, factoryBoxes), 30) << "the panel does not show the choices";

    const std::vector<Routing> saved = ReadRouting(KitFile());
    ASSERT_EQ(saved.size(), FactoryVoices().size());
    for (size_t v = 0; v < saved.size(); ++v)
    {
        const FactoryVoice& voice = FactoryVoices()[v];
        EXPECT_EQ(saved[v].strSample, std::string(voice.pszName) + ".wav");
        const bool bEdited = int(v) == kCowbell;
        EXPECT_EQ(saved[v].iBus, bEdited ? 2 : factory[v].iBus) << voice.pszName;
        EXPECT_EQ(saved[v].iChoke, bEdited ? 3 : factory[v].iChoke) << voice.pszName;
        EXPECT_EQ(saved[v].iNote, factory[v].iNote + (bEdited ? 2 : 0)) << voice.pszName;
    }

    // The saved kit leaves nothing to ask: the program ends at the close.
    CloseWindow(EditorWindow());
    EXPECT_EQ(first.Wait(), 0) << first.Err();

    // The next session opens it at start-up; its info panel shows the same choices.
    Program& second = Launch();
    ASSERT_TRUE(WaitForReadyEditor(second));
    const ::Window reopened = InfoPanelOn(kCowbell);
    ASSERT_NE(reopened, 0u) << second.Err();
    Shot shown;
    EXPECT_TRUE(WaitFor([&] {
        shown = RoutingBoxes(reopened);
        return Differing(shown, chosenBoxes) <= 5;
    })) << "the next session's info panel shows other choices";
    shown.Save("channel-strips-routing-reopened");
}

// Delete Selected Channel of the command menu deletes the selected channel once the question
// is answered Yes: Save keeps the kit without it, and the bounce has one file fewer, each
// channel after it one place up and sounding as before.
TEST_F(ChannelStrips, DeleteSelectedChannelOfTheCommandMenuRemovesItFromTheSavedKitAndTheBounce)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const size_t uVoices = FactoryVoices().size();
    const std::vector<Stereo> before = BounceParts(program, "Before", uVoices, true);
    ASSERT_EQ(before.size(), uVoices);
    const Shot clean = KitName();

    ClickEditor(StripBody(kOpenHat));
    const MenuDriver menus(m_screen);
    const EditorPoint name = StripControl(kOpenHat, "ChannelSampleNameRect");
    const ::Window menu = menus.OpenAt(Editor().x + name.x, Editor().y + name.y, 3);
    ASSERT_NE(menu, 0u) << program.Err();
    const ::Window question = menus.ClickEntryForWindow(menu, "Delete Selected Channel");
    ASSERT_NE(question, 0u) << program.Err();
    ASSERT_EQ(m_screen.Title(question), kProductTitle);
    AlertDriver(m_screen).Shoot(question, "channel-strips-delete-question");
    AlertDriver(m_screen).ClickDefaultButton(question); // Yes
    ASSERT_TRUE(m_screen.WaitUntilGone(question));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the deletion", kOpenHat));

    const std::vector<Routing> saved = ReadRouting(KitFile());
    ASSERT_EQ(saved.size(), uVoices - 1);
    for (size_t v = 0; v < saved.size(); ++v)
        EXPECT_EQ(saved[v].strSample, std::string(FactoryVoices()[v < size_t(kOpenHat) ? v : v + 1].pszName) + ".wav");

    // One file fewer; each channel sounds as it did at its old place.
    const std::vector<Stereo> after = BounceParts(program, "After", uVoices - 1, false);
    ASSERT_EQ(after.size(), uVoices - 1);
    for (size_t v = 0; v < after.size(); ++v)
        EXPECT_LE(LargestDifference(after[v], before[v < size_t(kOpenHat) ? v : v + 1]), 2.0f / 32768.0f)
            << PartName("After", v + 1);
    const fs::path out = Root() / "bounces";
    const std::string strExtra = PartName("After", uVoices);
    EXPECT_FALSE(fs::exists(out / (strExtra + ".wav")) || fs::exists(out / (strExtra + ".aif")))
        << "a file for a channel that is gone";
}

// A strip dragged down by its handle and another dragged up land where they were let go: the
// saved kit holds the channels in the new order and the strips show their names there.
TEST_F(ChannelStrips, StripsDraggedByTheirHandlesMoveDownAndUpInTheSavedKitAndOnScreen)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const Shot clean = KitName();
    const size_t uVoices = FactoryVoices().size();
    // The names as the strips show them, the crash selected (a drag selects what it moves).
    ClickEditor(StripBody(kCrash));
    ASSERT_TRUE(WaitForPainted(EditorWindow()));
    std::vector<Shot> names;
    for (size_t v = 0; v < uVoices; ++v)
        names.push_back(StripName(int(v)));

    // The snare down to the boundary above the low tom; then the crash up to the one below
    // the kick.
    ASSERT_TRUE(DragStrip(kSnare, 5)) << "no insertion line above the low tom";
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the drag down", 4));
    ASSERT_TRUE(DragStrip(kCrash, 1)) << "no insertion line below the kick";
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the drag up", 1));
    GrabEditor("channel-strips-strips-dragged");

    const std::vector<size_t> order = {0, 9, 2, 3, 4, 1, 5, 6, 7, 8};
    const std::vector<Routing> saved = ReadRouting(KitFile());
    ASSERT_EQ(saved.size(), uVoices);
    for (size_t v = 0; v < uVoices; ++v)
    {
        const FactoryVoice& voice = FactoryVoices()[order[v]];
        EXPECT_EQ(saved[v].strSample, std::string(voice.pszName) + ".wav") << "place " << v;
        EXPECT_EQ(saved[v].iNote, voice.iNote) << "place " << v;
    }
    for (size_t v = 0; v < uVoices; ++v)
        EXPECT_LE(Differing(StripName(int(v)), names[order[v]]), 5)
            << "strip " << v << " does not show " << FactoryVoices()[order[v]].pszName;
}
// A kit opened shows each strip's pan on its knob: the arc runs from the top of the knob to the
// side the channel is panned to, and a centred channel shows none.
TEST_F(ChannelStrips, EachPanKnobOfAKitOpenedShowsItsChannelsSide)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    struct Case
    {
        int iStrip;
        double dPan;
    };
    const Case cases[] = {{kSnare, -1.0}, {kOpenHat, 0.5}, {kCowbell, 0.0}, {kCrash, 1.0}};
    std::vector<KitFieldEdit> pans;
    for (const Case& c : cases)
        pans.push_back({c.iStrip, "pan", c.dPan});
    ASSERT_TRUE(PatchKitFile(KitFile(), std::nan(""), pans));
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    ASSERT_TRUE(WaitForPainted(EditorWindow()));
    const Shot editor = GrabEditor("channel-strips-pan-knobs");

    const DefaultSkin::RectEntry knob = SkinRect("ChannelPanKnobRect");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("pan ").append(std::to_string(c.dPan)));
        const EditorPoint centre = StripControl(c.iStrip, "ChannelPanKnobRect");
        // The arc's pixels left and right of the knob's middle column.
        int iLeft = 0, iRight = 0;
        for (int y = centre.y - knob.height / 2; y < centre.y + knob.height / 2; ++y)
            for (int x = centre.x - knob.width / 2; x < centre.x + knob.width / 2; ++x)
            {
                if (Shot::Distance(editor.At(x, y), DefaultSkin::kAccent) > 24)
                    continue;
                if (x < centre.x - 1)
                    ++iLeft;
                else if (x > centre.x + 1)
                    ++iRight;
            }
        if (c.dPan < 0.0)
        {
            EXPECT_GT(iLeft, 10) << "the arc of a channel panned left";
            EXPECT_LT(iRight, iLeft / 5) << "a channel panned left shows its arc on the right";
        }
        else if (c.dPan > 0.0)
        {
            EXPECT_GT(iRight, 10) << "the arc of a channel panned right";
            EXPECT_LT(iLeft, iRight / 5) << "a channel panned right shows its arc on the left";
        }
        else
            EXPECT_LT(iLeft + iRight, 6) << "a centred channel shows an arc";
    }
}
} // namespace
