#pragma once

#include <cstdint>
#include <vector>

#include "UI/Native/PopupMenu.h"
#include "UI/Point.h"
#include "Util/checked_uint.h"

class Plugin;
struct HelpPage;

namespace DSP::Drum
{
class DrumState;
}

namespace UI
{
class Frame;

// The drum editor's context menu: project commands, channel insertion and deletion,
// bounces, MIDI export, part presets, copying, pasting and clearing of patterns and parts,
// skins, help and the about box. Built afresh from the drum state and the clipboard for one
// showing, then destroyed. Reports command ids 1 to 21, 1000 + i for part preset i and
// 9000 + j for skin j. The channel, when valid, is the one the part commands act on.
// UI thread only.
class CommandMenu : public Native::PopupMenu
{
public:
    // Preset ids run from 1000 up to, not into, the first skin id.
    static constexpr uint32_t kFirstPresetId = 1000;
    static constexpr uint32_t kFirstSkinId = 9000;
    static constexpr uint32_t kMaxPresets = kFirstSkinId - kFirstPresetId;
    // The help document's pages, help ids 1000 to 1044 in order.
    static constexpr uint32_t kHelpPageCount = 45;
    static const HelpPage kHelpPages[kHelpPageCount];

    CommandMenu(Plugin* pPlugin, DSP::Drum::DrumState* pState, checked_uint channel, Frame* pFrame,
                const String& strName);

    // Shows the menu at the global point, runs the chosen command and returns its id; an
    // invalid id when the menu was dismissed.
    checked_uint HandleCommand(const Point& globalPoint);
    // Runs the command of the id as if chosen (ids without a command do nothing).
    void RunCommand(uint32_t uId);

    const SharedPtr<PopupMenu>& GetPresetMenu() const noexcept { return m_presetMenu; }
    const SharedPtr<PopupMenu>& GetSkinMenu() const noexcept { return m_skinMenu; }
    const String& GetName() const noexcept { return m_strName; }

private:
    String GetText(const char* pszKey) const;

    Plugin* m_pPlugin;
    DSP::Drum::DrumState* m_pDrumState;
    checked_uint m_Channel;
    Frame* m_pFrame;
    String m_strName;
    std::vector<uint32_t> m_CommandIDs;
    SharedPtr<PopupMenu> m_presetMenu;
    SharedPtr<PopupMenu> m_skinMenu;
};
} // namespace UI
