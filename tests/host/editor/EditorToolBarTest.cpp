/*
 * Drives the editor's tool bar with simulated clicks and slider moves, and checks that a setting
 * reaches the control, the displays and the stored preferences alike. The fixture puts two
 * waveforms and a spectrogram into a headless frame; a test then makes a bar over them, which
 * takes its starting values from the preferences and applies them to the displays. The Application
 * lives for a whole test, so preferences written before a bar is made, or by an earlier bar, are
 * what the next one finds. Set-up and tear-down depend on order: the configuration folder is
 * redirected before the Application exists, and the frame goes before the Application does.
 */
#include "host/editor/EditorToolBar.h"

#include "EditorRecorder.h"
#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PngEncoder.h"
#include "Util/FolderPath.h"
#include "Util/Preferences.h"
#include "Util/ResourceArchive.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioUpdater.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/Spectrogram.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"
#include "host/framework/CheckBox.h"
#include "host/framework/SimplePushButton.h"
#include "host/framework/SimpleSlider.h"
#include "support/ProgramLoopGuard.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include "BuildPaths.h"

namespace
{
using Bar = UI::EditorToolBar;

// A tool bar over two waveform displays and a spectrogram in a headless frame, with the
// application's preferences in a temporary folder (empty at the start of every test).
class EditorToolBarThreads : public ::testing::Test
{
protected:
    // The archive is one shared object, so a single load before the first test serves the whole
    // suite.
    static void SetUpTestSuite()
    {
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
    }
    void SetUp() override
    {
        Util::SetDisplayDecimalSeparator('.');
        // This has to come before the Application is built, so that its preferences land in the
        // temporary folder and not in the user's own configuration.
        env.Set("XDG_CONFIG_HOME", config.Str());
        application.emplace("Korvane", "Tamboro");
        // The context holds a plain pointer into the optional, so it is set only once the
        // Application exists, and TearDown clears it before the Application is destroyed.
        context.m_pApplication = &*application;
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), Size(800, 300)));
        UI::Frame* pFrame = host->GetFrame();
        pFirst = new UI::Waveform(&canvas, pFrame, nullptr, "First", 0, &timeScale, &ampScale, &freqScale, &magScale,
                                  &updater);
        pSecond = new UI::Waveform(&canvas, pFrame, nullptr, "Second", 1, &timeScale, &ampScale, &freqScale, &magScale,
                                   &updater);
        pSpectrogram = new UI::Spectrogram(&canvas, pFrame, nullptr, "Spectrogram", &timeScale, &ampScale, &freqScale,
                                           &magScale, &updater);
        // The displays lie on top of one another in rows 150 to 299, clear of the bar's 105 rows
        // at the top, so a click meant for a control cannot land on a display. The casts give the
        // braced list one common element type.
        for (UI::Window* pDisplay : {static_cast<UI::Window*>(pFirst), static_cast<UI::Window*>(pSecond),
                                     static_cast<UI::Window*>(pSpectrogram)})
            pDisplay->SetGeometry(0, 150, 800, 150);
    }
    void TearDown() override
    {
        // The frame goes first, while the Application and the canvas, scales and updater that its
        // windows were given still exist.
        host.reset();
        context.m_pApplication = nullptr;
        application.reset();
    }

    // Makes a bar across the top of the frame at the height it chose for itself. The pump lets the
    // pending layout and painting happen, so Click finds the controls at their final places. A
    // test that wants a second bar deletes the first one itself.
    Bar* MakeBar()
    {
        auto* pBar = new Bar(host->GetFrame(), nullptr, pFirst, pSecond, pSpectrogram);
        pBar->SetGeometry(0, 0, 800, pBar->GetHeight());
        host->Pump();
        return pBar;
    }
    Util::Preferences* Preferences() const { return application->GetPreferences(); }
    // Clicks the middle of the window's absolute rectangle, so the window must have been laid out
    // already. On a stepper button the left button steps forward and the right one back.
    void Click(UI::Window* pWindow, bool bRight = false)
    {
        const Rect r = pWindow->GetAbsoluteRect();
        host->Click(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2), bRight);
    }
    // Moves a slider as the user does: the value, then its signal.
    static void Slide(UI::SimpleSlider* pSlider, float fValue)
    {
        pSlider->SetValue(fValue);
        pSlider->sigUserValueChanged(fValue);
    }
    // Collects the stepper captions in the order of the Stepper values: type, FFT size, zero
    // padding, overlap, window. The expected lists in the tests rely on that order.
    std::vector<String> Captions(const Bar* pBar) const
    {
        std::vector<String> captions;
        for (uint32_t s = 0; s < Bar::kStepperCount; ++s)
            captions.push_back(pBar->GetStepperButton(Bar::Stepper(s))->GetCaption());
        return captions;
    }

    TestSupport::ProgramLoopGuard loop;
    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    // Optional, because it may only be constructed in SetUp after the environment has been
    // changed; a plain member would be built too early.
    std::optional<Application> application;
    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    // The canvas, scales and updater are handed to the displays by address. They are declared
    // before the host, so they also outlive it when the members are destroyed in reverse order.
    UI::AudioCanvas canvas{44100.0f};
    UI::TimeScale timeScale{"Time"};
    UI::AmpScale ampScale{"Amplitude"};
    UI::FreqScale freqScale{"Frequency", true};
    UI::MagScale magScale{"Magnitude"};
    UI::AudioUpdater updater;
    std::unique_ptr<UI::Native::HeadlessHost> host;
    // Plain pointers to windows created in the host's frame; they must not be used once TearDown
    // has reset the host.
    UI::Waveform* pFirst = nullptr;
    UI::Waveform* pSecond = nullptr;
    UI::Spectrogram* pSpectrogram = nullptr;
};

