// Every item of every pop-up that the info panel and the channel strips offer, chosen with the
// mouse over the whole list: the output (Main, then Aux 1 to 7), the choke group (None, then 1 to
// 10), the MIDI note (0 to 127, a list taller than the screen), the bit depth (32, 12, 8 and 4
// bits) and a strip's sample menu (the sample files beside the channel's). A row of the table
// per pop-up chooses its items in turn, each heard where the manual says it acts, in three
// lives of the program:
// - the standalone program: each choice heard on the sound card, which hears every output (the
//   program mixes the core's outputs into the card's one pair); then Save writes the items last
//   chosen, read by python3;
// - the core inside the foreign host: each choice heard in the host's recordings of its main
//   and seven auxiliary pairs, where an output is heard in its own pair only; the state the host
//   keeps when it ends holds the items last chosen, read by python3;
// - a new instance of the core that the host hands that state: every channel heard as chosen.
// What is heard is a pattern at 240 beats a minute (a bar a second), judged bar by bar from the
// partials of each channel's tone; the MIDI note is heard from notes struck on a keyboard. The
// rows of the list taller than the screen and of the strip's menu run under a window manager,
// the others without one.
#include "ForeignHostDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"
#include "MidiKeyboardDriver.h"

#include <csignal>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "support/WindowManager.h"

namespace
{
using namespace E2E;

constexpr double kTempo = 240.0;
// A tone's amplitude in the sum of a pair's two sides: heard above kOn, silent below kOff.
constexpr double kOn = 0.04;
constexpr double kOff = 0.004;

// What the test hears: the standalone program's sound card, one pair; or what the foreign host
// records of its main pair (0) and its auxiliary pairs.
class Ears
{
public:
    explicit Ears(const SoundCard& card) : m_pCard(&card) {}
    explicit Ears(const HostRecordings& host) : m_pHost(&host) {}

    long Rate() const { return m_pCard ? SoundCard::kRate : HostRecordings::kRate; }
    long FramesOf(double dSeconds) const { return std::lround(dSeconds * double(Rate())); }
    int Pairs() const { return m_pCard ? 1 : 1 + m_pHost->AuxPairs(); }
    long Frames() const { return m_pCard ? m_pCard->Frames() : m_pHost->Frames(); }
    bool WaitForFramesAfter(long lFrom, long lFrames) const
    {
        return m_pCard ? m_pCard->WaitForFramesAfter(lFrom, lFrames) : m_pHost->WaitForFramesAfter(lFrom, lFrames);
    }
    Stereo Heard(int iPair, long lFrom, long lTo) const
    {
        return m_pCard ? m_pCard->Heard(lFrom, lTo) : m_pHost->Heard(iPair, lFrom, lTo);
    }
    // The loudest side of any pair at each frame from lFrom up to lTo.
    std::vector<float> Magnitudes(long lFrom, long lTo) const
    {
        std::vector<float> loudest;
        for (int iPair = 0; iPair < Pairs(); ++iPair)
        {
            const std::vector<float> pair = E2E::Magnitudes(Heard(iPair, lFrom, lTo));
            loudest.resize(std::max(loudest.size(), pair.size()), 0.0f);
            for (size_t i = 0; i < pair.size(); ++i)
                loudest[i] = std::max(loudest[i], pair[i]);
        }
        return loudest;
    }
    // Waits until the last tenth of a second was silent in every pair.
    bool WaitForQuiet() const
    {
        return WaitFor(
            [&] {
                const long lNow = Frames();
                if (lNow < Rate() / 10)
                    return false;
                const std::vector<float> last = Magnitudes(lNow - Rate() / 10, lNow);
                return !last.empty() && *std::max_element(last.begin(), last.end()) < 1e-4f;
            },
            10000ms);
    }

