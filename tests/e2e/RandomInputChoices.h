#pragma once

// What a random user does next, from what the screen shows: the program's windows are looked
// at (its main window, an alert, a menu, any other dialog), and the next action is drawn from a
// table of weights for the window on top. The weights lead to the program's dialogs (the
// channels' folder buttons, "+", the command menu by the folder icon or a right click, its
// Open, Save As and Bounce entries) and press inside them (their buttons along the bottom,
// their lists, typed names), and ask now and then to close a window or the program (close
// requests to the main window while a dialog or an alert is open among them).
//
// The draws come from a seeded generator of its own arithmetic, so that a seed means the same
// draws on every machine; what they lead to also depends on what the screen shows when each
// is drawn.

#include "AlertDriver.h"
#include "FileDialogDriver.h"
#include "ProgramDriver.h"
#include "RandomInputLog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace E2E::RandomUser
{
// ---- What the screen shows

enum class WindowKind
{
    Main,   // the editor's window
    Alert,  // a message or a question
    Menu,   // a menu (override-redirect: never the window manager's)
    Dialog, // any other window of the program: a file dialog, the bounce dialog, the about box
};

struct ProgramWindow
{
    ::Window window = 0;
    WindowKind kind = WindowKind::Dialog;
    ScreenRect rect;
};

// The screen the run's X server has.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// The program's windows on the screen, bottom to top: every viewable top-level window that
// lies on the screen (the test's own are gone before it looks; a window manager's helper
// windows lie off the screen or are a pixel wide).
struct Scene
{
    std::vector<ProgramWindow> windows;

    const ProgramWindow* Top() const { return windows.empty() ? nullptr : &windows.back(); }
    // The topmost window that a close request reaches (menus take none).
    const ProgramWindow* TopClosable() const
    {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (it->kind != WindowKind::Menu)
                return &*it;
        return nullptr;
    }
    const ProgramWindow* Main() const
    {
        for (const ProgramWindow& window : windows)
            if (window.kind == WindowKind::Main)
                return &window;
        return nullptr;
    }
};

inline Scene Look(const Screen& screen)
{
    Scene scene;
    const AlertDriver alerts(screen);
    for (::Window window : screen.TopLevels())
    {
        // A window that goes away while it is looked at fails the requests: it is left out.
        XWindowAttributes attributes{};
        ::Window child = 0;
        ProgramWindow found{window, WindowKind::Dialog, {}};
        if (!XGetWindowAttributes(screen.X(), window, &attributes) ||
            !XTranslateCoordinates(screen.X(), window, DefaultRootWindow(screen.X()), 0, 0, &found.rect.x,
                                   &found.rect.y, &child))
            continue;
        found.rect.width = attributes.width;
        found.rect.height = attributes.height;
        if (found.rect.width < 8 || found.rect.height < 8 || found.rect.x >= kScreenWidth ||
            found.rect.y >= kScreenHeight || found.rect.x + found.rect.width <= 0 ||
            found.rect.y + found.rect.height <= 0)
            continue;
        if (attributes.override_redirect)
            found.kind = WindowKind::Menu;
        else if (screen.Title(window) == kProductTitle && found.rect.width == DefaultSkin::kEditorWidth)
            found.kind = WindowKind::Main;
        else if (alerts.IsAlert(window))
            found.kind = WindowKind::Alert;
        scene.windows.push_back(found);
    }
    return scene;
}

// ---- The draws

// A small generator with arithmetic of its own (splitmix64): the same seed draws the same
// numbers everywhere.
class Draws
{
public:
    explicit Draws(uint64_t uSeed) : m_uState(uSeed) {}
    uint64_t Next()
    {
        uint64_t z = (m_uState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from iLow to iHigh, both included.
    int Between(int iLow, int iHigh) { return iLow + int(Next() % uint64_t(iHigh - iLow + 1)); }
    bool OneIn(int iTimes) { return Between(1, iTimes) == 1; }
    template <typename T>
    T Among(const std::vector<T>& items)
    {
        return items[size_t(Between(0, int(items.size()) - 1))];
    }

private:
    uint64_t m_uState;
};

// How long the action may take to show what it does before the next one is drawn: not at
// all, a moment (a click anywhere, a key), or until a window comes (a folder button, a menu's
// entry, a close request: the dialog, the question or the end the next draw should find).
enum class Settle
{
    Instant,
    Moment,
    ForWindow,
};

// What the chooser makes: the action, and how long it may take to show what it does.
struct Choice
{
    Action action;
    Settle settle = Settle::Instant;
};

class Chooser
{
public:
    // With bWindowManager the manager's close request joins the choices; without bEndings no
    // close request and no SIGTERM are drawn (one life for the whole run).
    Chooser(uint64_t uSeed, bool bWindowManager, bool bEndings)
        : m_draws(uSeed)
        , m_bWindowManager(bWindowManager)
        , m_bEndings(bEndings)
    {
    }

    Choice Next(const Scene& scene)
    {
        const ProgramWindow* pTop = scene.Top();
        if (!pTop)
            return {KeyAction({"Escape"}), Settle::Moment};
        switch (pTop->kind)
        {
        case WindowKind::Main:
            return OnMain(*pTop);
        case WindowKind::Menu:
            return OnMenu(*pTop, scene);
        case WindowKind::Alert:
            return OnAlert(*pTop, scene);
        case WindowKind::Dialog:
            return OnDialog(*pTop, scene);
        }
        return {KeyAction({"Escape"}), Settle::Moment};
    }

private:
    struct Weighted
    {
        int iWeight;
        std::function<Choice()> fnMake;
    };
    Choice Pick(const std::vector<Weighted>& table)
    {
        int iTotal = 0;
        for (const Weighted& entry : table)
            iTotal += entry.iWeight;
        int iDraw = m_draws.Between(1, iTotal);
        for (const Weighted& entry : table)
        {
            iDraw -= entry.iWeight;
            if (entry.iWeight > 0 && iDraw <= 0)
                return entry.fnMake();
        }
        return table.back().fnMake();
    }

    // ---- The editor on top

    Choice OnMain(const ProgramWindow& main)
    {
        const auto at = [&](EditorPoint pt) { return std::make_pair(main.rect.x + pt.x, main.rect.y + pt.y); };
        const auto clickAt = [&](EditorPoint pt, unsigned uButton, bool bOpens) {
            const auto [x, y] = at(pt);
            return Choice{PointAction(Verb::Click, uButton, x, y), bOpens ? Settle::ForWindow : Settle::Moment};
        };
        const int iStrips =
            (DefaultSkin::kChannelViewHeight - DefaultSkin::kChannelTopHeight) / DefaultSkin::kStripHeight;
        return Pick({
            // A channel's folder button: the file dialog that picks its sample.
            {14, [&] { return clickAt(StripControl(m_draws.Between(0, 9), "ChannelFileButtonRect"), 1, true); }},
            // The command menu: the folder icon, or a right click on a strip.
            {8, [&] { return clickAt(MasterlessPoint("FolderIconRect"), 1, true); }},
            {5, [&] { return clickAt(StripBody(m_draws.Between(0, iStrips - 1)), 3, true); }},
            {3, [&] { return clickAt(MasterControl("MasterAddButtonRect"), 1, true); }},
            {2, [&] { return clickAt(MasterControl("MasterDeleteButtonRect"), 1, true); }},
            {2, [&] { return clickAt(MasterControl("MasterInfoButtonRect"), 1, true); }},
            {4,
             [&] {
                 return clickAt(MasterControl(m_draws.Among<const char*>(
                                    {"MasterPlayButtonRect", "MasterRecordButtonRect", "MasterSongModeButtonRect",
                                     "MasterSlaveToHostButtonRect"})),
                                1, false);
             }},
            {3,
             [&] {
                 return clickAt(StepperArrow(m_draws.Among<const char*>(
                                                 {"MasterPatternDisplayStepperRect", "MasterSwingDisplayStepperRect"}),
                                             m_draws.OneIn(2)),
                                1, false);
             }},
            {2,
             [&] {
                 return clickAt(MasterlessPoint(m_draws.OneIn(2) ? "ChannelViewProjectStepUpButtonRect"
                                                                 : "ChannelViewProjectStepDownButtonRect"),
                                1, true);
             }},
            {5, [&] { return clickAt(StepCell(m_draws.Between(0, iStrips - 1), m_draws.Between(0, 15)), 1, false); }},
            {5,
             [&] {
                 return clickAt(
                     StripControl(m_draws.Between(0, iStrips - 1),
                                  m_draws.Among<const char*>({"ChannelBangButtonRect", "ChannelMuteButtonRect",
                                                              "ChannelSoloButtonRect", "ChannelFileStepDownButtonRect",
                                                              "ChannelFileStepUpButtonRect"})),
                     1, false);
             }},
            {10,
             [&] {
                 return Choice{RandomClickIn(main.rect), Settle::Moment};
             }},
            {3,
             [&] {
                 return Choice{RandomPointAction(Verb::DoubleClick, main.rect), Settle::Moment};
             }},
            {5,
             [&] {
                 return Choice{RandomDragIn(main.rect), Settle::Instant};
             }},
            {2,
             [&] {
                 // A pattern dragged out of the editor by its handle (written to a file on the way).
                 const auto [x, y] = at(MasterControl("MasterMidiDragRect"));
                 Action drag = PointAction(Verb::Drag, 1, x, y);
                 drag.x1 = m_draws.Between(0, kScreenWidth - 1);
                 drag.y1 = m_draws.Between(0, kScreenHeight - 1);
                 return Choice{drag, Settle::Instant};
             }},
            {5,
             [&] {
                 return Choice{RandomWheelIn(main.rect), Settle::Instant};
             }},
            {8,
             [&] {
                 return Choice{RandomKey(), Settle::Moment};
             }},
            {3,
             [&] {
                 return Choice{RandomChord(), Settle::Moment};
             }},
            {1,
             [&] {
                 return Choice{TypeAction(RandomName()), Settle::Instant};
             }},
            {m_bEndings ? 2 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Main), Settle::ForWindow};
             }},
            {m_bEndings && m_bWindowManager ? 1 : 0,
             [&] {
                 return Choice{CloseAction(Verb::NetClose, Target::Main), Settle::ForWindow};
             }},
            {m_bEndings ? 1 : 0,
             [&] {
                 return Choice{TerminateAction(), Settle::ForWindow};
             }},
        });
    }

    // ---- A menu on top

    Choice OnMenu(const ProgramWindow& menu, const Scene& scene)
    {
        const int iRows = std::max(1, (menu.rect.height - 2 * kMenuBorder) / kMenuRow);
        return Pick({
            {30,
             [&] {
                 // A row, as far down as the menu reaches (separators included).
                 return Choice{PointAction(Verb::Click, 1, menu.rect.x + m_draws.Between(4, menu.rect.width - 4),
                                           menu.rect.y + m_draws.Between(1, menu.rect.height - 2)),
                               Settle::ForWindow};
             }},
            {6,
             [&] {
                 Action move = PointAction(Verb::Move, 1, menu.rect.x + m_draws.Between(4, menu.rect.width - 4),
                                           menu.rect.y + MenuItemCentre(m_draws.Between(0, iRows - 1)));
                 return Choice{move, Settle::Moment};
             }},
            {20,
             [&] {
                 return Choice{KeyAction({m_draws.Among<std::string>({"Up", "Down", "Down", "Left", "Right", "Return",
                                                                      "Escape", "space", "Home", "End"})}),
                               Settle::Moment};
             }},
            {6,
             [&] {
                 return Choice{RandomClickIn({0, 0, kScreenWidth, kScreenHeight}), Settle::Moment};
             }},
            {4,
             [&] {
                 return Choice{RandomWheelIn(menu.rect), Settle::Instant};
             }},
            {m_bEndings ? 3 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Main), Settle::ForWindow};
             }},
            {m_bEndings ? 1 : 0,
             [&] {
                 return Choice{TerminateAction(), Settle::ForWindow};
             }},
            {scene.Main() ? 2 : 0,
             [&] {
                 return Choice{RandomClickIn(scene.Main()->rect), Settle::Moment};
             }},
        });
    }

    // ---- An alert on top

    Choice OnAlert(const ProgramWindow& alert, const Scene& scene)
    {
        return Pick({
            {30,
             [&] {
                 // Along the row of buttons at the bottom.
                 return Choice{
                     PointAction(
                         Verb::Click, 1, alert.rect.x + m_draws.Between(kAlertMargin, alert.rect.width - kAlertMargin),
                         alert.rect.y + alert.rect.height - kAlertMargin - m_draws.Between(2, kAlertButtonHeight - 2)),
                     Settle::Moment};
             }},
            {6,
             [&] {
                 return Choice{RandomClickIn(alert.rect), Settle::Moment};
             }},
            {15,
             [&] {
                 return Choice{KeyAction({m_draws.Among<std::string>(
                                   {"Return", "Escape", "space", "Tab", "Left", "Right", "KP_Enter", "n", "y"})}),
                               Settle::Moment};
             }},
            {m_bEndings ? 4 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Top), Settle::ForWindow};
             }},
            {m_bEndings ? 4 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Main), Settle::ForWindow};
             }},
            {m_bEndings && m_bWindowManager ? 2 : 0,
             [&] {
                 return Choice{CloseAction(Verb::NetClose, m_draws.OneIn(2) ? Target::Top : Target::Main),
                               Settle::ForWindow};
             }},
            {m_bEndings ? 2 : 0,
             [&] {
                 return Choice{TerminateAction(), Settle::ForWindow};
             }},
            {scene.Main() ? 4 : 0,
             [&] {
                 return Choice{RandomClickIn(scene.Main()->rect), Settle::Moment};
             }},
        });
    }

    // ---- A dialog on top (a file dialog, the bounce dialog, the about box)

    Choice OnDialog(const ProgramWindow& dialog, const Scene& scene)
    {
        const ScreenRect& rect = dialog.rect;
        return Pick({
            {18,
             [&] {
                 return Choice{RandomClickIn(rect), Settle::Moment};
             }},
            {12,
             [&] {
                 // The buttons lie along the bottom, on the right.
                 return Choice{PointAction(Verb::Click, 1, rect.x + m_draws.Between(rect.width / 3, rect.width - 4),
                                           rect.y + rect.height - m_draws.Between(6, 40)),
                               Settle::Moment};
             }},
            {4,
             [&] {
                 // The folder one up, or a place beside the list.
                 const bool bUp = m_draws.OneIn(2);
                 return Choice{
                     PointAction(Verb::Click, 1, rect.x + (bUp ? DialogLayout::kUpX : DialogLayout::kPlaceX),
                                 rect.y + (bUp ? DialogLayout::kUpY : DialogLayout::PlaceY(m_draws.Between(0, 4)))),
                     Settle::Moment};
             }},
            {8,
             [&] {
                 // A row of the list (a double click opens a folder, or takes a file).
                 return Choice{PointAction(m_draws.OneIn(2) ? Verb::DoubleClick : Verb::Click, 1,
                                           rect.x + DialogLayout::kListLeft + m_draws.Between(10, 300),
                                           rect.y + DialogLayout::RowY(m_draws.Between(0, DialogLayout::kRows - 1))),
                               Settle::Moment};
             }},
            {10,
             [&] {
                 return Choice{TypeAction(RandomName()), Settle::Instant};
             }},
            {14,
             [&] {
                 return Choice{KeyAction({m_draws.Among<std::string>({"Return", "Return", "Escape", "Tab", "space",
                                                                      "Up", "Down", "Left", "Right", "BackSpace",
                                                                      "Delete", "Home", "End", "Page_Down"})}),
                               Settle::Moment};
             }},
            {3,
             [&] {
                 return Choice{ChordAction({"Control_L", m_draws.Among<std::string>({"a", "c", "v", "x", "z"})}),
                               Settle::Instant};
             }},
            {4,
             [&] {
                 return Choice{RandomWheelIn(rect), Settle::Instant};
             }},
            {2,
             [&] {
                 return Choice{RandomDragIn(rect), Settle::Instant};
             }},
            {m_bEndings ? 4 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Top), Settle::ForWindow};
             }},
            {m_bEndings ? 6 : 0,
             [&] {
                 return Choice{CloseAction(Verb::Close, Target::Main), Settle::ForWindow};
             }},
            {m_bEndings && m_bWindowManager ? 3 : 0,
             [&] {
                 return Choice{CloseAction(Verb::NetClose, m_draws.OneIn(2) ? Target::Top : Target::Main),
                               Settle::ForWindow};
             }},
            {m_bEndings ? 3 : 0,
             [&] {
                 return Choice{TerminateAction(), Settle::ForWindow};
             }},
            {scene.Main() ? 4 : 0,
             [&] {
                 return Choice{RandomClickIn(scene.Main()->rect), Settle::Moment};
             }},
        });
    }

    // ---- Actions

    // An action at a point, kept on the screen (a window may reach over its edge).
    static Action PointAction(Verb verb, unsigned uButton, int x, int y)
    {
        Action action;
        action.verb = verb;
        action.uButton = uButton;
        action.x = std::clamp(x, 0, kScreenWidth - 1);
        action.y = std::clamp(y, 0, kScreenHeight - 1);
        return action;
    }
    static Action KeyAction(const std::vector<std::string>& keys)
    {
        Action action;
        action.verb = Verb::Key;
        action.keys = keys;
        return action;
    }
    static Action ChordAction(const std::vector<std::string>& keys)
    {
        Action action = KeyAction(keys);
        action.verb = Verb::Chord;
        return action;
    }
    static Action TypeAction(const std::string& strText)
    {
        Action action;
        action.verb = Verb::Type;
        action.strText = strText;
        return action;
    }
    static Action TerminateAction()
    {
        Action action;
        action.verb = Verb::Terminate;
        return action;
    }
    static Action CloseAction(Verb verb, Target target)
    {
        Action action;
        action.verb = verb;
        action.target = target;
        return action;
    }
    // The centre of a rectangle of the skin that lies in the channel view's top (no master
    // view offset).
    static EditorPoint MasterlessPoint(const char* pszRect)
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        return {rect.x + rect.width / 2, rect.y + rect.height / 2};
    }
    Action RandomPointAction(Verb verb, const ScreenRect& rect)
    {
        return PointAction(verb, 1, rect.x + m_draws.Between(0, rect.width - 1),
                           rect.y + m_draws.Between(0, rect.height - 1));
    }
    // Mostly the left button, now and then the right one, rarely the middle one.
    Action RandomClickIn(const ScreenRect& rect)
    {
        Action action = RandomPointAction(Verb::Click, rect);
        const int iDraw = m_draws.Between(1, 10);
        action.uButton = iDraw <= 7 ? 1 : iDraw <= 9 ? 3 : 2;
        return action;
    }
    Action RandomDragIn(const ScreenRect& rect)
    {
        Action action = RandomPointAction(Verb::Drag, rect);
        action.x1 = std::clamp(action.x + m_draws.Between(-200, 200), std::max(rect.x, 0),
                               std::min(rect.x + rect.width, kScreenWidth) - 1);
        action.y1 = std::clamp(action.y + m_draws.Between(-120, 120), std::max(rect.y, 0),
                               std::min(rect.y + rect.height, kScreenHeight) - 1);
        return action;
    }
    Action RandomWheelIn(const ScreenRect& rect)
    {
        Action action = RandomPointAction(Verb::Wheel, rect);
        action.uButton = m_draws.OneIn(2) ? kWheelUp : kWheelDown;
        action.iNotches = m_draws.Between(1, 6);
        return action;
    }
    Action RandomKey()
    {
        static const std::vector<std::string> kKeys = {"Return", "Escape",  "space",     "space",     "Tab",    "Up",
                                                       "Down",   "Left",    "Right",     "BackSpace", "Delete", "Home",
                                                       "End",    "Page_Up", "Page_Down", "a",         "s",      "o",
                                                       "n",      "1",       "2",         "plus",      "minus"};
        return KeyAction({m_draws.Among(kKeys)});
    }
    Action RandomChord()
    {
        static const std::vector<std::vector<std::string>> kChords = {
            {"Control_L", "s"}, {"Control_L", "o"}, {"Control_L", "n"}, {"Control_L", "a"},  {"Control_L", "c"},
            {"Control_L", "v"}, {"Control_L", "x"}, {"Control_L", "z"}, {"Control_L", "q"},  {"Control_L", "w"},
            {"Control_L", "b"}, {"Shift_L", "Tab"}, {"Alt_L", "F4"},    {"Shift_L", "space"}};
        return ChordAction(m_draws.Among(kChords));
    }
    // A name to type: names of the files in the home, folders to go to, names that are odd for
    // a file system or for a format string, random letters, a long name. Never a path outside
    // the home: what a user saves where they choose is theirs.
    std::string RandomName()
    {
        static const std::vector<std::string> kNames = {
            "kit",        "Kit 2",       "drums.tamboro", "tone-a.wav", "Samples/tone-b.wav",
            "~/Samples/", "..",          "../home",       ".",          "~",
            "x.aif",      "pattern.mid", "Bounce",        "%s%n%x",     " spaced name ",
            "\"quoted\"", "a/b/c",       "*.wav",         "??",         "Kits/second.tamboro",
            ".hidden",    "-",           "name.",         "bounce.wav"};
        if (m_draws.OneIn(4))
        {
            static const std::string kLetters = "abcdefghijklmnopqrstuvwxyz0123456789 ._-";
            std::string strName;
            const int iLength = m_draws.OneIn(8) ? m_draws.Between(100, 300) : m_draws.Between(1, 16);
            for (int i = 0; i < iLength; ++i)
                strName += kLetters[size_t(m_draws.Between(0, int(kLetters.size()) - 1))];
            return strName;
        }
        return m_draws.Among(kNames);
    }

    Draws m_draws;
    bool m_bWindowManager;
    bool m_bEndings;
};
} // namespace E2E::RandomUser