// With empty preferences the bar falls back to its defaults and pushes them into the displays.
// Several settings are indices: FFT size 6 means 32 << 6 = 2048 and overlap 2 means 1 << 2 = 4x.
TEST_F(EditorToolBarThreads, ANewToolBarShowsAndAppliesTheDefaults)
{
    Bar* pBar = MakeBar();
    EXPECT_EQ(pBar->GetHeight(), 105);
    EXPECT_EQ(pBar->GetWaveformOpacitySlider()->GetValue(), 1.0f);
    EXPECT_EQ(pBar->GetSpectrogramOpacitySlider()->GetValue(), 0.0f);
    EXPECT_EQ(pBar->GetAmpRangeSlider()->GetValue(), 120.0f);
    EXPECT_EQ(pBar->GetInterpolationOrderSlider()->GetValue(), 30.0f);
    EXPECT_EQ(Captions(pBar), (std::vector<String>{"Regular STFT", "2048", "None", "4x", "Hann"}));
    EXPECT_TRUE(pBar->GetBilinearCheckBox()->IsChecked());
    EXPECT_FALSE(pBar->GetReassignmentCheckBox()->IsChecked());
    EXPECT_FALSE(pBar->GetMelScaleCheckBox()->IsChecked());

    // Transparency runs against opacity, from 0 for opaque to 255 for invisible: the spectrogram's
    // opacity of 0 gives 255, the waveforms' opacity of 1 gives 0.
    EXPECT_EQ(pSpectrogram->GetTransparency(), 255);
    EXPECT_EQ(pFirst->GetTransparency(), 0);
    EXPECT_EQ(pSecond->GetTransparency(), 0);
    EXPECT_EQ(pFirst->GetSettings().iInterpolationOrder, 30);
    EXPECT_EQ(pSecond->GetSettings().iInterpolationOrder, 30);
    const UI::SpectrogramSettings& s = pSpectrogram->GetSettings();
    EXPECT_EQ(s.fAmpLow, 0.0f);
    EXPECT_EQ(s.fAmpHigh, 120.0f);
    EXPECT_EQ(s.iFFTSize, 6);
    EXPECT_EQ(s.iOverlap, 2);
    EXPECT_EQ(s.iWindow, 3);
    // The opacities were written back at once.
    EXPECT_EQ(Preferences()->GetFloat(Bar::kWaveformOpacityKey, -1.0f), 1.0f);
    // The fallback of -1 is no valid opacity, so a key that was never written fails the check
    // instead of passing by way of the default.
    EXPECT_EQ(Preferences()->GetFloat(Bar::kSpectrogramOpacityKey, -1.0f), 0.0f);

    // Looked at: the sliders, buttons and boxes on the tool bar's slate blue.
    host->Pump();
    std::vector<uint32_t> pixels;
    // Rows outermost, so the pixels lie as the encoder and the index below expect them. The mask
    // drops the top byte, leaving plain 24-bit colours to compare with the background.
    for (int32_t y = 0; y < 105; ++y)
        for (int32_t x = 0; x < 800; ++x)
            pixels.push_back(system.GetScreenPixel(Point(x, y)) & 0xFFFFFFu);
    const std::filesystem::path shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "editor";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(UI::WritePngFile((shots / "tool-bar.png").string().c_str(), pixels.data(), 800, Size(800, 105), false));
    // Index 799 + 104 * 800 is the bottom right pixel of the 800 x 105 bar, where no control
    // covers the background.
    EXPECT_EQ(pixels[799 + 104 * 800], Bar::kBackground);
}

