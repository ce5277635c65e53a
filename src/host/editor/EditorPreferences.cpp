#include "host/editor/EditorPreferences.h"

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Window.h"

namespace UI
{
Util::Preferences* GetEditorPreferences(const Window* pWindow)
{
    Application* pApp = pWindow->GetFrame()->GetContext()->m_pApplication;
    return pApp ? pApp->GetPreferences() : nullptr;
}
} // namespace UI
