#pragma once

#include "Util/FilePath.h"
#include "platform/DesktopLauncher.h"

#include <cstdint>
#include <optional>

namespace UI
{
class MainPluginWindow;
}

// A help page handed to the desktop's opener, watched for its first few seconds. When there is
// no opener, or it ends with a failure within kOpenerGraceMs of the launch, the user is told
// once in an alert (MessageAlert) with the help file's path, so that the page can still be
// opened by hand; an opener that succeeds says nothing. An opener still running after the grace
// has opened the page: some wait for the browser they started, and a browser that ends later
// with a failure (killed at logout) says nothing of the page, so the watch ends there and its
// end is never read. One page at a time: a page opened anew stops the watch over the one before.
// User-interface thread, under the instance's UI lock.
class HelpOpening
{
public:
    // How long after its launch an opener's failure is still the page's.
    static constexpr uint32_t kOpenerGraceMs = 5000;

    // Watches the opening of the help file, launched at uLaunchedMs (a millisecond clock).
    void Watch(Platform::LaunchOutcome outcome, const FilePath& helpFile, uint32_t uLaunchedMs);
    // At uNowMs on the same clock: says so, over the editor (on the standard error stream
    // without one), when the opener failed by now, and stops watching then; from the grace on,
    // stops watching without a word. True unless it failed: while it runs, after it succeeded
    // and when nothing is watched. The instance's pulse calls it.
    bool Check(UI::MainPluginWindow* pEditor, uint32_t uNowMs);

private:
    std::optional<Platform::LaunchOutcome> m_outcome;
    FilePath m_helpFile;
    uint32_t m_uLaunchedMs = 0;
};
