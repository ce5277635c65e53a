#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "UI/Native/PopupMenu.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

class Object;

namespace UI
{
class Frame;
}

namespace UI::Native
{
class MenuBarStrip;

// The menus of a host window. Linux has no global menu bar: the menus installed with
// bInsert appear as titles in a strip painted across the top of the host window's frame
// (MenuBarStrip, kStripHeight pixels; the window's own content goes below it), and each
// opens its menu below its title. The bar numbers the commands of its menus' entries
// depth first across the whole bar (File {Open, Close, -, Save} and Edit {Undo, Redo}:
// Open 1, Close 2, Save 3, Undo 4, Redo 5), and HandleCommand calls the slot an entry
// names on its target, whether the entry was chosen by mouse or by its shortcut.
//
// Owned by its host window. UI thread only (the host window's handler holds the UI lock).
class MenuBar
{
public:
    static constexpr int32_t kStripHeight = 20;

    // pFrame: the frame the strip is painted in; null for a bar that is never shown.
    explicit MenuBar(Frame* pFrame = nullptr);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // Titles the menu, shows it in the strip when bInsert, records it and renumbers.
    void InstallMenu(const String& strTitle, const SharedPtr<PopupMenu>& menu, bool bInsert);
    SharedPtr<PopupMenu> GetMenu(uint32_t uIndex) const;
    uint32_t GetMenuCount() const noexcept { return uint32_t(m_menus.size()); }
    // A binding answers the command before any entry does.
    void BindCommand(uint32_t uCommandId, Object* pTarget, std::optional<uint32_t> argument, const String& strSlot);

    // Calls the slot of the binding or of the first entry (menus in order, depth first)
    // whose command number is uCommandId. True when one was found, also when it has no
    // target or its target lacks the slot (nothing is called then); false otherwise.
    bool HandleCommand(uint32_t uCommandId);

    // The command number of the enabled entry whose shortcut is the key with these
    // modifiers (the modifier word, plus kModalOptionBit for Option), or 0. A shortcut of a
    // character is matched against the key of that character (letters and digits), a
    // virtual-key shortcut against its key code.
    uint32_t FindShortcut(uint32_t uKey, uint32_t uModifiers) const;

    // The bar-wide numbering (after InstallMenu, insertions into and Clear of a bar menu).
    void RenumberCommandIds();

    MenuBarStrip* GetStrip() const noexcept { return m_pStrip; }
    // Called by the strip as it goes.
    void ForgetStrip(MenuBarStrip* pStrip) noexcept
    {
        if (m_pStrip == pStrip)
            m_pStrip = nullptr;
    }

private:
    struct Binding
    {
        Object* pTarget = nullptr;
        std::optional<uint32_t> argument;
        String strSlot;
    };
    static void Invoke(Object* pTarget, const std::optional<uint32_t>& argument, const String& strSlot);

    Frame* m_pFrame;
    MenuBarStrip* m_pStrip = nullptr; // a window of m_pFrame, made with the first shown menu
    std::vector<SharedPtr<PopupMenu>> m_menus;
    std::map<uint32_t, Binding> m_bindings;
};
} // namespace UI::Native
