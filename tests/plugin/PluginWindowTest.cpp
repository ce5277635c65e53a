/*
 * Checks that a view built on a plug-in frame reaches that frame's plug-in, the plug-in's DSP set
 * and its audio format. The test builds the chain from the plug-in through the frame to the view,
 * then sends a new format through Call and asks the same view again.
 */
#include "PluginTestSupport.h"

#include "UI/Context.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Window.h"
#include "plugin/PluginFrame.h"
#include "plugin/PluginWindow.h"

using namespace PluginTest;

namespace
{
// A view as the product builds them: a window first, the plug-in window second.
class View : public UI::Window, public UI::PluginWindow
{
public:
    explicit View(UI::PluginFrame* pFrame) : UI::Window(pFrame, nullptr, "View"), UI::PluginWindow(pFrame) {}
};

class PluginWindowTest : public PluginFixture
{
};

TEST_F(PluginWindowTest, AViewReachesItsPluginItsDSPSetAndTheCurrentAudioFormat)
{
    Plugin* pPlugin = Make(96000.0f, 2);
    UI::Native::HeadlessWindowSystem system;
    UI::Context context("Test", 1, 0, "", "UI/Layout");
    UI::MemoryDrawContext dc(SharedPtr<String>(new String("Editor DrawContext")));
    UI::PluginFrame frame(&context, nullptr, &dc, Point(0, 0), pPlugin, "MainPluginWindow Frame", Rect(0, 649, 0, 479),
                          nullptr);
    auto* view = new View(&frame);
    EXPECT_STREQ(frame.GetClassName(), "UI::PluginFrame");
    EXPECT_TRUE(frame.Inherits("UI::Frame", true));
    EXPECT_EQ(view->GetPlugin(), pPlugin);
    EXPECT_EQ(view->GetPluginFrame(), &frame);
    ASSERT_NE(view->GetDSPSet(), nullptr);
    EXPECT_EQ(view->GetDSPSet(), pPlugin->GetDSPSet());
    EXPECT_EQ(view->GetSampleRate(), 96000.0f);
    EXPECT_EQ(view->GetChannelConfig(), 2u);
    EXPECT_EQ(view->GetChannelCount(), 6u);

    // The view already exists when this format arrives, so a rate or channel count kept from its
    // construction would still read 96000 and 6 here, and the last two checks would fail.
    AudioFormatRecord format{48000.0f, 0.0f, 0, 1};
    EXPECT_EQ(Call(11, 1, &format), 0);
    EXPECT_EQ(view->GetSampleRate(), 48000.0f);
    EXPECT_EQ(view->GetChannelCount(), 2u);
}
} // namespace
