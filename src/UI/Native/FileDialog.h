#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "UI/Size.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"
#include "Util/checked_uint.h"

namespace UI
{
class Context;
}

namespace UI::Native
{
struct PlatformWindow;

// The logic of the program's own file dialogs: the filter that decides which items the open
// dialog lists, the extension of the save dialog's proposed name kept in step with its
// WAV/AIFF pop-up, the size of the area that holds the caller's option check boxes, and the
// reading of the chosen items. The dialog windows run it; tests drive it directly.
//
// Files here carry no Finder type codes: the type codes of the extensions are kept (a caller
// may pass them) but an item's type is known only when the caller of the filter gives one.

// One check box that a caller adds below the file list. The dialog only reads the record.
struct FileDialogOptions
{
    // Called on each click of the check box (its state is not passed); may be null.
    void (*pfnClicked)(void* pContext, PlatformWindow* pDialog) = nullptr;
    void* pContext = nullptr;
    uint32_t uCheckBoxID = 0;
    bool bChecked = false;
    bool bEnabled = true;
    String strLabel;
};

// A kit bundle ("My Kit.tamboro"): a folder that every save dialog takes as one item, whatever
// its caller asks, as the kit dialogs take it (see FileDialogModel). A save dialog lists it as a
// file, answers it whole and never enters it, so that nothing is saved among a kit's files.
inline constexpr char kKitBundleExtension[] = ".tamboro";

// The pop-up of the save dialog's file-type pane: item 1 WAV, item 2 AIFF.
constexpr int32_t kFileTypeWav = 1;
constexpr int32_t kFileTypeAiff = 2;

// Four-character codes as the platform packs them ('WAVE' = 0x57415645).
constexpr uint32_t FourCC(const char (&sz)[5]) noexcept
{
    return uint32_t(uint8_t(sz[0])) << 24 | uint32_t(uint8_t(sz[1])) << 16 | uint32_t(uint8_t(sz[2])) << 8 |
           uint32_t(uint8_t(sz[3]));
}

// The state of one running dialog, owned by the dialog function.
struct FileDialogState
{
    // Copies the four; the extensions come one per line (".wav\n.aif"), the type codes of
    // those extensions follow uFileType (when valid and non-zero) without repeats.
    FileDialogState(const FolderPath& start, const checked_uint& uReserved, const checked_uint& uFileType,
                    const String& strExtensions);
    FileDialogState() = default;

