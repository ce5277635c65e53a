// A host's auxiliary stereo pairs carry each side of a channel on its own side. The core runs
// in the foreign host (tests/e2e/peer/ForeignHost.c), which hands it seven pairs and records
// every block of its main pair and of each auxiliary pair. The kit puts on every pair a stereo
// sample whose left and right are tones of their own, a mono sample panned hard left and one
// panned hard right, each with a tone of its own, and one centred channel on the main pair.
// Judged from the recordings, side by side: each pair's left carries the left tones of its
// channels and nothing else of the kit, its right the right tones and nothing else, and the
// main pair carries its own channel and nothing of the others.

#include "CardDriver.h"
#include "ForeignHostDriver.h"
#include "KitFileDriver.h"
#include "ProgramDriver.h"

#include <csignal>
#include <optional>
#include <sstream>

namespace
{
using namespace E2E;

constexpr int kPairs = 7;
constexpr double kTempo = 240.0; // a bar a second
// A tone's amplitude on one side: heard above kOn, absent below kOff. A tone at -12 dBFS plays
// at about 0.12 (stereo, centred) or 0.18 (mono, hard to one side).
constexpr double kOn = 0.06;
constexpr double kOff = 0.004;

// What a channel of the kit plays: a stereo sample of two tones, or a mono tone panned.
enum class Kind
{
    kStereo,   // a left tone and a right tone, centred
    kMonoLeft, // one tone, panned hard left
    kMonoRight,
    kMonoCentre,
};

struct Channel
{
    Kind eKind;
    int iBus; // 0 the main pair, N auxiliary pair N
    double dLeftHz;
    double dRightHz; // the same as the left for a mono tone
    // The tone on each side of the channel's pair (0: none).
    double LeftTone() const { return eKind == Kind::kMonoRight ? 0.0 : dLeftHz; }
    double RightTone() const { return eKind == Kind::kMonoLeft ? 0.0 : dRightHz; }
    std::string Name() const
    {
        const char* pszKind = eKind == Kind::kStereo      ? "the stereo sample"
                              : eKind == Kind::kMonoLeft  ? "the mono sample panned left"
                              : eKind == Kind::kMonoRight ? "the mono sample panned right"
                                                          : "the centred mono sample";
        return std::string(pszKind) + " on " + (iBus == 0 ? "Main" : "Aux " + std::to_string(iBus));
    }
};

// The kit's channels: on every auxiliary pair the three kinds, each tone 70 Hz from the next
// (far apart for the judge's window), and one centred tone on the main pair.
std::vector<Channel> KitChannels()
{
    std::vector<Channel> channels;
    double dHz = 300.0;
    const auto next = [&] { return (dHz += 70.0); };
    for (int iPair = 1; iPair <= kPairs; ++iPair)
    {
        const double dLeft = next(), dRight = next();
        channels.push_back({Kind::kStereo, iPair, dLeft, dRight});
        const double dMonoLeft = next();
        channels.push_back({Kind::kMonoLeft, iPair, dMonoLeft, dMonoLeft});
        const double dMonoRight = next();
        channels.push_back({Kind::kMonoRight, iPair, dMonoRight, dMonoRight});
    }
    const double dMain = next();
    channels.push_back({Kind::kMonoCentre, 0, dMain, dMain});
    return channels;
}

class HostAuxPairs : public ProgramTest
{
protected:
    void TearDown() override
    {
        if (m_host && m_host->IsRunning())
        {
            m_host->Signal(SIGTERM);
            EXPECT_EQ(m_host->Wait(), 0) << m_host->Err();
        }
    }

    // The start-up kit at 240 beats a minute: a channel per entry, at full volume on the first
    // step of the bar, its sample 0.6 s of its tones at -12 dBFS. False when sox or python3
    // could not.
    bool InstallKit(const std::vector<Channel>& channels) const
    {
        InstallFactoryKit();
        const fs::path samples = Root() / "samples";
        fs::create_directories(samples);
        std::ostringstream script;
        script << "kit = new_kit()\nkit['tempo'] = " << kTempo << "\nchannels = []\n";
        for (size_t c = 0; c < channels.size(); ++c)
        {
            const Channel& channel = channels[c];
            const fs::path sample = samples / std::string("c").append(std::to_string(c + 1)).append(".wav");
            const bool bStereo = channel.eKind == Kind::kStereo;
            std::ostringstream sox;
            sox << "sox -n -r 44100 -b 16 -c " << (bStereo ? 2 : 1) << " '" << sample.string() << "' synth 0.6 sine "
                << channel.dLeftHz;
            if (bStereo)
                sox << " sine " << channel.dRightHz;
            sox << " gain -12 2>/dev/null";
            if (TestSupport::RunCommand(sox.str()) != 0)
                return false;
            const double dPan = channel.eKind == Kind::kMonoLeft ? -1.0 : channel.eKind == Kind::kMonoRight ? 1.0 : 0.0;
            script << "c = new_channel('" << sample.string() << "', " << 36 + c
                   << ")\nc['volume'] = 1.0\nc['pan'] = " << dPan << "\nc['bus'] = " << channel.iBus
                   << "\nc['steps'][0] |= 1 << 8\nchannels.append(c)\n";
        }
        return RewriteKitFile(KitFile(), script.str());
    }