// The bar steps from the spectrogram's present setting, not from a position of its own. There are
// twelve FFT sizes, so a right click at index 0 wraps to 11, 32 << 11 = 65536, and a left click
// from there returns to 0, which is 32.
TEST_F(EditorToolBarThreads, SteppingWrapsBothWaysFromTheSpectrogramsCurrentSetting)
{
    Bar* pBar = MakeBar();
    UI::SimplePushButton* pSize = pBar->GetStepperButton(Bar::kFFTSize);
    pSpectrogram->SetFFTSize(0); // changed by other code: the next click steps from here
    Click(pSize, true);
    EXPECT_EQ(pSize->GetCaption(), "65536");
    EXPECT_EQ(pSpectrogram->GetSettings().iFFTSize, 11);
    Click(pSize);
    EXPECT_EQ(pSize->GetCaption(), "32");
    // The fallback is 99 because the expected index is 0: a fallback of 0 could not tell a stored
    // value from an absent one.
    EXPECT_EQ(Preferences()->GetUInt(Bar::GetStepperKey(Bar::kFFTSize), 99), 0u);

    UI::SimplePushButton* pType = pBar->GetStepperButton(Bar::kType);
    Click(pType, true);
    EXPECT_EQ(pType->GetCaption(), "Adaptively sparse");
    Click(pType);
    EXPECT_EQ(pType->GetCaption(), "Regular STFT");
    EXPECT_EQ(pSpectrogram->GetSettings().iType, 0);

    Click(pBar->GetStepperButton(Bar::kWindow));
    EXPECT_EQ(pBar->GetStepperButton(Bar::kWindow)->GetCaption(), "Hamming");
    // Padding starts at index 0, "None", so one step back wraps to the last entry.
    Click(pBar->GetStepperButton(Bar::kZeroPadding), true);
    EXPECT_EQ(pBar->GetStepperButton(Bar::kZeroPadding)->GetCaption(), "128x Padding");
    Click(pBar->GetStepperButton(Bar::kOverlap));
    EXPECT_EQ(pSpectrogram->GetSettings().iOverlap, 3);
}

TEST_F(EditorToolBarThreads, SlidersAndCheckBoxesStoreAndApplyTheirValues)
{
    Bar* pBar = MakeBar();
    EditorTest::Recorder recorder;
    // Connected before any slider moves, so the count of 2 checked further down also shows that
    // the interpolation and amplitude sliders do not send this signal; only the two opacity moves
    // do.
    Object::Connect(pBar, "2sigAudioDisplayAlphaChanged()", &recorder, "1slotCount()");

    // The slider holds fractions but the setting is whole: 29.5 rounds up to 30. As 30 is also the
    // default, the later move to 7 is what shows that the waveforms follow the slider.
    Slide(pBar->GetInterpolationOrderSlider(), 29.5f);
    EXPECT_EQ(pFirst->GetSettings().iInterpolationOrder, 30);
    EXPECT_EQ(pSecond->GetSettings().iInterpolationOrder, 30);
    EXPECT_EQ(Preferences()->GetUInt(Bar::kInterpolationOrderKey, 0), 30u);
    Slide(pBar->GetInterpolationOrderSlider(), 7.0f);
    EXPECT_EQ(pSecond->GetSettings().iInterpolationOrder, 7);

    Slide(pBar->GetAmpRangeSlider(), 60.0f);
    EXPECT_EQ(pSpectrogram->GetSettings().fAmpHigh, 60.0f);
    EXPECT_EQ(Preferences()->GetFloat(Bar::kAmpRangeKey, 0.0f), 60.0f);

    Slide(pBar->GetWaveformOpacitySlider(), 0.5f);
    // Half opacity gives 255 * 0.5 = 127.5, which is rounded to 128. One slider serves both
    // waveforms.
    EXPECT_EQ(pFirst->GetTransparency(), 128);
    EXPECT_EQ(pSecond->GetTransparency(), 128);
    Slide(pBar->GetSpectrogramOpacitySlider(), 1.0f);
    EXPECT_EQ(pSpectrogram->GetTransparency(), 0);
    EXPECT_EQ(recorder.count, 2);

    Click(pBar->GetReassignmentCheckBox());
    EXPECT_TRUE(pBar->GetReassignmentCheckBox()->IsChecked());
    EXPECT_TRUE(pSpectrogram->GetSettings().bReassignment);
    // Each fallback here is the opposite of the expected state, so only a value that was really
    // stored can pass.
    EXPECT_TRUE(Preferences()->GetBool(Bar::kReassignmentKey, false));
    Click(pBar->GetBilinearCheckBox());
    EXPECT_FALSE(pSpectrogram->GetSettings().bBilinear);
    EXPECT_FALSE(Preferences()->GetBool(Bar::kBilinearKey, true));
    // The mel scale box only stores its state; a refresh shows it off again.
    Click(pBar->GetMelScaleCheckBox());
    EXPECT_TRUE(Preferences()->GetBool(Bar::kMelScaleKey, false));
    // The step is made for the refresh that follows it, which brings the check boxes back in line
    // with the spectrogram.
    Click(pBar->GetStepperButton(Bar::kType));
    EXPECT_FALSE(pBar->GetMelScaleCheckBox()->IsChecked());
}