    FolderPath startFolder;
    checked_uint uReservedCode;
    std::vector<uint32_t> fileTypes;
    std::vector<String> extensions;
    void (*pfnTypeControl)(void* pContext, PlatformWindow* pDialog) = nullptr;
    bool bSyncExtension = false;
    void* pTypeControlContext = nullptr;
    int32_t iInitialType = 0;
    const std::vector<FileDialogOptions>* pOptions = nullptr;
    void* pSelectionContext = nullptr;
    void (*pfnSelection)(void* pContext, const String& strPath) = nullptr;
    int32_t* pTypeIndex = nullptr;
};

// The Finder type codes of the extensions, in the order of first appearance, without repeats
// (".mp3" gives 'MPG3' and 'Mp3 '); extensions are compared with A-Z lowered.
std::vector<uint32_t> FileTypeCodes(const std::vector<String>& extensions);

// Whether the open dialog lists the item at strPath: folders always, files whose lowered
// path ends with one of the lowered extensions, then files whose type code (when known) is
// one of the state's codes. Without a state every item is listed.
bool FileDialogFilter(const FileDialogState* pState, const String& strPath,
                      std::optional<uint32_t> fileType = std::nullopt);

// The name test of the filter alone, for an item known to be a file: whether the lowered name
// (or path) ends with one of the lowered extensions. Without a state every name passes.
bool FileDialogNameFilter(const FileDialogState* pState, const String& strName);

// The proposed name with the extension of pop-up value v: ".aif" for 2, ".wav" for every
// other v > 0. The part after the last dot is replaced unless that dot begins the name
// (".hidden" becomes ".hidden.wav"). v <= 0 leaves the name as it is.
String SyncSaveFileExtension(const String& strName, int32_t iPopupValue);

// The area below the file list: 446 wide; 45 + 12 n high for n options, 57 for the file-type
// pane alone; none (0 x 0) without options and pane.
Size FileDialogCustomAreaSize(size_t uOptions, bool bTypePane);

// ---- Answers without a window, for tests of the callers and for automation

// A request as the dialog functions see it.
struct FileDialogRequest
{
    // The dialog's state (filter lists, options, pop-up) while it runs.
    const FileDialogState* pState = nullptr;
    enum class Kind
    {
        Open,
        Save,
        Folder
    } kind = Kind::Open;
    FolderPath startFolder;
    String strDefaultName;
    String strTitle;
    bool bMultiple = false;
    // Packages (folders named with one of the dialog's extensions, such as a kit bundle
    // "My Kit.tamboro") are chosen as one item and never entered (open and save dialogs). A
    // save dialog takes kit bundles so without it too.
    bool bPackagesAreItems = false;
    // The window the dialog belongs to; its UI context is the dialog window's (may be null).
    PlatformWindow* pParent = nullptr;
    // Save: whether the dialog asks before it answers the name of an existing file. A caller
    // that writes other files than the one named asks about those itself.
    bool bAskReplace = true;
};

// What a scripted answer gives back: the chosen paths (empty: cancelled) and, for the save
// dialog, the pop-up's final 0-based choice.
struct FileDialogAnswer
{
    std::vector<String> paths;
    std::optional<int32_t> typeIndex;
};

// A logic test's stand-in for the dialog window: installed in a UI context
// (Context::m_fileDialogScript), it answers every dialog whose parent window belongs to that
// context.
using FileDialogScript = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// ---- The dialogs. Each blocks until the user closes it and returns the choice; a cancelled
// or failed dialog returns an empty path. The dialog window runs in the UI context of its
// parent window (found through the host window bound to it), or that context's script answers
// in its place; without a parent window of a context the dialog answers as cancelled. The
// parameters the platform's dialogs took and ours do not use keep their places so that callers
// read the same everywhere.

// What open and save dialogs are both asked, as their caller asks for it.
struct FileDialogParams
{
    FolderPath startFolder{};
    String strDefaultName{};
    // The platform's filter texts ("WAV files (*.wav)", "*.wav"); the program's own dialogs
    // do not list by them.
    String strFilterDescription{};
    String strFilterPattern{};
    String strTitle{};
    PlatformWindow* pParent = nullptr;
    // Packages (kit bundles) are chosen as one item (see OpenFileDialogParams).
    bool bSupportPackages = false;
    // Check boxes below the file list; may be null.
    const std::vector<FileDialogOptions>* pOptions = nullptr;
    void* pContext = nullptr; // handed to the selection report and the type control
};

// An open dialog.
struct OpenFileDialogParams : FileDialogParams
{
    checked_uint uReservedCode{};
    checked_uint uFileType{};
    // The extensions the dialog lists, one per line (".wav\n.aif").
    String strExtensions{};
    // Several files may be chosen when given: they are stored there (all or, when one cannot
    // be read, none) and the returned path is empty; a cancel leaves the vector as it was.
    std::vector<FilePath>* pPaths = nullptr;
    // With bSupportPackages a package is an item unless bAllowOpenPackages lets the user
    // enter it as well, so that a file inside one can be chosen.
    bool bAllowOpenPackages = false;
    // The report of the single selected item while the user browses; may be null.
    void (*pfnSelection)(void* pContext, const String& strPath) = nullptr;
};
FilePath ShowOpenFileDialog(const OpenFileDialogParams& params);

// A save dialog.
struct SaveFileDialogParams : FileDialogParams
{
    // The file-type pop-up: its first choice (0-based), the control that shows it (none:
    // no pop-up), and where its final choice goes when the dialog closes, also on a cancel.
    // With bSyncExtension the proposed name takes the pop-up's extension from the start,
    // whether or not the start folder exists.
    int32_t iInitialType = 0;
    int32_t* pTypeIndex = nullptr;
    void (*pfnTypeControl)(void* pContext, PlatformWindow* pDialog) = nullptr;
    bool bSyncExtension = false;
    // Whether the dialog asks before it answers the name of an existing file (see
    // FileDialogRequest::bAskReplace).
    bool bAskReplace = true;
    // The extensions of what the dialog saves, one per line (".tamboro"): with bSupportPackages
    // a folder named with one of them is a package, shown and answered as one item (an
    // existing one as an existing file) and never entered, so nothing is saved inside it.
    String strExtensions{};
};
FilePath ShowSaveFileDialog(const SaveFileDialogParams& params);

// The same dialogs with the argument lists of the platform's: the arguments that ours do not
// use keep their places. New callers fill a record instead.
FilePath ShowOpenFileDialog(const FolderPath& startFolder, const String& strDefaultName,
                            const String& strFilterDescription, const String& strFilterPattern, int32_t iInitialType,
                            const checked_uint& uReservedCode, const checked_uint& uFileType,
                            const String& strExtensions, const String& strTitle, PlatformWindow* pParent, uint32_t,
                            uint32_t, uint32_t, uint32_t, std::vector<FilePath>* pPaths, bool bSupportPackages,
                            const std::vector<FileDialogOptions>* pOptions, void* pContext,
                            void (*pfnSelection)(void* pContext, const String& strPath), bool bAllowOpenPackages);

FilePath ShowSaveFileDialog(const FolderPath& startFolder, const String& strDefaultName,
                            const String& strFilterDescription, const String& strFilterPattern, int32_t iInitialType,
                            const String& strTitle, PlatformWindow* pParent, uint32_t, uint32_t, uint32_t, uint32_t,
                            int32_t* pTypeIndex, void (*pfnTypeControl)(void* pContext, PlatformWindow* pDialog),
                            void* pContext, bool bSupportPackages, bool bSyncExtension,
                            const std::vector<FileDialogOptions>* pOptions, void* pNib);

FolderPath ShowFolderDialog(const FolderPath& startFolder, const String& strTitle, PlatformWindow* pParent = nullptr);

// The folder a caller remembers for a dialog's choice, so that its next dialog opens beside
// it: the folder that holds the chosen item; for an item inside a package of the dialog's (a
// folder on the disk named with one of the extensions, one per line, such as a kit bundle), the
// folder that holds the package, since a dialog that takes packages as items never shows their
// inside. Empty for an empty choice.
FolderPath FolderToRemember(const FilePath& chosen, const String& strPackageExtensions);

// Stores the chosen items through pPaths: all of them, or, when one cannot be read as a
// path (empty), none (the vector is cleared: a partial list would look like success).
// Returns whether the items were stored.
bool StoreChosenPaths(const std::vector<String>& chosen, std::vector<FilePath>* pPaths);
} // namespace UI::Native