    // Starts the foreign host with seven pairs, recording; false when its editor never came.
    bool StartHost(const HostRecordings& recordings)
    {
        Environment environment = RunEnvironment(1);
        const Environment record = recordings.HostEnvironment();
        environment.insert(environment.end(), record.begin(), record.end());
        environment.push_back({"FOREIGN_HOST_TEMPO", std::to_string(kTempo)});
        m_host.emplace(TAMBORO_FOREIGN_HOST, ForeignHostArguments(Root() / "state.bin"), environment,
                       Root() / "foreign");
        m_editor = WaitForForeignHostEditor(m_screen, *m_host);
        return m_editor.has_value();
    }

    std::optional<Program> m_host;
    std::optional<ScreenRect> m_editor;
};

// The amplitude of the tone in one side of what a pair recorded.
double ToneOn(const std::vector<float>& side, double dHz)
{
    return ToneAmplitude(side, 0, long(side.size()), dHz, double(HostRecordings::kRate));
}
} // namespace

TEST_F(HostAuxPairs, EachPairCarriesTheLeftOfItsChannelsOnItsLeftAndTheRightOnItsRight)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    const std::vector<Channel> channels = KitChannels();
    ASSERT_TRUE(InstallKit(channels));
    const HostRecordings recordings(Root() / "recordings", kPairs);
    ASSERT_TRUE(StartHost(recordings)) << m_host->Err();
    m_screen.Grab(*m_editor).Save("host-aux-pairs");

    // The host plays; every channel hits on the bar's first step, heard first in the main pair.
    const long lFrom = SetForeignHostTransport(*m_host, true);
    ASSERT_GE(lFrom, 0);
    long lHit = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<float> heard = Magnitudes(recordings.Heard(0, lFrom, recordings.Frames()));
            const size_t uFirst = FirstOnset(heard);
            lHit = uFirst < heard.size() ? lFrom + long(uFirst) : -1;
            return lHit >= 0;
        },
        10000ms))
        << "the main pair heard nothing\n"
        << m_host->Err();
    // The tones where they are steady: from 50 ms into the hit to 450 ms, before they end at 600.
    constexpr long kRate = HostRecordings::kRate;
    const long lSpanFrom = lHit + kRate / 20, lSpanTo = lHit + kRate * 9 / 20;
    ASSERT_TRUE(recordings.WaitForFramesAfter(lSpanTo, 0)) << "the host stopped recording";

    for (int iPair = 0; iPair <= kPairs; ++iPair)
    {
        const std::string strPair =
            iPair == 0 ? std::string("the main pair") : "auxiliary pair " + std::to_string(iPair);
        const Stereo heard = recordings.Heard(iPair, lSpanFrom, lSpanTo);
        ASSERT_EQ(heard.left.size(), size_t(lSpanTo - lSpanFrom)) << strPair;
        // Every tone of the kit on each side of the pair: those of the pair's own channels on
        // their side, no other anywhere.
        double dWeakest = 1.0, dStrongestStray = 0.0;
        for (const Channel& channel : channels)
        {
            const struct
            {
                const char* pszSide;
                const std::vector<float>& samples;
            } sides[] = {{"left", heard.left}, {"right", heard.right}};
            for (const auto& side : sides)
            {
                const bool bLeft = side.pszSide == sides[0].pszSide;
                const double dOwn = bLeft ? channel.LeftTone() : channel.RightTone();
                const double dOther = bLeft ? channel.RightTone() : channel.LeftTone();
                const std::string strWhere = std::string(" on the ") + side.pszSide + " of " + strPair;
                for (const double dHz : {dOwn, dOther != dOwn ? dOther : 0.0})
                {
                    if (dHz == 0.0)
                        continue;
                    const std::string strTone = channel.Name() + ": its " +
                                                (dHz == dOwn ? side.pszSide : sides[bLeft ? 1 : 0].pszSide) + " (" +
                                                std::to_string(int(dHz)) + " Hz)";
                    const double dAmplitude = ToneOn(side.samples, dHz);
                    if (channel.iBus == iPair && dHz == dOwn)
                    {
                        dWeakest = std::min(dWeakest, dAmplitude);
                        EXPECT_GT(dAmplitude, kOn) << strTone << " is not heard" << strWhere;
                    }
                    else
                    {
                        dStrongestStray = std::max(dStrongestStray, dAmplitude);
                        EXPECT_LT(dAmplitude, kOff) << strTone << " is heard" << strWhere;
                    }
                }
            }
        }
        std::printf("[ heard    ] %s: its channels' tones on their sides at %.3f or more, any other at %.1e or less\n",
                    strPair.c_str(), dWeakest, dStrongestStray);
    }
}