    // The amplitude of the tone in the pair (its sides summed) between two times, in seconds
    // from the frame.
    double Tone(int iPair, long lAt, double dFrom, double dTo, double dHz) const
    {
        const std::vector<float> mono = Mono(Heard(iPair, lAt + FramesOf(dFrom), lAt + FramesOf(dTo)));
        return ToneAmplitude(mono, 0, long(mono.size()), dHz, double(Rate()));
    }

private:
    const SoundCard* m_pCard = nullptr;
    const HostRecordings* m_pHost = nullptr;
};

// Fails the test unless the tone is heard (or silent) as expected.
void ExpectTone(const Ears& ears, int iPair, long lAt, double dFrom, double dTo, double dHz, bool bHeard,
                const std::string& strWhat)
{
    const double dAmplitude = ears.Tone(iPair, lAt, dFrom, dTo, dHz);
    const std::string strWhere = ears.Pairs() == 1 ? std::string("on the card")
                                 : iPair == 0      ? std::string("in the main pair")
                                                   : "in auxiliary pair " + std::to_string(iPair);
    if (bHeard)
        EXPECT_GT(dAmplitude, kOn) << strWhat << " (" << dHz << " Hz) is not heard " << strWhere;
    else
        EXPECT_LT(dAmplitude, kOff) << strWhat << " (" << dHz << " Hz) is heard " << strWhere;
}

// ---- The pop-ups

// A channel of the row's kit: a tone, played on one step of each bar (none: -1), and the
// pop-up's item the kit holds for it.
struct Voice
{
    double dHz;
    double dSeconds;
    int iStep;
    int iLoaded;
};

// An item chosen with the mouse for the channel of a strip.
struct Choice
{
    int iStrip;
    int iItem;
};

struct PopUp;
// Judges the bar that starts at the frame against the items each channel has now.
using BarJudge = void (*)(const PopUp& popUp, const Ears& ears, long lBar, const std::vector<int>& items);

struct PopUp
{
    const char* pszName = "";
    const char* pszRect = nullptr;  // the info panel's combo box; none: the strip's sample menu
    const char* pszField = nullptr; // the channel's field in the kit stream, which holds the item
    int iItems = 0;
    std::vector<Voice> voices = {};
    std::vector<Choice> plan = {};
    BarJudge fnJudge = nullptr;      // none: heard from notes struck on a keyboard
    double dLevelDb = -20.0;         // the tones' level
    bool bHardLeft = false;          // every channel hard left
    std::vector<double> menuHz = {}; // the sample menu's files' tones, in the menu's order
    bool bUnderOpenbox = false;      // every life under a window manager
};

void PrintTo(const PopUp& popUp, std::ostream* pOut)
{
    *pOut << popUp.pszName;
}

// The output: each channel's tone is heard in the pair of its output and in no other; the card's
// one pair hears every output.
void JudgeOutputs(const PopUp& popUp, const Ears& ears, long lBar, const std::vector<int>& items)
{
    for (int iPair = 0; iPair < ears.Pairs(); ++iPair)
        for (size_t v = 0; v < popUp.voices.size(); ++v)
            ExpectTone(ears, iPair, lBar, 0.02, 0.2, popUp.voices[v].dHz, ears.Pairs() == 1 || items[v] == iPair,
                       "channel " + std::to_string(v + 1) + " on output " + std::to_string(items[v]));
}

// The choke group: the first channel's hit on the half bar cuts the tone that rings from the
// bar's start in its group, and no other; in None it cuts nothing.
void JudgeChokeGroup(const PopUp& popUp, const Ears& ears, long lBar, const std::vector<int>& items)
{
    ExpectTone(ears, 0, lBar, 0.52, 0.68, popUp.voices[0].dHz, true, "the hit in group " + std::to_string(items[0]));
    for (size_t v = 1; v < popUp.voices.size(); ++v)
    {
        const std::string strRinger = "the tone of group " + std::to_string(items[v]);
        ExpectTone(ears, 0, lBar, 0.1, 0.45, popUp.voices[v].dHz, true, strRinger + " before the hit");
        ExpectTone(ears, 0, lBar, 0.6, 0.9, popUp.voices[v].dHz, items[0] == 0 || items[v] != items[0],
                   strRinger + " after the hit in group " + std::to_string(items[0]));
    }
}

// The bit depth: the quantisation noise beside the steady tone (hard left) is that of the
// item's bits, 32 keeping every one.
void JudgeBitDepth(const PopUp&, const Ears& ears, long lBar, const std::vector<int>& items)
{
    constexpr int kItemBits[] = {32, 12, 8, 4};
    const int iBits = kItemBits[items[0]];
    const Stereo hit = ears.Heard(0, lBar + ears.FramesOf(0.01), lBar + ears.FramesOf(0.01) + long(kSpectrumFrames));
    const double dNoise = NoiseBesideTheTone(hit.left);
    const double dExpected = 2.0 / std::pow(2.0, iBits) / std::sqrt(12.0);
    if (iBits == 32)
    {
        EXPECT_LT(dNoise, 0.4 * 2.0 / std::pow(2.0, 12) / std::sqrt(12.0)) << "a hit at full resolution is noisy";
        return;
    }
    EXPECT_GT(dNoise, 0.6 * dExpected) << "heard rounder than " << iBits << " bits";
    EXPECT_LT(dNoise, 1.5 * dExpected) << "heard rougher than " << iBits << " bits";
}

// The sample menu: the channel plays the file chosen, and none of the others.
void JudgeSample(const PopUp& popUp, const Ears& ears, long lBar, const std::vector<int>& items)
{
    for (size_t f = 0; f < popUp.menuHz.size(); ++f)
        ExpectTone(ears, 0, lBar, 0.02, 0.2, popUp.menuHz[f], int(f) == items[0],
                   "the menu's file " + std::to_string(f + 1) + " with file " + std::to_string(items[0] + 1) +
                       " chosen");
}

std::vector<PopUp> PopUps()
{
    // Output: eight channels on the first step, each on another output than the one it is
    // then given, Aux 7 first and Main next.
    PopUp output{.pszName = "Output",
                 .pszRect = "InfoPanelOutputComboBoxRect",
                 .pszField = "bus",
                 .iItems = 8,
                 .fnJudge = JudgeOutputs};
    const double outputHz[] = {290, 410, 530, 670, 830, 1010, 1210, 1430};
    for (int i = 0; i < 8; ++i)
        output.voices.push_back({outputHz[i], 0.25, 0, (i + 1) % 8});
    for (const int i : {7, 0, 1, 2, 3, 4, 5, 6})
        output.plan.push_back({i, i});

    // Choke group: the first channel, on the half bar, chosen from None to 10; the next ten
    // ring from the bar's start, one in each group.
    PopUp choke{.pszName = "ChokeGroup",
                .pszRect = "InfoPanelChokeGroupComboBoxRect",
                .pszField = "choke",
                .iItems = 11,
                .voices = {{2600, 0.2, 32, 10}},
                .fnJudge = JudgeChokeGroup,
                .dLevelDb = -23.0};
    for (int iGroup = 1; iGroup <= 10; ++iGroup)
        choke.voices.push_back({300.0 + 170.0 * iGroup, 0.95, 0, iGroup});
    for (int iGroup = 0; iGroup <= 10; ++iGroup)
        choke.plan.push_back({0, iGroup});

    // MIDI note: one channel, from 60 to the first note and its neighbour, to the one before the
    // last, to notes between, and to the last; the list is taller than the screen.
    PopUp note{.pszName = "MidiNoteUnderOpenbox",
               .pszRect = "InfoPanelMIDINoteComboBoxRect",
               .pszField = "note",
               .iItems = 128,
               .voices = {{700, 0.2, -1, 60}},
               .dLevelDb = -12.0,
               .bUnderOpenbox = true};
    for (const int iNote : {0, 1, 126, 80, 40, 127})
        note.plan.push_back({0, iNote});

    // Bit depth: a steady tone, hard left at full volume, from 4 bits through every item back
    // to 4.
    PopUp bits{.pszName = "BitDepth",
               .pszRect = "InfoPanelBitDepthComboBoxRect",
               .pszField = "bits",
               .iItems = 4,
               .voices = {{1000, 0.6, 0, 3}},
               .fnJudge = JudgeBitDepth,
               .dLevelDb = -6.0,
               .bHardLeft = true};
    for (int iItem = 0; iItem < 4; ++iItem)
        bits.plan.push_back({0, iItem});

    // The sample menu: five files of tones of their own beside the channel's, from the last
    // through every one.
    PopUp sample{.pszName = "SampleMenuUnderOpenbox",
                 .pszField = "path",
                 .iItems = 5,
                 .voices = {{2300, 0.25, 0, 4}},
                 .fnJudge = JudgeSample,
                 .menuHz = {350, 620, 980, 1500, 2300},
                 .bUnderOpenbox = true};
    for (int iItem = 0; iItem < 5; ++iItem)
        sample.plan.push_back({0, iItem});

    return {output, choke, note, bits, sample};
}

class PopUpItems : public KitEditTest, public ::testing::WithParamInterface<PopUp>
{
protected:
    void TearDown() override
    {
        if (m_host && m_host->IsRunning())
        {
            m_host->Signal(SIGTERM);
            m_host->Wait();
        }
    }

