#pragma once

#include <cstdint>
#include <vector>

#include "UI/Native/FileDialog.h"

namespace UI::Native
{
// What the dialog window shows and does, apart from drawing: the entries of the current
// folder (folders first, then the files: those the filter lets through in the open dialog,
// all in the save dialog, none in the folder dialog; each group sorted), the
// typed name, and the answer to Return: a chosen path, or, in the save dialog, the question
// whether an existing file may be replaced. The window draws it and feeds it keys and clicks.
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

    FileDialogModel(FileDialogRequest::Kind eKind, const FileDialogState* pState, const FolderPath& folder,
                    const String& strDefaultName);

    const FolderPath& GetFolder() const noexcept { return m_folder; }
    // Changes to the folder and lists it; false (nothing changes) when it does not exist.
    bool SetFolder(const FolderPath& folder);
    const std::vector<Entry>& GetEntries() const noexcept { return m_entries; }

    const String& GetName() const noexcept { return m_strName; }
    void SetName(const String& strName) { m_strName = strName; }
    // Typing: printable characters are appended. A typed name may be a path: absolute ("/..."),
    // in the home folder ("~" or "~/..."), or relative to the current folder ("a/b", "../c").
    void TypeCharacter(char c);
    void Backspace();

    // A click on an entry: a file becomes the name, a folder is entered.
    void Choose(size_t uIndex);
    // Return: a typed folder (name or path) is entered; otherwise the name is answered by kind.
    // A path to a file in another existing folder answers that file.
    Step Return();
    // The answer to AskReplace: true chooses the file, false goes back to the name.
    Step Confirm(bool bReplace);
    const String& GetResult() const noexcept { return m_strResult; }

private:
    void List();
    String PathOf(const String& strName) const;
    // The typed name as a whole path: "~" is the home folder, a relative name lies in the
    // current folder; "." and ".." are resolved by their spelling.
    String TypedPath() const;

    FileDialogRequest::Kind m_eKind;
    const FileDialogState* m_pState;
    FolderPath m_folder;
    String m_strName;
    std::vector<Entry> m_entries;
    String m_strResult;
};
} // namespace UI::Native