// The first bar leaves its settings behind in the preferences. The values differ from the
// defaults, for instance size index 7 instead of 6 and window 2 instead of 3, so a bar that merely
// showed defaults would fail.
TEST_F(EditorToolBarThreads, ASecondToolBarRestoresTheSettings)
{
    Bar* pBar = MakeBar();
    Click(pBar->GetStepperButton(Bar::kFFTSize));
    Click(pBar->GetStepperButton(Bar::kWindow), true);
    Click(pBar->GetReassignmentCheckBox());
    Slide(pBar->GetWaveformOpacitySlider(), 0.0f);
    Slide(pBar->GetSpectrogramOpacitySlider(), 1.0f);
    Slide(pBar->GetInterpolationOrderSlider(), 12.0f);
    Slide(pBar->GetAmpRangeSlider(), 200.0f);
    delete pBar;

    // Other code puts the displays back to their defaults; the next tool bar restores.
    pSpectrogram->SetFFTSize(6);
    pSpectrogram->SetFFTWindow(3);
    pSpectrogram->SetReassignment(false);
    pFirst->SetInterpolationOrder(30);
    pFirst->SetTransparency(0);
    pBar = MakeBar();
    EXPECT_EQ(Captions(pBar), (std::vector<String>{"Regular STFT", "4096", "None", "4x", "Gauss 200 dB"}));
    EXPECT_EQ(pSpectrogram->GetSettings().iFFTSize, 7);
    EXPECT_EQ(pSpectrogram->GetSettings().iWindow, 2);
    EXPECT_TRUE(pSpectrogram->GetSettings().bReassignment);
    EXPECT_EQ(pSpectrogram->GetSettings().fAmpHigh, 200.0f);
    EXPECT_EQ(pFirst->GetSettings().iInterpolationOrder, 12);
    EXPECT_EQ(pFirst->GetTransparency(), 255);
    EXPECT_EQ(pSpectrogram->GetTransparency(), 0);
    EXPECT_EQ(pBar->GetAmpRangeSlider()->GetValue(), 200.0f);
}

// Stepper indices and slider values are treated differently. An index past the end is replaced by
// the default, so size 12 becomes 6 and not the last valid 11, while a slider value is clamped to
// the nearest end: order 1000 becomes 64, and an amplitude range of 5000 becomes 300.
TEST_F(EditorToolBarThreads, StoredValuesOutsideTheControlsRangesAreBroughtBackInside)
{
    Preferences()->SetUInt(Bar::GetStepperKey(Bar::kType), 3);
    Preferences()->SetUInt(Bar::GetStepperKey(Bar::kFFTSize), 12);
    Preferences()->SetUInt(Bar::GetStepperKey(Bar::kZeroPadding), 8);
    Preferences()->SetUInt(Bar::GetStepperKey(Bar::kOverlap), 1000);
    Preferences()->SetUInt(Bar::GetStepperKey(Bar::kWindow), 11);
    Preferences()->SetUInt(Bar::kInterpolationOrderKey, 1000);
    Preferences()->SetFloat(Bar::kAmpRangeKey, 5000.0f);
    Preferences()->SetFloat(Bar::kWaveformOpacityKey, 2.0f);
    Bar* pBar = MakeBar();
    EXPECT_EQ(Captions(pBar), (std::vector<String>{"Regular STFT", "2048", "None", "4x", "Hann"}));
    const UI::SpectrogramSettings& s = pSpectrogram->GetSettings();
    EXPECT_EQ(s.iType, 0);
    EXPECT_EQ(s.iFFTSize, 6);
    EXPECT_EQ(s.iZeroPadding, 0);
    EXPECT_EQ(s.iOverlap, 2);
    EXPECT_EQ(s.iWindow, 3);
    EXPECT_EQ(pFirst->GetSettings().iInterpolationOrder, 64);
    EXPECT_EQ(pSecond->GetSettings().iInterpolationOrder, 64);
    EXPECT_EQ(pBar->GetInterpolationOrderSlider()->GetValue(), 64.0f);
    EXPECT_EQ(s.fAmpHigh, 300.0f);
    EXPECT_EQ(pBar->GetAmpRangeSlider()->GetValue(), 300.0f);
    // The stored opacity of 2 counts as 1, which is transparency 0.
    EXPECT_EQ(pFirst->GetTransparency(), 0);
    // The first bar is gone before the preference changes, so only the new bar acts on the
    // spectrogram. The stored 1 lies below the slider's lower end and comes out as 60.
    delete pBar;

    Preferences()->SetFloat(Bar::kAmpRangeKey, 1.0f);
    pBar = MakeBar();
    EXPECT_EQ(pSpectrogram->GetSettings().fAmpHigh, 60.0f);
}
} // namespace