    static std::vector<int> Loaded(const PopUp& popUp)
    {
        std::vector<int> items;
        for (const Voice& voice : popUp.voices)
            items.push_back(voice.iLoaded);
        return items;
    }
    fs::path MenuFile(size_t f) const { return Root() / "menu" / ("m" + std::to_string(f + 1) + ".wav"); }

    // The start-up kit at 240 beats a minute: a channel per voice, its tone at full volume on its
    // step, the pop-up's item it holds. False when sox or python3 could not.
    bool InstallKit(const PopUp& popUp) const
    {
        InstallFactoryKit();
        fs::create_directories(Root() / "menu");
        for (size_t f = 0; f < popUp.menuHz.size(); ++f)
            if (!MakeSample(MenuFile(f), popUp.menuHz[f], popUp.voices[0].dSeconds, popUp.dLevelDb))
                return false;
        std::ostringstream script;
        script << "kit = new_kit()\nkit['tempo'] = " << kTempo << "\nchannels = []\n";
        for (size_t v = 0; v < popUp.voices.size(); ++v)
        {
            const Voice& voice = popUp.voices[v];
            fs::path sample = Root() / "samples" / ("v" + std::to_string(v + 1) + ".wav");
            if (popUp.menuHz.empty())
            {
                fs::create_directories(sample.parent_path());
                if (!MakeSample(sample, voice.dHz, voice.dSeconds, popUp.dLevelDb))
                    return false;
            }
            else
                sample = MenuFile(size_t(voice.iLoaded));
            script << "c = new_channel('" << sample.string() << "', " << 36 + v << ")\nc['volume'] = 1.0\n";
            if (popUp.bHardLeft)
                script << "c['pan'] = -1.0\n";
            if (voice.iStep >= 0)
                script << "c['steps'][" << voice.iStep << "] |= 1 << 8\n";
            if (popUp.pszRect)
                script << "c['" << popUp.pszField << "'] = " << voice.iLoaded << "\n";
            script << "channels.append(c)\n";
        }
        return RewriteKitFile(KitFile(), script.str());
    }

