// The core inside a music host that is not ours (tests/e2e/peer/ForeignHost.c), judged by what
// the host records of every block the core renders. With Slave to Host switched on in the
// master view, the host's transport starts and stops the pattern, which plays at the host's
// tempo, and the tempo display shows that tempo; switched off, the host's transport does
// nothing. A channel routed to an auxiliary output is heard in that output pair of the host,
// not in the main pair, while the other channels stay in the main pair; a host that hands the
// core another count of pairs than seven gets nothing written into them.

#include "CardDriver.h"
#include "ForeignHostDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"
#include "ProgramDriver.h"

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

// The host's rate and the auxiliary pairs the core takes.
constexpr long kHostRate = 44100;
constexpr int kAuxPairs = 7;

class HostSync : public ProgramTest
{
protected:
    // The start-up kit: the factory kit at 120 beats a minute with only the channels given
    // heard, each on its output (0 the main pair, N auxiliary pair N).
    bool MakeStartupKit(const std::vector<std::pair<int, int>>& heard) const
    {
        InstallFactoryKit();
        std::vector<int> channels;
        for (const auto& [iChannel, iBus] : heard)
            channels.push_back(iChannel);
        std::vector<KitFieldEdit> edits = MuteFactoryChannelsBut(channels);
        for (const auto& [iChannel, iBus] : heard)
            edits.push_back({iChannel, "bus", double(iBus)});
        return PatchKitFile(KitFile(), 120.0, edits);
    }

    // Starts the foreign host at the tempo with the auxiliary pairs, recording what the core
    // renders (and handing the new instance the state of the file, when one is given); waits
    // for the core's editor in its window and for its first paint.
    bool StartHost(double dTempo, int iAuxPairs = kAuxPairs, const fs::path& restore = {})
    {
        m_iAuxPairs = iAuxPairs;
        fs::create_directories(Recordings());
        Environment environment = RunEnvironment(1);
        environment.push_back({"FOREIGN_HOST_TEMPO", std::to_string(dTempo)});
        environment.push_back({"FOREIGN_HOST_AUX_BUSES", std::to_string(iAuxPairs)});
        environment.push_back({"FOREIGN_HOST_RECORD", Recordings().string()});
        environment.push_back({"FOREIGN_HOST_RESTORE", restore.string()});
        m_host.emplace(TAMBORO_FOREIGN_HOST, ForeignHostArguments(Root() / "state.bin"), environment,
                       Root() / "foreign");
        const ::Window parent = WaitForForeignHostWindow(*m_host);
        if (!parent)
        {
            ADD_FAILURE() << "the foreign host did not start\n" << m_host->Err();
            return false;
        }
        // The core's editor: the child of the host's window of the editor's size.
        const bool bEditor = WaitFor(
            [&] {
                const std::optional<ScreenRect> editor =
                    m_screen.ChildOfSize(parent, DefaultSkin::kEditorWidth, DefaultSkin::kEditorHeight);
                if (editor)
                    m_editorRect = *editor;
                return editor.has_value();
            },
            10000ms);
        if (!bEditor)
        {
            ADD_FAILURE() << "the core made no editor window in the host's window";
            return false;
        }
        return WaitForPainted(m_editorRect);
    }
    void TearDown() override
    {
        if (m_host && m_host->IsRunning())
        {
            m_host->Signal(SIGTERM);
            EXPECT_EQ(m_host->Wait(), 0) << m_host->Err();
        }
    }

