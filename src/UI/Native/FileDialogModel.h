#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UI/Native/FileDialog.h"

namespace UI::Native
{
// What the dialog window shows and does, apart from drawing: the entries of the current
// folder (folders first, then the files: those the filter lets through in the open dialog,
// all in the save dialog, none in the folder dialog; each group in natural, case-insensitive
// order; hidden entries only when asked), the selected entry and the first row shown, the
// places beside the list, the typed name, a message about a folder that cannot be read, and
// the answer to Return: a chosen path, or, in the save dialog, the question whether an
// existing file may be replaced. The window draws it and feeds it keys and clicks.
//
// Packages: with bPackagesAreItems (open and save dialogs) a folder named with one of the
// state's extensions (a kit bundle "My Kit.tamboro") is one item; a save dialog takes every
// kit bundle (kKitBundleExtension) so, whatever it was asked. A package is listed, selected and
// answered as a file (the save dialog asks before it answers an existing one), and never
// entered by any way: a list click, a typed name or path, a place or the start folder that
// names a folder in or of a package opens the folder that holds the package, with the
// package selected. The save dialog never answers a name inside a package, and the folder
// remembered for an answer inside a package (a file typed by its path in an open dialog) is
// the one that holds the package.
class FileDialogModel
{
public:
    enum class Step
    {
        Stay,       // nothing chosen (no name, a name the open dialog does not list)
        AskReplace, // save: the file exists; Confirm answers
        Done        // Result() holds the choice
    };
    struct Entry
    {
        String strName;
        bool bFolder = false;
    };
    struct Place
    {
        String strLabel;
        FolderPath folder;
    };

    // With bPackagesAreItems (open and save dialogs) packages are items (see above).
    FileDialogModel(FileDialogRequest::Kind eKind, const FileDialogState* pState, const FolderPath& folder,
                    const String& strDefaultName, bool bPackagesAreItems = false);

    // The folder a dialog opens in: the requested one when it exists; when it names a file (a
    // remembered location is a chosen file's path), that file's folder, with the file's name in
    // pFileName; else the program's data folder, then home. Never the file system root unless
    // that is all there is.
    static FolderPath StartFolder(const FolderPath& requested, String* pFileName = nullptr);

    const FolderPath& GetFolder() const noexcept { return m_folder; }
    // Changes to the folder and lists it. A folder that cannot be read is still entered, with
    // an empty list and a message; false when it does not exist (nothing changes but the message).
    // A folder in or of a package opens the package's own folder instead, the package selected.
    bool SetFolder(const FolderPath& folder);
    // Lists the folder again; a folder that has gone leaves an empty list and a message.
    void Refresh();
    // Whether the folder changed on disk since it was listed (gone, or entries added or removed).
    bool HasChangedOnDisk() const;
    // The folder above; from a folder that has gone, the nearest one above it that exists.
    bool GoUp();
    const std::vector<Entry>& GetEntries() const noexcept { return m_entries; }
    const String& GetMessage() const noexcept { return m_strMessage; }
    const std::vector<Place>& GetPlaces() const noexcept { return m_places; }
    void ChoosePlace(size_t uIndex);

    bool GetShowHidden() const noexcept { return m_bShowHidden; }
    void SetShowHidden(bool bShow);

    // The selected entry (-1: none) and the first entry the list shows for uRows visible rows.
    int32_t GetSelected() const noexcept { return m_iSelected; }
    size_t GetTop() const noexcept { return m_uTop; }
    // Selects the entry and scrolls it into view: a file's name becomes the typed name, a
    // folder's too in the open and folder dialogs (Return then enters it). The selected item's
    // path goes to the selection report.
    void Select(int32_t iIndex, size_t uRows);
    // Moves the selection by the rows (Up/Down, Page Up/Down), clamped to the list.
    void MoveSelection(int32_t iRows, size_t uRows);
    void ScrollTo(size_t uTop, size_t uRows);
    // Type-ahead: selects the first entry whose name starts with the text, case-insensitively.
    bool SelectByPrefix(const String& strPrefix, size_t uRows);
    // Double-click or Return on the list: a folder is entered, a file answered as typed.
    Step Activate(int32_t iIndex);

    const String& GetName() const noexcept { return m_strName; }
    void SetName(const String& strName)
    {
        m_strName = strName;
        m_bNameSelected = false;
    }
    // A name that came from the list stays selected until the user edits it: typing replaces
    // it, Backspace takes it away whole, as in a text field whose text is selected.
    bool IsNameSelected() const noexcept { return m_bNameSelected; }
    // Ctrl+A or Ctrl+L in the name field: the whole name selected, for the next key to replace.
    void SelectName() noexcept { m_bNameSelected = !m_strName.IsEmpty(); }
    // Typing: text that holds neither NUL nor control characters is appended (UTF-8). A typed
    // name may be a path: absolute ("/..."), in the home folder ("~" or "~/..."), or relative
    // to the current folder ("a/b", "../c").
    void TypeText(const String& strText);
    void TypeCharacter(char c) { TypeText(String(&c, 1)); }
    void Backspace();

    // A click on an entry: a file becomes the name, a folder is entered.
    void Choose(size_t uIndex);
    // Return: a typed folder (name or path) is entered; otherwise the name is answered by kind.
    // A path to a file in another existing folder answers that file.
    Step Return();
    // The answer to AskReplace: true chooses the file, false goes back to the name.
    Step Confirm(bool bReplace);
    const String& GetResult() const noexcept { return m_strResult; }
    // The folder the dialog remembers among its recent folders for the chosen path: the chosen
    // folder itself (folder dialog), or the folder that holds the chosen item, outside the
    // package it may lie in.
    FolderPath FolderToRemember(const String& strChosen) const;

    // The recent folders of all dialogs (newest first), kept in the user's configuration folder.
    static std::vector<FolderPath> RecentFolders();
    static void RememberRecentFolder(const FolderPath& folder);

private:
    void List();
    void Report() const;
    String PathOf(const String& strName) const;
    // Whether the dialog has packages at all: its caller's (bPackagesAreItems), or, saving,
    // kit bundles.
    bool HasPackages() const;
    bool IsPackage(const String& strName) const;
    // The outermost package that the path lies in or is (a folder on the disk), as a path; ""
    // when there is none or the dialog has no packages.
    std::string PackageAround(const std::string& strPath) const;
    // A folder the dialog enters (not a package chosen as one item).
    bool IsEnterableFolder(const String& strPath, const String& strName) const;
    // The typed name as a whole path: "~" is the home folder, a relative name lies in the
    // current folder; "." and ".." are resolved by their spelling.
    String TypedPath() const;

    FileDialogRequest::Kind m_eKind;
    const FileDialogState* m_pState;
    bool m_bPackagesAreItems;
    FolderPath m_folder;
    String m_strName;
    std::vector<Entry> m_entries;
    std::vector<Place> m_places;
    String m_strMessage;
    String m_strResult;
    int32_t m_iSelected = -1;
    size_t m_uTop = 0;
    bool m_bShowHidden = false;
    bool m_bNameSelected = false;
    // What the folder was when listed, to notice changes: its modification time and whether it was there.
    int64_t m_iListedTime = 0;
    bool m_bListed = false;
};

// Natural, case-insensitive order: digit runs compare by value ("Kick 2" before "Kick 10"),
// letters A-Z without case; ties fall back to the bytes.
bool NaturalLess(const std::string& a, const std::string& b);
} // namespace UI::Native