    // The item each channel of a kit stream holds, as python3 reads the kit file or, from the
    // state a host saved, the kit stream in it; for the sample menu the file's place in the menu.
    std::vector<int> ItemsIn(const PopUp& popUp, const fs::path& file, bool bHostState) const
    {
        std::string strScript = "kit, channels = read_kit()\nfor c in channels:\n";
        strScript += popUp.pszRect ? std::string("    print(c['") + popUp.pszField + "'])\n"
                                   : "    print(raw(c['path']).rsplit(b'/', 1)[-1].decode())\n";
        const std::string strOut =
            bHostState ? RunStateKitScript(file, popUp.voices.size(), strScript) : RunKitScript(file, strScript);
        std::vector<int> items;
        std::istringstream lines(strOut);
        for (std::string strLine; std::getline(lines, strLine);)
        {
            if (popUp.pszRect)
                items.push_back(std::stoi(strLine));
            else
            {
                int iFile = -1;
                for (size_t f = 0; f < popUp.menuHz.size(); ++f)
                    if (strLine == MenuFile(f).filename().string())
                        iFile = int(f);
                items.push_back(iFile);
            }
        }
        return items;
    }

    // ---- The editor, in the standalone program or in the host's window

    void ClickIn(EditorPoint pt) const { m_screen.Click(m_area.x + pt.x, m_area.y + pt.y); }

