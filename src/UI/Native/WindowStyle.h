#pragma once

namespace UI::Native
{
// How a native host window looks and behaves, made from its eight flags in field order or
// filled field by field from the defaults. On X11 the
// styles become window-manager hints:
// - bMovableModal (wins over every other flag): a dialog (_NET_WM_WINDOW_TYPE_DIALOG,
//   _NET_WM_STATE_MODAL, transient for the main window), fixed size;
// - else bBorderless: an override-redirect window, which no window manager decorates;
// - else bFloating: a utility window (_NET_WM_WINDOW_TYPE_UTILITY, transient for the
//   main window);
// - else a document window (_NET_WM_WINDOW_TYPE_NORMAL).
// bResizable leaves the size free; otherwise the minimum and maximum sizes are the size.
struct WindowStyle
{
    bool bBorderless = false;
    bool bFloating = false;
    bool bResizable = true;
    // Carried with the record and stored; the host window does not interpret them.
    bool bFlag3 = true;
    bool bFlag4 = true;
    bool bFlag5 = true;
    bool bFlag6 = false;
    bool bMovableModal = false;

    constexpr WindowStyle() noexcept = default;
    constexpr WindowStyle(bool borderless, bool floating, bool resizable, bool flag3, bool flag4, bool flag5,
                          bool flag6, bool movableModal) noexcept
        : bBorderless(borderless)
        , bFloating(floating)
        , bResizable(resizable)
        , bFlag3(flag3)
        , bFlag4(flag4)
        , bFlag5(flag5)
        , bFlag6(flag6)
        , bMovableModal(movableModal)
    {
    }

    bool operator==(const WindowStyle& other) const noexcept = default;
};

// The kind of native window a style gives.
enum class WindowKind
{
    Document,
    Floating,
    Borderless,
    MovableModal,
};

constexpr WindowKind KindOfStyle(const WindowStyle& style) noexcept
{
    if (style.bMovableModal)
        return WindowKind::MovableModal;
    if (style.bBorderless)
        return WindowKind::Borderless;
    if (style.bFloating)
        return WindowKind::Floating;
    return WindowKind::Document;
}
} // namespace UI::Native