    fs::path Recordings() const { return Root() / "recordings"; }
    fs::path Recording(int iPair) const
    {
        return Recordings() /
               (iPair == 0 ? std::string("main.f32") : std::string("aux").append(std::to_string(iPair)).append(".f32"));
    }
    // The frames the host has recorded of the pair.
    long RecordedFrames(int iPair) const
    {
        std::error_code error;
        const uintmax_t uBytes = fs::file_size(Recording(iPair), error);
        return error ? 0 : long(uBytes / 8);
    }
    // Waits until the host has recorded lFrames of every pair from lFrom on.
    bool WaitForRecorded(long lFrom, long lFrames) const
    {
        return WaitFor(
            [&] {
                for (int iPair = 0; iPair <= m_iAuxPairs; ++iPair)
                    if (RecordedFrames(iPair) < lFrom + lFrames)
                        return false;
                return true;
            },
            60000ms);
    }
    // The larger of the two sides' magnitudes at every frame of the pair from lFrom to lTo.
    std::vector<float> Magnitudes(int iPair, long lFrom, long lTo) const
    {
        std::ifstream file(Recording(iPair), std::ios::binary);
        file.seekg(std::streamoff(lFrom) * 8);
        std::vector<float> frames(size_t(2 * std::max(0L, lTo - lFrom)));
        file.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * sizeof(float)));
        frames.resize(size_t(file.gcount()) / sizeof(float));
        std::vector<float> magnitudes;
        for (size_t i = 0; i + 1 < frames.size(); i += 2)
            magnitudes.push_back(std::max(std::fabs(frames[i]), std::fabs(frames[i + 1])));
        return magnitudes;
    }
    std::vector<long> Onsets(int iPair, long lFrom, long lTo) const
    {
        std::vector<long> onsets = FindOnsets(Magnitudes(iPair, lFrom, lTo), kHostRate);
        for (long& lOnset : onsets)
            lOnset += lFrom;
        return onsets;
    }

    // Starts or stops the host's transport (SetForeignHostTransport).
    long SetHostTransport(bool bPlay) { return SetForeignHostTransport(*m_host, bPlay); }

    void ClickIn(EditorPoint pt) const { m_screen.Click(m_editorRect.x + pt.x, m_editorRect.y + pt.y); }
    Shot GrabIn(const std::string& strSaveAs = std::string()) const
    {
        Shot shot = m_screen.Grab(m_editorRect);
        if (!strSaveAs.empty())
            shot.Save(strSaveAs);
        return shot;
    }

    // The tempo display's five digit cells as the screen shows them now.
    std::vector<std::vector<uint32_t>> TempoDigits() const { return TempoDigitsIn(GrabIn()); }
    // Whether the display shows the digits (each a picture learned from 120.00).
    bool ShowsDigits(const std::vector<int>& digits) const
    {
        const std::vector<std::vector<uint32_t>> now = TempoDigits();
        for (size_t i = 0; i < now.size(); ++i)
            if (!Shot::SameCut(now[i], m_digitPictures[size_t(digits[i])]))
                return false;
        return true;
    }

    std::optional<Program> m_host;
    int m_iAuxPairs = 0;
    ScreenRect m_editorRect;
    std::vector<uint32_t> m_digitPictures[3];
};

// Whether any onset of a lies within 20 milliseconds of one of b.
bool AnyNear(const std::vector<long>& a, const std::vector<long>& b)
{
    for (long lA : a)
        for (long lB : b)
            if (std::abs(lA - lB) < kHostRate / 50)
                return true;
    return false;
}
} // namespace