    // Opens the info panel with the master view's Info button; false when none came.
    bool OpenInfoPanel()
    {
        m_panel = m_screen.WaitForWindowAfter([&] { ClickIn(MasterControl("MasterInfoButtonRect")); }, 10000ms);
        return m_panel && WaitForPainted(m_panel);
    }

    // Chooses the item for the strip's channel with the mouse, which had the item iWas: from the
    // info panel's pop-up (the strip selected first), or from the strip's sample menu (a click on
    // its name). True once the list is gone.
    bool Choose(const PopUp& popUp, const Choice& choice, int iWas)
    {
        if (!popUp.pszRect)
        {
            const MenuDriver menus(m_screen);
            const EditorPoint name = StripControl(choice.iStrip, "ChannelSampleNameRect");
            const ::Window menu = menus.OpenAt(m_area.x + name.x, m_area.y + name.y);
            if (!menu)
                return false;
            const ScreenRect place = m_screen.Rect(menu);
            m_screen.MoveTo(place.x + 30, place.y + MenuItemCentre(choice.iItem));
            m_screen.Click(place.x + 40, place.y + MenuItemCentre(choice.iItem));
            return m_screen.WaitUntilGone(menu);
        }
        if (choice.iStrip != m_iSelected)
        {
            ClickIn(StripBody(choice.iStrip));
            m_iSelected = choice.iStrip;
        }
        return ChooseInfoPanelListItem(m_screen, m_panel, popUp.pszRect, iWas, choice.iItem, popUp.iItems);
    }

    // ---- Hearing

    // Starts the pattern with the action and takes the first sound as the first bar's start;
    // false when nothing was heard.
    bool StartBars(const Ears& ears, const std::function<long()>& fnStart)
    {
        const long lFrom = fnStart();
        return WaitFor(
            [&] {
                const std::vector<float> heard = ears.Magnitudes(lFrom, ears.Frames());
                const size_t uFirst = FirstOnset(heard);
                m_lOrigin = lFrom + long(uFirst);
                return uFirst < heard.size();
            },
            10000ms);
    }
    // The first bar that starts a third of a second or more after what has been heard so far.
    long NextBar(const Ears& ears) const
    {
        const long lBar = ears.Rate() * 240 / long(kTempo);
        const long lAfter = ears.Frames() + ears.Rate() / 3 - m_lOrigin;
        return m_lOrigin + (lAfter + lBar - 1) / lBar * lBar;
    }

    // Hears the channels with the items they have now: the next bar of the pattern, or the notes
    // struck: the channel's note plays it, the note it had before plays nothing.
    void Hear(const PopUp& popUp, const Ears& ears, const std::vector<int>& items, MidiKeyboard& keys, int iOldNote)
    {
        if (popUp.fnJudge)
        {
            const long lBar = NextBar(ears);
            ASSERT_TRUE(ears.WaitForFramesAfter(lBar, ears.Rate())) << "the sound stopped";
            popUp.fnJudge(popUp, ears, lBar, items);
            return;
        }
        ASSERT_TRUE(ears.WaitForQuiet()) << "the sound never fell quiet";
        long lFrom = ears.Frames();
        ASSERT_TRUE(keys.Strike(iOldNote));
        ASSERT_TRUE(ears.WaitForFramesAfter(lFrom, ears.FramesOf(0.6)));
        const std::vector<float> old = ears.Magnitudes(lFrom, lFrom + ears.FramesOf(0.6));
        EXPECT_LT(*std::max_element(old.begin(), old.end()), kOff) << "note " << iOldNote << " still plays";

        // The hit may come with the first frame heard after the note: its onset is looked for
        // from a little before, in the quiet, where it is seen to rise.
        lFrom = ears.Frames() - ears.FramesOf(0.02);
        ASSERT_TRUE(keys.Strike(items[0]));
        ASSERT_TRUE(ears.WaitForFramesAfter(lFrom, ears.FramesOf(1.0)));
        const std::vector<long> onsets = FindOnsets(ears.Magnitudes(lFrom, lFrom + ears.FramesOf(1.0)), ears.Rate());
        if (onsets.empty())
        {
            ADD_FAILURE() << "note " << items[0] << " plays nothing";
            return;
        }
        ExpectTone(ears, 0, lFrom + onsets[0], 0.01, 0.15, popUp.voices[0].dHz, true,
                   "note " + std::to_string(items[0]));
    }

