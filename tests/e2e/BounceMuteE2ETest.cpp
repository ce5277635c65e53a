// A bounce sounds as the kit plays: channels the musician muted are silent in the mixed file
// and still heard in their own files of a bounce with one file per channel, whose files add up
// to the whole kit. Judged from the files as sox decodes them.
#include "BounceDriver.h"

namespace
{
using namespace E2E;

// Every sample of the file as sox decodes it, as two-channel 32-bit floats, interleaved.
std::vector<float> SoxSamples(const fs::path& file)
{
    const std::string strRaw = TestSupport::CommandOutput("sox '" + file.string() + "' -t f32 -c 2 - 2>/dev/null");
    std::vector<float> samples(strRaw.size() / sizeof(float));
    std::memcpy(samples.data(), strRaw.data(), samples.size() * sizeof(float));
    return samples;
}

// The largest difference between a and the sum of the parts, sample by sample.
float LargestDifference(const std::vector<float>& a, const std::vector<std::vector<float>>& parts)
{
    float fLargest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        float fSum = 0.0f;
        for (const std::vector<float>& part : parts)
            fSum += i < part.size() ? part[i] : 0.0f;
        fLargest = std::max(fLargest, std::fabs(a[i] - fSum));
    }
    return fLargest;
}

class BounceMute : public FileWorkflowTest
{
};

TEST_F(BounceMute, AMutedChannelIsSilentInTheMixAndHeardInItsOwnFile)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // The rim (strip 8) and the cowbell (strip 9) muted: the buttons show it.
    const std::vector<int> muted = {7, 8};
    const Shot before = GrabEditor();
    for (int iStrip : muted)
        ClickEditor(StripControl(iStrip, "ChannelMuteButtonRect"));
    const DefaultSkin::RectEntry mute = SkinRect("ChannelMuteButtonRect");
    ASSERT_TRUE(WaitFor([&] {
        const Shot now = GrabEditor();
        for (int iStrip : muted)
        {
            const EditorPoint centre = StripControl(iStrip, "ChannelMuteButtonRect");
            int iChanged = 0;
            for (int y = centre.y - mute.height / 2; y < centre.y + mute.height / 2; ++y)
                for (int x = centre.x - mute.width / 2; x < centre.x + mute.width / 2; ++x)
                    iChanged += Shot::Distance(now.At(x, y), before.At(x, y)) > 40;
            if (iChanged < 10)
                return false;
        }
        return true;
    })) << "the mute buttons do not show the clicks";
    GrabEditor("bounce-mute-muted");

    // Typed without an extension: the dialog's format, whichever it is, gives it.
    const BounceDriver bounces(m_screen, Editor());
    ASSERT_TRUE(bounces.Bounce(BounceRequest(out / "Mix"))) << program.Err();
    const fs::path mixFile = WaitForBounce(out, "Mix");
    ASSERT_FALSE(mixFile.empty()) << Listing(out) << program.Err();
    ASSERT_TRUE(bounces.Bounce(BounceRequest(out / "Parts").ClickOnePerChannel().ShotAs("bounce-mute-parts-dialog")))
        << program.Err();
    const size_t uVoices = FactoryVoices().size();
    const std::vector<fs::path> parts = BounceDriver::WaitForParts(out, "Parts", uVoices);
    ASSERT_EQ(parts.size(), uVoices) << program.Err();

    const std::vector<float> mix = SoxSamples(mixFile);
    ASSERT_FALSE(mix.empty());
    std::vector<std::vector<float>> heard, silenced;
    for (size_t v = 0; v < uVoices; ++v)
    {
        std::vector<float> part = SoxSamples(parts[v]);
        EXPECT_EQ(part.size(), mix.size()) << parts[v];
        const bool bMuted = std::find(muted.begin(), muted.end(), int(v)) != muted.end();
        float fPeak = 0.0f;
        for (float f : part)
            fPeak = std::max(fPeak, std::fabs(f));
        EXPECT_GT(fPeak, 0.05f) << FactoryVoices()[v].pszName << " is not heard in its own file";
        (bMuted ? silenced : heard).push_back(std::move(part));
    }
    // The mix is the sum of the channels that are not muted (16-bit rounding aside), and
    // clearly not the sum with the muted ones.
    const float fQuantum = 1.0f / 32768.0f;
    EXPECT_LE(LargestDifference(mix, heard), 2.0f * float(uVoices) * fQuantum)
        << "the mix is not the sum of the channels that are heard";
    std::vector<std::vector<float>> all = heard;
    all.insert(all.end(), silenced.begin(), silenced.end());
    EXPECT_GT(LargestDifference(mix, all), 0.02f) << "the muted channels sound in the mix";
}
} // namespace