TEST_F(HostSync, SlaveToHostTakesTheHostsTransportAndTempo)
{
    E2E_REQUIRE_SCREEN();
    // The closed hat alone, an eighth note at a time, in a kit of 120 beats a minute; the host
    // runs at 100.
    ASSERT_TRUE(MakeStartupKit({{kClosedHat, 0}}));
    ASSERT_TRUE(StartHost(100.0));
    const DefaultSkin::RectEntry button = SkinRect("MasterSlaveToHostButtonRect");
    const EditorPoint slave = MasterControl("MasterSlaveToHostButtonRect");
    // Whether the Slave to Host button shows otherwise than in the shot.
    const auto buttonChanged = [&](const Shot& was) {
        const Shot now = GrabIn();
        int iChanged = 0;
        for (int y = 0; y < button.height; ++y)
            for (int x = 0; x < button.width; ++x)
            {
                const int xx = slave.x - button.width / 2 + x, yy = slave.y - button.height / 2 + y;
                iChanged += Shot::Distance(now.At(xx, yy), was.At(xx, yy)) > 40;
            }
        return iChanged > 20;
    };

    // A new instance follows the host: the display shows the host's 100.00 (the pictures of 1
    // and 0), not the kit's 120.00.
    std::vector<std::vector<uint32_t>> start;
    EXPECT_TRUE(WaitFor(
        [&] {
            start = TempoDigits();
            return !Shot::SameCut(start[0], start[1]) && Shot::SameCut(start[1], start[2]) &&
                   Shot::SameCut(start[2], start[3]) && Shot::SameCut(start[3], start[4]);
        },
        10000ms))
        << "the display does not show the host's 100.00";
    GrabIn("host-sync-start");
    m_digitPictures[0] = start[1];
    m_digitPictures[1] = start[0];

    // Slave to Host switched off, as a musician would: the kit's own 120.00 comes back (the
    // picture of 2 from it), and the host's play button does nothing: two seconds of silence.
    const Shot on = GrabIn();
    ClickIn(slave);
    ASSERT_TRUE(WaitFor([&] { return buttonChanged(on); })) << "the Slave to Host button did not change";
    ASSERT_TRUE(WaitFor([&] { return !Shot::SameCut(TempoDigits()[1], m_digitPictures[0]); }, 10000ms))
        << "the display kept the host's tempo";
    m_digitPictures[2] = TempoDigits()[1];
    EXPECT_TRUE(ShowsDigits({1, 2, 0, 0, 0})) << "the kit's 120.00 did not come back";
    GrabIn("host-sync-off");
    const long lIgnored = SetHostTransport(true);
    ASSERT_GE(lIgnored, 0);
    ASSERT_TRUE(WaitForRecorded(lIgnored, 2 * kHostRate));
    const std::vector<long> ignored = Onsets(0, lIgnored, lIgnored + 2 * kHostRate);
    EXPECT_TRUE(ignored.empty()) << ignored.size() << " hits while the drum does not follow the host";
    ASSERT_GE(SetHostTransport(false), 0);
    EXPECT_TRUE(ShowsDigits({1, 2, 0, 0, 0})) << "the display took the host's tempo without Slave to Host";

    // Switched on again: the display shows the host's tempo.
    const Shot off = GrabIn();
    ClickIn(slave);
    ASSERT_TRUE(WaitFor([&] { return buttonChanged(off); })) << "the Slave to Host button did not change";
    EXPECT_TRUE(WaitFor(
        [&] {
            return ShowsDigits({1, 0, 0, 0, 0});
        },
        10000ms))
        << "the tempo display does not show the host's 100.00";
    GrabIn("host-sync-slaved");

    // The host plays: the hat's eighth notes come at the host's tempo.
    const long lPlay = SetHostTransport(true);
    ASSERT_GE(lPlay, 0);
    ASSERT_TRUE(WaitForRecorded(lPlay, 3 * kHostRate));
    const std::vector<long> played = Onsets(0, lPlay, lPlay + 3 * kHostRate);
    ASSERT_GE(played.size(), 6u) << "the host's play button did not start the drum";
    const double dTempo = TempoOfGrid(played, kHostRate, 0.5);
    std::printf("[ heard    ] %zu hits at %.2f beats a minute\n", played.size(), dTempo);
    EXPECT_NEAR(dTempo, 100.0, 1.0) << "the pattern does not play at the host's tempo";

    // The host stops: so does the drum (a hit's tail may ring into the block that stops it).
    const long lStop = SetHostTransport(false);
    ASSERT_GE(lStop, 0);
    ASSERT_TRUE(WaitForRecorded(lStop, 2 * kHostRate));
    const std::vector<long> after = Onsets(0, lStop + kHostRate / 20, lStop + 2 * kHostRate);
    EXPECT_TRUE(after.empty()) << after.size() << " hits after the host stopped";
    EXPECT_TRUE(ShowsDigits({1, 0, 0, 0, 0}));
    GrabIn("host-sync-stopped");

    // The drum stopped, not merely held at the host's standing position: with Slave to Host
    // switched off it stays silent at its own tempo.
    const Shot slaved = GrabIn();
    ClickIn(slave);
    ASSERT_TRUE(WaitFor([&] { return buttonChanged(slaved); })) << "the Slave to Host button did not change";
    ASSERT_TRUE(WaitFor([&] { return ShowsDigits({1, 2, 0, 0, 0}); }, 10000ms)) << "the kit's 120.00 did not come back";
    const long lLeft = RecordedFrames(0);
    ASSERT_TRUE(WaitForRecorded(lLeft, 2 * kHostRate));
    const std::vector<long> left = Onsets(0, lLeft, lLeft + 2 * kHostRate);
    EXPECT_TRUE(left.empty()) << left.size() << " hits after the host stopped and Slave to Host was switched off";
}

// A host's auxiliary stereo pairs, the auxiliary output the rim is on, and the pair it is heard
// in: the core takes the pairs only when the host hands it seven, the last of them too; from
// any other count it writes none.
struct AuxCase
{
    const char* pszName;
    int iHostPairs;
    int iRimOutput;
    int iRimPair; // 0: no pair is written
};
constexpr AuxCase kAuxCases[] = {{"SevenPairs", 7, 3, 3}, {"SevenPairsTheLast", 7, 7, 7}, {"EightPairs", 8, 3, 0}};
void PrintTo(const AuxCase& aux, std::ostream* pOut)
{
    *pOut << aux.pszName;
}

class HostSyncOutputs : public HostSync, public ::testing::WithParamInterface<AuxCase>
{
};