    // Chooses the plan's items in turn, each heard after it is chosen; items holds each
    // channel's.
    void ChooseEach(const PopUp& popUp, const Ears& ears, std::vector<int>& items, MidiKeyboard& keys)
    {
        for (const Choice& choice : popUp.plan)
        {
            SCOPED_TRACE("item " + std::to_string(choice.iItem) + " for channel " + std::to_string(choice.iStrip + 1));
            const int iWas = items[size_t(choice.iStrip)];
            ASSERT_TRUE(Choose(popUp, choice, iWas)) << "the list did not take the choice";
            items[size_t(choice.iStrip)] = choice.iItem;
            Hear(popUp, ears, items, keys, iWas);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    // Starts the foreign host with the core's editor in its window, recording, its notes from
    // the keyboard, the state it keeps at its end in the file (and the state it hands the
    // new instance, when one is given); false when the editor never came.
    bool StartHost(const HostRecordings& recordings, const MidiKeyboard& keys, const fs::path& state,
                   const fs::path& restore = {})
    {
        Environment environment = RunEnvironment(10 + m_iHostRuns);
        const Environment record = recordings.HostEnvironment();
        environment.insert(environment.end(), record.begin(), record.end());
        environment.push_back({"FOREIGN_HOST_TEMPO", std::to_string(kTempo)});
        environment.push_back({"FOREIGN_HOST_MIDI", keys.Fifo().string()});
        environment.push_back({"FOREIGN_HOST_RESTORE", restore.string()});
        m_host.emplace(TAMBORO_FOREIGN_HOST, ForeignHostArguments(state), environment,
                       Root() / ("host" + std::to_string(++m_iHostRuns)));
        const std::optional<ScreenRect> editor = WaitForForeignHostEditor(m_screen, *m_host);
        if (editor)
            m_area = *editor;
        m_iSelected = -1;
        return editor.has_value();
    }
    // Ends the host, which writes its state; false when it did not end well.
    bool EndHost()
    {
        m_host->Signal(SIGTERM);
        const int iStatus = m_host->Wait();
        EXPECT_EQ(iStatus, 0) << m_host->Err();
        return iStatus == 0;
    }

    // Starts what plays: the pattern from its first bar (Play, or the host's transport), which
    // must first sound as the kit holds it; for the MIDI note, the keyboard's input.
    void StartHearing(const PopUp& popUp, const Ears& ears, MidiKeyboard& keys, const std::function<long()>& fnPlay,
                      const std::vector<int>& items)
    {
        if (!popUp.fnJudge)
        {
            ASSERT_TRUE(keys.WaitForInput()) << "the keyboard's notes are never read";
            return;
        }
        ASSERT_TRUE(StartBars(ears, fnPlay)) << "the pattern plays nothing";
        SCOPED_TRACE("the kit as it opened");
        const long lBar = NextBar(ears);
        ASSERT_TRUE(ears.WaitForFramesAfter(lBar, ears.Rate()));
        popUp.fnJudge(popUp, ears, lBar, items);
    }

    ScreenRect m_area; // the editor's, standalone or in the host's window
    ::Window m_panel = 0;
    int m_iSelected = -1; // the strip last selected
    long m_lOrigin = 0;   // the first frame of the first bar
    std::optional<Program> m_host;
    int m_iHostRuns = 0;
};

TEST_P(PopUpItems, EachItemChosenWithTheMouseIsHeardWhereItActsSavedAndKeptInAHostsState)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    const PopUp& popUp = GetParam();
    const std::string strName = std::string("pop-up-items-") + popUp.pszName;
    std::unique_ptr<TestSupport::WindowManager> pManager;
    if (popUp.bUnderOpenbox)
    {
        pManager = std::make_unique<TestSupport::WindowManager>(m_screen.Name());
        E2E_REQUIRE(pManager->IsRunning(), "CI needs a window manager (openbox)", "no window manager (openbox)");
    }

    // The standalone program: every choice heard on the card; Save writes the last ones.
    std::vector<int> items = Loaded(popUp);
    {
        SCOPED_TRACE("the standalone program");
        ASSERT_TRUE(InstallKit(popUp));
        SoundCard card(Root() / "card");
        MidiKeyboard keys(Root() / "keys");
        Environment environment = card.ProgramEnvironment();
        const Environment keyboard = keys.ProgramEnvironment();
        environment.insert(environment.end(), keyboard.begin(), keyboard.end());
        Program& program = Launch({}, environment);
        ASSERT_TRUE(WaitForReadyEditor(program));
        m_area = Editor();
        const Ears ears(card);
        StartHearing(
            popUp, ears, keys,
            [&] {
                const long lFrom = card.Frames();
                ClickIn(MasterControl("MasterPlayButtonRect"));
                return lFrom;
            },
            items);
        if (HasFatalFailure())
            return;
        if (popUp.pszRect)
        {
            ASSERT_TRUE(OpenInfoPanel()) << program.Err();
        }
        ChooseEach(popUp, ears, items, keys);
        if (HasFatalFailure())
            return;
        GrabEditor(strName + "-standalone");
        const auto written = fs::last_write_time(KitFile());
        ASSERT_TRUE(ChooseCommand("Save", 0));
        ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != written; }, 10000ms))
            << "Save did not write the kit";
        EXPECT_EQ(ItemsIn(popUp, KitFile(), false), items) << "Save did not write the items chosen";
        CloseWindow(EditorWindow());
        EXPECT_EQ(program.Wait(), 0) << program.Err();
    }

    // The core in the foreign host: every choice heard where it says among the host's pairs;
    // the state the host keeps holds the last ones.
    items = Loaded(popUp);
    const fs::path kept = Root() / "kept-state.bin";
    {
        SCOPED_TRACE("the core in the foreign host");
        ASSERT_TRUE(InstallKit(popUp));
        const HostRecordings recordings(Root() / "recordings", 7);
        MidiKeyboard keys(Root() / "host-keys");
        ASSERT_TRUE(StartHost(recordings, keys, Root() / "state.bin"));
        const Ears ears(recordings);
        StartHearing(
            popUp, ears, keys, [&] { return SetForeignHostTransport(*m_host, true); }, items);
        if (HasFatalFailure())
            return;
        if (popUp.pszRect)
        {
            ASSERT_TRUE(OpenInfoPanel()) << m_host->Err();
        }
        ChooseEach(popUp, ears, items, keys);
        if (HasFatalFailure())
            return;
        m_screen.Grab(m_area).Save(strName + "-host");
        ASSERT_TRUE(EndHost());
        fs::copy_file(Root() / "state.bin", kept);
        EXPECT_EQ(ItemsIn(popUp, kept, true), items) << "the host's state does not hold the items chosen";
    }

    // A new instance handed that state: every channel heard with the item last chosen.
    {
        SCOPED_TRACE("the core restored from the host's state");
        const HostRecordings recordings(Root() / "restored", 7);
        MidiKeyboard keys(Root() / "restored-keys");
        ASSERT_TRUE(StartHost(recordings, keys, Root() / "state-again.bin", kept));
        const Ears ears(recordings);
        m_screen.Grab(m_area).Save(strName + "-restored");
        if (popUp.fnJudge)
        {
            ASSERT_TRUE(StartBars(ears, [&] { return SetForeignHostTransport(*m_host, true); }))
                << "the pattern plays nothing";
            Hear(popUp, ears, items, keys, 0);
        }
        else
        {
            ASSERT_TRUE(keys.WaitForInput()) << "the keyboard's notes are never read";
            Hear(popUp, ears, items, keys, popUp.plan[popUp.plan.size() - 2].iItem);
        }
        EndHost();
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, PopUpItems, ::testing::ValuesIn(PopUps()),
                         [](const ::testing::TestParamInfo<PopUp>& popUpInfo) {
                             return std::string(popUpInfo.param.pszName);
                         });
} // namespace
