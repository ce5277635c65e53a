/*
 * Checks menus as data, without showing one: how entries are numbered, how a number leads to a
 * slot call, how shortcuts are matched, and what a popup reports. A menu bar numbers the entries
 * of its installed menus, and those numbers are what the command and shortcut lookups work with.
 * Popups take their choices from a ModalScript, which must be alive while Popup runs and hands out
 * its answers in order. Numbers change whenever a menu in the bar does, so the expected values
 * follow from the order in which each test adds its entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "UI/Native/MenuBar.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/PopupMenu.h"
#include "object/Object.h"

using UI::Native::MenuBar;
using UI::Native::ModalAnswer;
using UI::Native::ModalKind;
using UI::Native::ModalScript;
using UI::Native::PopupMenu;

namespace UI::Testing
{
// Records the slots a menu calls.
class MenuTarget : public Object
{
    // Entries name their slot by text, such as "1slotOpen()", so a slot has to be listed here to
    // be found. There is no slotClose, and the Close entry of FileAndEdit relies on that.
    TAMBORO_OBJECT(UI::Testing::MenuTarget, Object, SLOTS((slotOpen), (slotSave), (slotSelect, (uint, uValue))))

public:
    MenuTarget() : Object("Menu Target") {}
    // One text per call, in call order, with the argument added for slotSelect, so a test sees
    // both which slot ran and with what.
    std::vector<std::string> calls;
    void slotOpen() { calls.push_back("open"); }
    void slotSave() { calls.push_back("save"); }
    void slotSelect(uint uValue) { calls.push_back("select " + std::to_string(uValue)); }
};
} // namespace UI::Testing

using UI::Testing::MenuTarget;

namespace
{
SharedPtr<PopupMenu> NewMenu()
{
    return SharedPtr<PopupMenu>(new PopupMenu());
}

void AddCommand(PopupMenu& menu, const char* pszText, Object* pTarget, const char* pszSlot, uint32_t uKey = 0,
                uint32_t uModifiers = 0)
{
    // InsertItem takes the modifiers before the key, the reverse of this helper's own order. The
    // std::nullopt before the slot means that the slot is called without an argument.
    menu.InsertItem(false, pszText, false, pTarget, std::nullopt, pszSlot, uModifiers, uKey, SharedPtr<PopupMenu>(),
                    std::nullopt, std::nullopt);
}

// The command numbers of a menu's entries, separators as 0.
std::vector<uint32_t> Commands(const PopupMenu& menu)
{
    std::vector<uint32_t> commands;
    for (const PopupMenu::Item& item : menu.GetItems())
        commands.push_back(item.uCommand);
    return commands;
}

// File {Open, Close, -, Save} and Edit {Undo, Redo}, every entry calling a slot of the target.
struct FileAndEdit
{
    // Declared first and therefore destroyed last, so the target outlives the bar and the menus
    // that were given its address.
    MenuTarget target;
    MenuBar bar;
    SharedPtr<PopupMenu> file = NewMenu();
    SharedPtr<PopupMenu> edit = NewMenu();

    FileAndEdit()
    {
        // Open asks for Command and Save for Control, yet both are found with Ctrl in the shortcut
        // test.
        AddCommand(*file, "&Open...", &target, "1slotOpen()", 'O', PopupMenu::kShortcutCommand);
        AddCommand(*file, "&Close", &target, "1slotClose()");
        file->AddSeparator();
        AddCommand(*file, "&Save", &target, "1slotSave()", 'S', PopupMenu::kShortcutControl);
        edit->AddItem("&Undo");
        edit->AddItem("&Redo");
        // Installing gives the menu its title and numbers its entries: File gets 1, 2, 0 and 3,
        // Edit gets 4 and 5. The flag true puts the menu in the strip.
        bar.InstallMenu("&File", file, true);
        bar.InstallMenu("&Edit", edit, true);
    }
};
} // namespace

// Unlike the common convention in which a doubled ampersand shows one, here both go: "a&&b&"
// becomes "ab" and "&&" becomes empty. Entry texts and menu titles go through the same cleaning,
// also when a text is set later.
TEST(MenuModel, AmpersandsAreRemovedEverywhere)
{
    const struct
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"&File", "File"}, {"Save &As...", "Save As..."}, {"Cu&t", "Cut"}, {"&&", ""}, {"&", ""}, {"a&&b&", "ab"},
        {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(PopupMenu::CleanText(c.pszIn).GetCString()), c.pszOut) << c.pszIn;

    FileAndEdit menus;
    EXPECT_EQ(std::string(menus.file->GetTitle().GetCString()), "File");
    EXPECT_EQ(std::string(menus.file->GetItems()[0].strText.GetCString()), "Open...");
    menus.file->SetItemText(1, "Cl&ose &All");
    EXPECT_EQ(std::string(menus.file->GetItems()[1].strText.GetCString()), "Close All");
}

TEST(MenuModel, ABarNumbersItsEntriesDepthFirstAndAgainAfterEveryChange)
{
    FileAndEdit menus;
    EXPECT_EQ(Commands(*menus.file), (std::vector<uint32_t>{1, 2, 0, 3}));
    EXPECT_EQ(Commands(*menus.edit), (std::vector<uint32_t>{4, 5}));

    // Quit takes 4 and pushes Undo and Redo to 5 and 6, so a command number kept from before a
    // change may name another entry afterwards.
    menus.file->AddItem("Quit");
    EXPECT_EQ(Commands(*menus.file), (std::vector<uint32_t>{1, 2, 0, 3, 4}));
    EXPECT_EQ(Commands(*menus.edit), (std::vector<uint32_t>{5, 6}));

    // With File empty, Edit starts again at 1; an empty menu uses up no number.
    menus.file->Clear();
    EXPECT_EQ(menus.file->GetItemCount(), 0u);
    EXPECT_EQ(Commands(*menus.edit), (std::vector<uint32_t>{1, 2}));

    // A submenu's entries come right after the entry that holds it.
    SharedPtr<PopupMenu> recent = NewMenu();
    recent->AddItem("One");
    recent->AddItem("Two");
    menus.file->AddItem("New");
    // The entry Recent itself takes 2, its contents 3 and 4, and only then does Quit get 5. Edit
    // follows with 6 and 7.
    menus.file->AddSubmenu("Recent", recent);
    menus.file->AddItem("Quit");
    EXPECT_EQ(Commands(*menus.file), (std::vector<uint32_t>{1, 2, 5}));
    EXPECT_EQ(Commands(*recent), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(Commands(*menus.edit), (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(recent->GetParentMenu(), menus.file.Get());

    // A menu kept out of the strip keeps its own numbers and is still found.
    SharedPtr<PopupMenu> hidden = NewMenu();
    // The id 41 comes back as command 42, one more than given. Had the menu been in the strip, its
    // entry would have followed Redo as 8.
    hidden->AddItem("Hidden", false, std::nullopt, 41);
    menus.bar.InstallMenu("Hidden", hidden, false);
    EXPECT_EQ(Commands(*hidden), (std::vector<uint32_t>{42}));
    // The bar's index counts installed menus whether or not they are in the strip, so the hidden
    // one is third. An index past the last gives a null pointer.
    EXPECT_EQ(menus.bar.GetMenu(2).Get(), hidden.Get());
    EXPECT_FALSE(menus.bar.GetMenu(3));
}

// The result says whether the number was known, not whether a slot ran, which is why the recorded
// calls are checked as well.
TEST(MenuModel, HandleCommandCallsTheEntrysSlotThroughTheObjectModel)
{
    FileAndEdit menus;
    EXPECT_TRUE(menus.bar.HandleCommand(1));
    EXPECT_TRUE(menus.bar.HandleCommand(3));
    EXPECT_EQ(menus.target.calls, (std::vector<std::string>{"open", "save"}));

    // Close names a slot the target lacks: handled, nothing called. Undo has no target.
    EXPECT_TRUE(menus.bar.HandleCommand(2));
    EXPECT_TRUE(menus.bar.HandleCommand(4));
    EXPECT_EQ(menus.target.calls.size(), 2u);

    // No entry has 0 (separators carry it) or 99.
    EXPECT_FALSE(menus.bar.HandleCommand(0));
    EXPECT_FALSE(menus.bar.HandleCommand(99));

    // An entry with a slot argument calls the one-argument slot with it.
    menus.edit->InsertItem(false, "Select", false, &menus.target, 7u, "1slotSelect(uint)", 0, 0, SharedPtr<PopupMenu>(),
                           std::nullopt, std::nullopt);
    EXPECT_TRUE(menus.bar.HandleCommand(6));
    EXPECT_EQ(menus.target.calls.back(), "select 7");

    // A binding answers before the entries.
    menus.bar.BindCommand(1, &menus.target, std::nullopt, "1slotSave()");
    EXPECT_TRUE(menus.bar.HandleCommand(1));
    EXPECT_EQ(menus.target.calls.back(), "save");
    // 99 was unknown above. A binding makes it handled even with no target to call.
    menus.bar.BindCommand(99, nullptr, std::nullopt, String());
    EXPECT_TRUE(menus.bar.HandleCommand(99));
}

TEST(MenuModel, ShortcutsAreShownAndFoundWithControlStandingForCommand)
{
    MenuTarget target;
    PopupMenu menu;
    // The modifier bits are 0x08 for Control, 0x10 for Shift and 0x20 for Command, so 0x28 below
    // is Control with Command. The menu flags state Command the other way round: kMenuNoCommand is
    // set when it is absent. An entry without a key gets no character and only that flag, whatever
    // its modifier bits say.
    AddCommand(menu, "Control-O", &target, "1slotOpen()", 79, 0x08);
    AddCommand(menu, "Control-Command-O", &target, "1slotOpen()", 79, 0x28);
    AddCommand(menu, "Flags only", &target, "1slotOpen()", 0, 0x38);
    const std::vector<PopupMenu::Item>& items = menu.GetItems();
    EXPECT_EQ(items[0].uCommandChar, 79u);
    EXPECT_EQ(items[0].uMenuModifiers, uint32_t(PopupMenu::kMenuControl | PopupMenu::kMenuNoCommand));
    EXPECT_EQ(items[1].uMenuModifiers, uint32_t(PopupMenu::kMenuControl));
    EXPECT_EQ(items[2].uCommandChar, 0u);
    EXPECT_EQ(items[2].uMenuModifiers, uint32_t(PopupMenu::kMenuNoCommand));

    FileAndEdit menus;
    const uint32_t kCtrl = 0x08;
    EXPECT_EQ(menus.bar.FindShortcut('O', kCtrl), 1u) << "Command-O is Ctrl+O here";
    EXPECT_EQ(menus.bar.FindShortcut('S', kCtrl), 3u);
    EXPECT_EQ(menus.bar.FindShortcut('O', 0), 0u);
    // The modifiers have to match exactly: Shift on top of Ctrl finds nothing. The result 0 means
    // no entry, which works because numbering starts at 1.
    EXPECT_EQ(menus.bar.FindShortcut('O', kCtrl | 0x10), 0u);
    AddCommand(*menus.edit, "Lower-case key", &menus.target, "1slotOpen()", 'k', PopupMenu::kShortcutCommand);
    EXPECT_EQ(menus.bar.FindShortcut('K', kCtrl), 6u) << "a command character names its key in either case";
    menus.file->SetItemEnabled(0, false);
    EXPECT_EQ(menus.bar.FindShortcut('O', kCtrl), 0u) << "a disabled entry is not chosen";

    // A virtual-key shortcut: F2 with Shift.
    menus.edit->SetItemShortcut(1, false, true, false, false, 113, "Shift+F2");
    EXPECT_EQ(menus.bar.FindShortcut(113, 0x10), 5u);
    menus.edit->ClearItemShortcut(1);
    EXPECT_EQ(menus.bar.FindShortcut(113, 0x10), 0u);
}

TEST(MenuModel, VirtualKeyShortcutsTakeTheMenuCharacterAndGlyphOfTheirKey)
{
    const struct
    {
        uint16_t uKey;
        uint32_t uChar;
        uint8_t uGlyph;
    } cases[] = {{113, 0xF705, 0x70}, {36, 0xF729, 0},     {13, 13, 0x0B},      {4096, 13, 0x04},  {27, 27, 0x1B},
                 {65, 65, 0},         {124, 0xF710, 0x87}, {123, 0xF70F, 0x7A}, {46, 0xF728, 0x0A}};
    PopupMenu menu;
    menu.AddItem("Entry");
    for (const auto& c : cases)
    {
        // The same entry is reused, so each key must replace all that the one before it left: key
        // 36 has to reset the glyph 0x70 of key 113 to 0.
        menu.SetItemShortcut(0, true, false, false, true, c.uKey, "text");
        const PopupMenu::Item& item = menu.GetItems()[0];
        EXPECT_EQ(item.uCommandChar, c.uChar) << c.uKey;
        EXPECT_EQ(item.uGlyph, c.uGlyph) << c.uKey;
        EXPECT_EQ(item.uMenuModifiers, uint32_t(PopupMenu::kMenuControl)) << c.uKey;
    }
    menu.ClearItemShortcut(0);
    EXPECT_EQ(menu.GetItems()[0].uCommandChar, 0u);
    EXPECT_FALSE(menu.GetItems()[0].bHasShortcut);
    EXPECT_TRUE(menu.GetItems()[0].strShortcutText.IsEmpty());

    EXPECT_EQ(UI::Native::KeyToMenuGlyph(35), std::nullopt) << "End has no glyph";
    EXPECT_EQ(UI::Native::KeyToMenuGlyph(112), std::optional<uint8_t>(0x6F));
}

TEST(MenuModel, IndicesBeyondTheEntriesDoNothing)
{
    PopupMenu menu;
    menu.AddItem("Only", false, 5u);
    // The menu has one entry, so index 3 is out of range for each of these calls. Setters ignore
    // it, the submenu getter gives null and the data getter gives no value.
    menu.SetItemText(3, "x");
    menu.SetItemEnabled(3, false);
    menu.SetItemChecked(3, true);
    menu.SetItemShortcut(3, true, true, true, true, 65, "x");
    menu.ClearItemShortcut(3);
    menu.SetItemData(3, 1u);
    EXPECT_FALSE(menu.GetItemSubmenu(3));
    EXPECT_EQ(menu.GetItemData(3), std::nullopt);
    EXPECT_EQ(menu.GetItemData(0), std::optional<uint32_t>(5));
    EXPECT_EQ(menu.GetItemCount(), 1u);
}

TEST(MenuPopup, AScriptChoosesEntriesByPathAndGetsTheirIds)
{
    PopupMenu menu;
    menu.AddItem("Zero");
    menu.AddItem("One");
    menu.AddSeparator();
    menu.AddItem("Three");
    // An entry given an id reports that id when chosen; the ones without report their position in
    // the menu.
    menu.AddItem("Thousand", false, std::nullopt, 1000);
    SharedPtr<PopupMenu> sub = NewMenu();
    sub->AddItem("Inner", false, std::nullopt, 9003);
    menu.AddSubmenu("More", sub, 77);

    ModalScript script{ModalAnswer::Choose("Zero"),       ModalAnswer::Choose("One"),
                       ModalAnswer::Choose("Three"),      ModalAnswer::Choose("Thousand"),
                       ModalAnswer::Choose("More/Inner"), ModalAnswer::Press(UI::Native::kKeyEscape),
                       ModalAnswer::Choose("Not there")};
    const Point at(10, 10);
    // The flag tells the choice of position 0 from a dismissal, which also carries 0. Escape and a
    // text that is not in the menu both count as dismissals.
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 0}));
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 1}));
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 3})) << "the separator counts as a position";
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 1000}));
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 9003})) << "a submenu entry reports its own id";
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{false, 0}));
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{false, 0}));

    ASSERT_EQ(script.GetQuestions().size(), 7u);
    EXPECT_EQ(script.GetQuestions()[0].eKind, ModalKind::Menu);
    std::vector<std::string> choices;
    // The script sees only what can be chosen: no separator, and no "More" by itself, just the
    // path to the entry inside it.
    for (const String& str : script.GetQuestions()[0].choices)
        choices.emplace_back(str.GetCString());
    EXPECT_EQ(choices, (std::vector<std::string>{"Zero", "One", "Three", "Thousand", "More/Inner"}));
    EXPECT_EQ(script.GetUnansweredCount(), 0u);
    // The eighth popup finds no answer left. "Not there" did use up an answer, so it is not among
    // the unanswered.
    EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{false, 0})) << "a used-up script dismisses";
    EXPECT_EQ(script.GetUnansweredCount(), 1u);
}

TEST(MenuPopup, PopupNumbersTheMenuAndItsSubmenusDepthFirst)
{
    PopupMenu menu;
    SharedPtr<PopupMenu> a = NewMenu();
    SharedPtr<PopupMenu> aa = NewMenu();
    SharedPtr<PopupMenu> b = NewMenu();
    aa->AddItem("deep");
    a->AddSubmenu("aa", aa);
    menu.AddSubmenu("a", a);
    menu.AddSubmenu("b", b);
    // Gives Popup an answer so that it returns at once; the ids it assigned on the way are what is
    // checked.
    ModalScript script{ModalAnswer::Press(UI::Native::kKeyEscape)};
    menu.Popup(Point());
    EXPECT_EQ(menu.GetMenuId(), 1);
    EXPECT_EQ(a->GetMenuId(), 2);
    EXPECT_EQ(aa->GetMenuId(), 3);
    // The numbering finishes a and its child aa before it reaches b. An empty menu still gets an
    // id.
    EXPECT_EQ(b->GetMenuId(), 4);
    // The first argument is a menu id and the second an entry number that starts at 1, so (3, 1)
    // is the first entry of aa, at position 0. An entry or a menu that does not exist gives no
    // choice.
    EXPECT_EQ(menu.ChoiceOf(3, 1), (PopupMenu::Choice{true, 0}));
    EXPECT_EQ(menu.ChoiceOf(3, 2), (PopupMenu::Choice{false, 0}));
    EXPECT_EQ(menu.ChoiceOf(9, 1), (PopupMenu::Choice{false, 0}));
}

TEST(MenuPopup, WithoutAScriptOrADisplayNothingIsChosen)
{
    // The UI tests run without a display.
    PopupMenu menu;
    menu.AddItem("Entry");
    // An empty DISPLAY counts as none, the same as an unset one.
    if (getenv("DISPLAY") && *getenv("DISPLAY"))
        GTEST_SKIP() << "a display is set; the menu would be shown";
    EXPECT_EQ(menu.Popup(Point(5, 5)), (PopupMenu::Choice{false, 0}));
}
