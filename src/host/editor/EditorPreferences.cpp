#include "host/editor/EditorPreferences.h"

#include "UI/Application.h"

namespace UI
{
Util::Preferences* GetEditorPreferences()
{
    Application* pApp = Application::GetCurrent();
    return pApp ? pApp->GetPreferences() : nullptr;
}
} // namespace UI
