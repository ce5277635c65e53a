#pragma once

namespace Util
{
class Preferences;
}

namespace UI
{
// The running application's preferences, where the editor's panels keep their settings;
// null without an application (the panels then use their defaults and store nothing).
Util::Preferences* GetEditorPreferences();
} // namespace UI
