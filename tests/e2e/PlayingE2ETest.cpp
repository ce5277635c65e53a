// What the musician hears while the pattern plays, judged in the frames the sound card is
// given: the solo buttons leave only the soloed channels in the mix, a choke group cuts one
// channel off at the other's hit, and the info panel's decay, filters and bit depth change the
// next hit of the channel. Each edit is made in the editor while the pattern plays; the card's
// frames from a second after it on are judged against those before it.
#include "CardDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

#include <cmath>
#include <set>

namespace
{
using namespace E2E;

// The factory kit's channels these tests edit.
enum Strip
{
    kSnare = 1, // steps 16 and 48: half a second and a second and a half into the bar
    kCrash = 9, // step 0, long
};

// What the card heard: left, right and the larger magnitude of the two at every frame.
struct Heard
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> magnitudes;
};

Heard ReadHeard(const fs::path& audio)
{
    const std::string strBytes = ReadFile(audio);
    Heard heard;
    for (size_t i = 0; i + 8 <= strBytes.size(); i += 8)
    {
        float frame[2];
        std::memcpy(frame, strBytes.data() + i, sizeof frame);
        heard.left.push_back(frame[0]);
        heard.right.push_back(frame[1]);
        heard.magnitudes.push_back(std::max(std::fabs(frame[0]), std::fabs(frame[1])));
    }
    return heard;
}

double Energy(const std::vector<float>& x, long lFrom, long lTo)
{
    double d = 0.0;
    for (long i = std::max(0L, lFrom); i < std::min(lTo, long(x.size())); ++i)
        d += double(x[size_t(i)]) * double(x[size_t(i)]);
    return d;
}

class Playing : public FileWorkflowTest
{
protected:
    fs::path KitFile() const { return TamboroData() / "Kits/default.tamboro/Contents/Resources/Tamboro.kit"; }

    // A point of the channel strip i where no control lies: a click there selects the channel.
    static EditorPoint StripBody(int iStrip)
    {
        return {130, DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + 27};
    }

    // Chooses item iItem of a combo box of the info panel from the pop-up its click opens.
    bool ChooseComboItem(::Window panel, const char* pszRect, int iItem)
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        const std::vector<::Window> before = m_screen.TopLevels();
        m_screen.Click(where.x + rect.x + rect.width / 2, where.y + rect.y + rect.height / 2);
        const ::Window popup = m_screen.WaitForNewWindow(before);
        if (!popup)
            return false;
        WaitForPainted(popup);
        const ScreenRect place = m_screen.Rect(popup);
        m_screen.Click(place.x + place.width / 2,
                       place.y + 1 + iItem * DefaultSkin::kPopupItemHeight + DefaultSkin::kPopupItemHeight / 2);
        return m_screen.WaitUntilGone(popup);
    }

    // Clicks a slider of the open info panel at the given part of its track.
    void ClickSlider(::Window panel, const char* pszRect, double dPart) const
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        const int iTrack = rect.width - DefaultSkin::kSliderHandleWidth;
        m_screen.Click(where.x + rect.x + DefaultSkin::kSliderHandleWidth / 2 + int(dPart * iTrack),
                       where.y + rect.y + DefaultSkin::kSliderTrackTop + DefaultSkin::kSliderTrackHeight / 2);
    }

    // Opens the info panel on the channel of strip i.
    ::Window OpenInfoPanel(int iStrip)
    {
        ClickEditor(StripBody(iStrip));
        const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
        if (panel)
            WaitForPainted(panel);
        return panel;
    }
};

// A bar at 120 beats a minute lasts two seconds. Each phase starts at an edit and lasts three
// bars; its judged span starts a second after the edit and holds two whole bars.
constexpr long kBar = 2 * SoundCard::kRate;
constexpr long kPhase = 3 * kBar;
constexpr long kSettle = SoundCard::kRate;

std::vector<long> OnsetsIn(const std::vector<long>& onsets, long lFrom, long lTo)
{
    std::vector<long> within;
    for (long l : onsets)
        if (l >= lFrom && l < lTo)
            within.push_back(l - lFrom);
    return within;
}

// With the snare and the crash soloed while the pattern plays, only their hits are heard: the
// crash at the bar's start and the snare half a second and a second and a half in. With both
// put in one choke group, the snare's hit cuts off the crash, which rang on before.
TEST_F(Playing, SoloAndAChokeGroupSetWhilePlayingAreHeardByTheNextBar)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window panel = OpenInfoPanel(kCrash);
    ASSERT_NE(panel, 0u) << program.Err();

    std::vector<long> edits;
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickEditor(StripControl(kSnare, "ChannelSoloButtonRect"));
    ClickEditor(StripControl(kCrash, "ChannelSoloButtonRect"));
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    // The choke group pop-up: None, then groups 1 to 10. The crash's panel is open.
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    ClickEditor(StripBody(kSnare));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    GrabEditor("playing-solo-choke");

    const Heard heard = ReadHeard(Root() / "card" / "card.f32");
    const std::vector<long> onsets = FindOnsets(heard.magnitudes, SoundCard::kRate);
    const auto span = [&](size_t p) { return OnsetsIn(onsets, edits[p] + kSettle, edits[p] + kSettle + 2 * kBar); };

    // All channels: the kick, the snare and the hats hit many times a bar.
    EXPECT_GE(span(0).size(), 8u) << "the factory pattern does not play";
    // Soloed: three hits a bar, half a second, a second and half a second apart.
    for (size_t p : {size_t(1), size_t(2)})
    {
        SCOPED_TRACE("phase " + std::to_string(p));
        const std::vector<long> soloed = span(p);
        EXPECT_GE(soloed.size(), 5u) << "the soloed channels are not heard";
        EXPECT_LE(soloed.size(), 6u) << "channels that are not soloed are heard";
        for (size_t i = 1; i < soloed.size(); ++i)
        {
            const double dGap = double(soloed[i] - soloed[i - 1]) / double(SoundCard::kRate);
            EXPECT_TRUE(std::fabs(dGap - 0.5) < 0.02 || std::fabs(dGap - 1.0) < 0.02) << "a gap of " << dGap << " s";
        }
    }

    // The snare's first hit of a bar is the one a second before the next; the crash rings on
    // after it until the choke group cuts it off.
    const auto tail = [&](size_t p) {
        const std::vector<long> soloed = span(p);
        for (size_t i = 1; i < soloed.size(); ++i)
            if (std::fabs(double(soloed[i] - soloed[i - 1]) / double(SoundCard::kRate) - 1.0) < 0.02)
            {
                const long lSnare = edits[p] + kSettle + soloed[i - 1];
                return Energy(heard.left, lSnare + SoundCard::kRate * 4 / 10, lSnare + SoundCard::kRate * 9 / 10);
            }
        ADD_FAILURE() << "no snare hit a second before the next in phase " << p;
        return 0.0;
    };
    const double dRinging = tail(1), dChoked = tail(2);
    EXPECT_GT(dRinging, 0.0) << "the crash does not ring past the snare's hit";
    EXPECT_LT(dChoked, 0.01 * dRinging) << "the snare does not choke the crash while playing";
}
} // namespace
