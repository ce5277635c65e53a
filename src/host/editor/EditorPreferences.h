#pragma once

namespace Util
{
class Preferences;
}

namespace UI
{
class Window;

// The preferences of the application of the window's UI context, where the editor's panels
// keep their settings; null without an application (the panels then use their defaults and
// store nothing).
Util::Preferences* GetEditorPreferences(const Window* pWindow);
} // namespace UI