TEST_P(HostSyncOutputs, AChannelOnAnAuxiliaryOutputIsHeardInThatPairOnly)
{
    E2E_REQUIRE_SCREEN();
    const AuxCase& aux = GetParam();
    // The kick on the main pair, the rim on an auxiliary output; their steps never meet.
    ASSERT_TRUE(MakeStartupKit({{kKick, 0}, {kRim, aux.iRimOutput}}));
    ASSERT_TRUE(StartHost(120.0, aux.iHostPairs));

    // The host plays four seconds, two bars (a new instance follows the host).
    const long lFrom = SetHostTransport(true);
    ASSERT_GE(lFrom, 0);
    ASSERT_TRUE(WaitForRecorded(lFrom, 4 * kHostRate));
    GrabIn(std::string("host-sync-outputs-").append(aux.pszName));
    const long lTo = lFrom + 4 * kHostRate;

    const std::vector<long> main = Onsets(0, lFrom, lTo);
    std::printf("[ heard    ] main pair %zu hits\n", main.size());
    EXPECT_GE(main.size(), 4u) << "the kick is not in the main pair";
    for (int iPair = 1; iPair <= aux.iHostPairs; ++iPair)
    {
        if (iPair == aux.iRimPair)
        {
            const std::vector<long> rim = Onsets(iPair, lFrom, lTo);
            std::printf("[ heard    ] auxiliary pair %d %zu hits\n", iPair, rim.size());
            EXPECT_GE(rim.size(), 3u) << "the rim is not in auxiliary pair " << iPair;
            EXPECT_FALSE(AnyNear(main, rim)) << "the main pair and auxiliary pair " << iPair << " share hits";
            continue;
        }
        float fPeak = 0.0f;
        for (float fMagnitude : Magnitudes(iPair, lFrom, lTo))
            fPeak = std::max(fPeak, fMagnitude);
        EXPECT_LT(fPeak, 0.001f) << "auxiliary pair " << iPair << " is not silent";
    }
}

INSTANTIATE_TEST_SUITE_P(Buses, HostSyncOutputs, ::testing::ValuesIn(kAuxCases),
                         [](const ::testing::TestParamInfo<AuxCase>& aCase) { return aCase.param.pszName; });

namespace
{
// The output of every channel of the kit that the core's state holds (the state carries the
// kit stream, found by its version and channel count), as python3 reads it; empty when none.
std::vector<int> OutputsInState(const fs::path& state)
{
    const std::string strOut = RunStateKitScript(state, size_t(kChannels), R"(
kit, channels = read_kit()
print(' '.join(str(c['bus']) for c in channels))
)");
    std::vector<int> outputs;
    std::istringstream words(strOut);
    for (int iBus = 0; words >> iBus;)
        outputs.push_back(iBus);
    return outputs;
}
} // namespace

