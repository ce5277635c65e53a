#pragma once

#include "Util/FilePath.h"
#include "platform/DesktopLauncher.h"

#include <optional>

namespace UI
{
class MainPluginWindow;
}

// A help page handed to the desktop's opener, watched until the opener ends. When there is no
// opener, or it ends with a failure, the user is told once in an alert (MessageAlert) with the
// help file's path, so that the page can still be opened by hand; an opener that succeeds says
// nothing. One page at a time: a page opened anew stops the watch over the one before.
// User-interface thread, under the instance's UI lock.
class HelpOpening
{
public:
    // Watches the opening of the help file from now on.
    void Watch(Platform::LaunchOutcome outcome, const FilePath& helpFile);
    // Says so, over the editor (on the standard error stream without one), when the opener
    // failed by now, and stops watching then. True unless it failed: while it runs, after it
    // succeeded and when nothing is watched. The instance's pulse calls it.
    bool Check(UI::MainPluginWindow* pEditor);

private:
    std::optional<Platform::LaunchOutcome> m_outcome;
    FilePath m_helpFile;
};