// The output chosen with the mouse in the info panel of the core inside the host: the rim,
// moved while the host plays from the main output to auxiliary output 3, is heard in that pair
// from then on and no longer in the main pair, where the cowbell stays. The state the host
// keeps when it ends holds the choice, and a new instance handed that state plays the rim in
// auxiliary pair 3 again, until Main is chosen there: then it is back in the main pair.
TEST_F(HostSync, AnOutputChosenInTheInfoPanelIsHeardInItsPairAndKeptByTheHostsState)
{
    E2E_REQUIRE_SCREEN();
    constexpr int kChosenPair = 3;
    // Four seconds (two bars) of the pairs from lFrom: the cowbell's two hits in the main pair,
    // the rim's four in the chosen pair (none of them at a hit of the main pair), every other
    // pair silent. The rim's hits never ring into the cowbell's, nor the cowbell's into the rim's.
    const auto expectRimIn = [&](long lFrom, const std::string& strWhen) {
        SCOPED_TRACE(strWhen);
        ASSERT_TRUE(WaitForRecorded(lFrom, 4 * kHostRate));
        const long lTo = lFrom + 4 * kHostRate;
        const std::vector<long> main = Onsets(0, lFrom, lTo), rim = Onsets(kChosenPair, lFrom, lTo);
        std::printf("[ heard    ] %s: main pair %zu hits, auxiliary pair %d %zu hits\n", strWhen.c_str(), main.size(),
                    kChosenPair, rim.size());
        std::fflush(stdout); // before a later fork copies the buffer
        EXPECT_GE(main.size(), 2u) << "the cowbell is not in the main pair";
        EXPECT_GE(rim.size(), 3u) << "the rim is not in auxiliary pair " << kChosenPair;
        EXPECT_FALSE(AnyNear(main, rim)) << "the rim is heard in the main pair too";
        for (int iPair = 1; iPair <= kAuxPairs; ++iPair)
            if (iPair != kChosenPair)
            {
                float fPeak = 0.0f;
                for (float fMagnitude : Magnitudes(iPair, lFrom, lTo))
                    fPeak = std::max(fPeak, fMagnitude);
                EXPECT_LT(fPeak, 0.001f) << "auxiliary pair " << iPair << " is not silent";
            }
    };

    // The cowbell and the rim, both on the main output; the host plays.
    ASSERT_TRUE(MakeStartupKit({{kCowbell, 0}, {kRim, 0}}));
    ASSERT_TRUE(StartHost(120.0));
    const long lFrom = SetHostTransport(true);
    ASSERT_GE(lFrom, 0);
    ASSERT_TRUE(WaitForRecorded(lFrom, 4 * kHostRate));
    const std::vector<long> both = Onsets(0, lFrom, lFrom + 4 * kHostRate);
    EXPECT_GE(both.size(), 6u) << "the cowbell and the rim are not both in the main pair";
    EXPECT_TRUE(Onsets(kChosenPair, lFrom, lFrom + 4 * kHostRate).empty());

    // The rim's strip selected, the info panel opened with its button, Aux 3 chosen from the
    // output's pop-up (Main, then Aux 1 to 7): three rows below Main.
    ClickIn(StripBody(kRim));
    const ::Window panel =
        m_screen.WaitForWindowAfter([&] { ClickIn(MasterControl("MasterInfoButtonRect")); }, 10000ms);
    ASSERT_NE(panel, 0u) << "the Info button opened no panel\n" << m_host->Err();
    ASSERT_TRUE(WaitForPainted(panel));
    ASSERT_TRUE(WaitFor([&] {
        return ChooseInfoPanelComboRow(m_screen, panel, "InfoPanelOutputComboBoxRect", kChosenPair);
    })) << "the output's pop-up did not take the choice";
    m_screen.Grab(panel).Save("host-sync-output-chosen");
    // What the core renders once the pop-up has gone: a tenth of a second later, every block.
    expectRimIn(RecordedFrames(0) + kHostRate / 10, "after the choice");

    // The host ends and keeps the instance's state: the rim on auxiliary output 3, the rest on
    // the main one.
    m_host->Signal(SIGTERM);
    ASSERT_EQ(m_host->Wait(), 0) << m_host->Err();
    const fs::path kept = Root() / "kept-state.bin";
    fs::copy_file(Root() / "state.bin", kept);
    std::vector<int> expected(kChannels, 0);
    expected[kRim] = kChosenPair;
    EXPECT_EQ(OutputsInState(kept), expected) << "the host's state does not hold the outputs";

    // A new instance handed that state plays the rim in auxiliary pair 3.
    ASSERT_TRUE(StartHost(120.0, kAuxPairs, kept));
    GrabIn("host-sync-output-restored");
    const long lAgain = SetHostTransport(true);
    ASSERT_GE(lAgain, 0);
    expectRimIn(lAgain, "in the instance restored from the state");

    // Main, the pop-up's first item, chosen in the restored instance's panel: the rim is back
    // in the main pair with the cowbell, auxiliary pair 3 silent.
    ClickIn({130, DefaultSkin::kChannelTopHeight + kRim * DefaultSkin::kStripHeight + 27});
    const ::Window again =
        m_screen.WaitForWindowAfter([&] { ClickIn(MasterControl("MasterInfoButtonRect")); }, 10000ms);
    ASSERT_NE(again, 0u) << "the Info button opened no panel\n" << m_host->Err();
    ASSERT_TRUE(WaitForPainted(again));
    ASSERT_TRUE(WaitFor([&] { return ChooseInfoPanelComboItem(m_screen, again, "InfoPanelOutputComboBoxRect", 0); }))
        << "the output's pop-up did not take Main";
    m_screen.Grab(again).Save("host-sync-output-main-again");
    const long lBack = RecordedFrames(0) + kHostRate / 10;
    ASSERT_TRUE(WaitForRecorded(lBack, 4 * kHostRate));
    EXPECT_GE(Onsets(0, lBack, lBack + 4 * kHostRate).size(), 6u) << "the rim is not back in the main pair";
    EXPECT_TRUE(Onsets(kChosenPair, lBack, lBack + 4 * kHostRate).empty())
        << "the rim is still in auxiliary pair " << kChosenPair;
}
