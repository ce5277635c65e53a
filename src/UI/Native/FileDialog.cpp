/*
 * Turns the callers' requests for an open, save or folder dialog into one FileDialogRequest, has
 * it answered, and turns the answer back into paths. Each Show function builds its request, and
 * for open and save a FileDialogState, on its own stack and passes them to Ask, which blocks until
 * the parent context's script or the dialog window has answered. State and request are therefore
 * valid only during that call. The filter functions read the same state to decide what is listed.
 * An answer without paths means cancelled, and the single-path results are then empty.
 */
#include "UI/Native/FileDialog.h"

#include <algorithm>
#include <utility>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/FileDialogWindow.h"
#include "UI/Native/HostWindow.h"
#include "Util/Dir_linux.h"

namespace UI::Native
{
namespace
{
// One row of the extension table: an extension with up to two type codes. A 0 marks an unused
// second slot, and FileTypeCodes skips it.
struct ExtensionCodes
{
    // Must be written in lower case with its dot, because FileTypeCodes compares it for equality
    // with the lowered extension.
    const char* szExtension;
    uint32_t codes[2];
};

// Several rows share a code (".aif" and ".aiff", ".l" and ".r"), so a list of extensions can meet
// the same code twice; FileTypeCodes drops the repeat.
constexpr ExtensionCodes kCodes[] = {
    {".aif", {FourCC("AIFF"), 0}}, {".aiff", {FourCC("AIFF"), 0}},
    {".wav", {FourCC("WAVE"), 0}}, {".mp3", {FourCC("MPG3"), FourCC("Mp3 ")}},
    {".mov", {FourCC("MooV"), 0}}, {".avi", {FourCC("AVI "), 0}},
    {".dv", {FourCC("dvc!"), 0}},  {".m4v", {FourCC("M4V "), 0}},
    {".m4a", {FourCC("M4A "), 0}}, {".m4b", {FourCC("M4B "), 0}},
    {".l", {FourCC("Sd2f"), 0}},   {".r", {FourCC("Sd2f"), 0}},
};
} // namespace

// Fills the code list in a fixed order: the caller's own type first, then the codes found for the
// extensions.
FileDialogState::FileDialogState(const FolderPath& start, const checked_uint& uReserved, const checked_uint& uFileType,
                                 const String& strExtensions)
    : startFolder(start)
    , uReservedCode(uReserved)
{
    // Empty entries in the list do no harm: the name filter skips them and no table row matches
    // them.
    extensions = Util::Split('\n', strExtensions);
    // A zero counts as no code. If it were stored, an item whose known type is 0 would pass the
    // filter.
    if (uFileType.IsValid() && uFileType.uValue != 0)
        fileTypes.push_back(uFileType.uValue);
    // Reads the member that was just split, so this has to come after the split.
    const std::vector<uint32_t> codes = FileTypeCodes(extensions);
    fileTypes.insert(fileTypes.end(), codes.begin(), codes.end());
}

// Looks each extension up by exact match after lowering. A pattern such as "*.wav" therefore
// yields no code, although FileDialogNameFilter accepts it.
std::vector<uint32_t> FileTypeCodes(const std::vector<String>& extensions)
{
    std::vector<uint32_t> codes;
    for (const String& strExtension : extensions)
    {
        const String strLower = strExtension.ToLower();
        for (const ExtensionCodes& entry : kCodes)
        {
            if (strLower != entry.szExtension)
                continue;
            // The search in the codes gathered so far keeps the order of first appearance: ".aif"
            // then ".aiff" gives 'AIFF' once.
            for (uint32_t uCode : entry.codes)
                if (uCode != 0 && std::find(codes.begin(), codes.end(), uCode) == codes.end())
                    codes.push_back(uCode);
        }
    }
    return codes;
}

// The first test that accepts ends the check. Without a type from the caller, a file is judged by
// its name alone.
bool FileDialogFilter(const FileDialogState* pState, const String& strPath, std::optional<uint32_t> fileType)
{
    if (!pState || strPath.IsEmpty())
        return true;
    // Asked of the disk, so a folder passes whatever its name. A package chosen as one item passes
    // here too.
    if (Util::Dir(FolderPath(strPath)).Exists())
        return true;
    if (FileDialogNameFilter(pState, strPath))
        return true;
    if (!fileType)
        return false;
    return std::find(pState->fileTypes.begin(), pState->fileTypes.end(), *fileType) != pState->fileTypes.end();
}

// A state with an empty extension list lets no name pass; only a null state lets every name pass.
bool FileDialogNameFilter(const FileDialogState* pState, const String& strName)
{
    if (!pState)
        return true;
    const String strLower = strName.ToLower();
    for (const String& strEntry : pState->extensions)
    {
        // An entry may be written as a pattern ("*.kit"): its star stands for the name.
        const String strExtension = strEntry.StartsWith("*") ? strEntry.Mid(1) : strEntry;
        // An empty extension must be skipped, since every name ends with it. "Loop.WAV" is lowered
        // to "loop.wav" and matches both ".wav" and "*.wav".
        if (!strExtension.IsEmpty() && strLower.EndsWith(strExtension.ToLower()))
            return true;
    }
    return false;
}

// Whatever follows the last dot counts as the extension, even in a name that has none: "Take
// 1.wav" with value 2 is cut at index 6 and becomes "Take 1.aif", while "Mix 1.5" with value 1
// becomes "Mix 1.wav".
String SyncSaveFileExtension(const String& strName, int32_t iPopupValue)
{
    if (iPopupValue <= 0)
        return strName;
    const String strExtension = iPopupValue == kFileTypeAiff ? ".aif" : ".wav";
    const checked_uint uDot = strName.FindCharReverse('.');
    if (uDot.IsValid() && uDot.uValue > 0)
        return strName.Left(uDot.uValue) + strExtension;
    return strName + strExtension;
}

// Options win over the type pane: when both are present, the height counts the options only.
Size FileDialogCustomAreaSize(size_t uOptions, bool bTypePane)
{
    constexpr int32_t kWidth = 446;
    // Three options give 45 + 36 = 81. The cap of 1000 limits the height to 12045, so the
    // narrowing to int32_t cannot overflow.
    if (uOptions > 0)
        return Size(kWidth, int32_t(45 + 12 * std::min<size_t>(uOptions, 1000)));
    return bTypePane ? Size(kWidth, 57) : Size(0, 0);
}

// An empty choice clears the vector and returns false, so a caller that wants to keep the old
// contents on a cancel must test for that first, as ShowOpenFileDialog does.
bool StoreChosenPaths(const std::vector<String>& chosen, std::vector<FilePath>* pPaths)
{
    if (!pPaths)
        return false;
    pPaths->clear();
    for (const String& strPath : chosen)
    {
        // Paths stored by earlier rounds go as well: {"/a.wav", ""} ends with an empty vector.
        if (strPath.IsEmpty())
        {
            pPaths->clear();
            return false;
        }
        pPaths->emplace_back();
        pPaths->back().Set(strPath);
    }
    return !chosen.empty();
}

namespace
{
// The UI context of the parent window. The registry of host windows is this image's own, so the
// core finds its editor's windows here just as the host finds its own.
Context* ContextOfParent(PlatformWindow* pParent)
{
    // Null for a missing parent as well as for a window that the registry does not know, so Ask
    // treats both as a cancel.
    HostWindow* pHost = pParent ? HostWindow::FindByNativeWindow(pParent) : nullptr;
    return pHost ? pHost->GetContext() : nullptr;
}

// The parent's context answers: through its script when one is set, else with the dialog
// window among its windows. Without a parent of a context the dialog cannot be shown and
// answers as cancelled.
FileDialogAnswer Ask(const FileDialogRequest& request)
{
    Context* pContext = ContextOfParent(request.pParent);
    if (!pContext)
        return FileDialogAnswer{};
    if (pContext->m_fileDialogScript)
        return pContext->m_fileDialogScript(request);
    return RunFileDialogWindow(pContext, request);
}
} // namespace

// The extensions go into the state, where both the listing filter and the package test read them.
FilePath ShowOpenFileDialog(const OpenFileDialogParams& params)
{
    FileDialogState state(params.startFolder, params.uReservedCode, params.uFileType, params.strExtensions);
    state.pOptions = params.pOptions;
    state.pSelectionContext = params.pContext;
    state.pfnSelection = params.pfnSelection;
    FileDialogRequest request;
    request.pState = &state;
    request.kind = FileDialogRequest::Kind::Open;
    request.startFolder = params.startFolder;
    request.strDefaultName = params.strDefaultName;
    request.strTitle = params.strTitle;
    // Several items may be chosen exactly when the caller gave a vector to put them in.
    request.bMultiple = params.pPaths != nullptr;
    // When packages may be opened, the flag is false and the model enters them like ordinary
    // folders.
    request.bPackagesAreItems = params.bSupportPackages && !params.bAllowOpenPackages;
    request.pParent = params.pParent;
    const FileDialogAnswer answer = Ask(request);
    // Must come before the storing, which clears the vector; a cancel has to leave it untouched.
    if (answer.paths.empty())
        return FilePath();
    if (params.pPaths)
    {
        // The result is not passed on: the caller sees a failed store as an empty vector.
        StoreChosenPaths(answer.paths, params.pPaths);
        return FilePath();
    }
    FilePath path;
    if (answer.paths.size() == 1)
        path.Set(answer.paths[0]);
    return path;
}

// Starts from a default state, so it carries no type codes.
FilePath ShowSaveFileDialog(const SaveFileDialogParams& params)
{
    FileDialogState state;
    state.startFolder = params.startFolder;
    // Only the packages' names: a save dialog lists every file.
    if (!params.strExtensions.IsEmpty())
        state.extensions = Util::Split('\n', params.strExtensions);
    state.pfnTypeControl = params.pfnTypeControl;
    state.pTypeControlContext = params.pContext;
    state.bSyncExtension = params.bSyncExtension;
    state.iInitialType = params.iInitialType;
    state.pOptions = params.pOptions;
    state.pTypeIndex = params.pTypeIndex;
    FileDialogRequest request;
    request.pState = &state;
    request.kind = FileDialogRequest::Kind::Save;
    request.startFolder = params.startFolder;
    request.strDefaultName = params.strDefaultName;
    // The initial type counts from 0 and the pop-up value from 1, hence the + 1: type 1 becomes 2
    // and "Loop.wav" is proposed as "Loop.aif". An empty name is left alone, as it would otherwise
    // become a bare ".wav".
    if (params.pfnTypeControl && params.bSyncExtension && !params.strDefaultName.IsEmpty())
        request.strDefaultName = SyncSaveFileExtension(params.strDefaultName, params.iInitialType + 1);
    request.strTitle = params.strTitle;
    request.bPackagesAreItems = params.bSupportPackages;
    request.pParent = params.pParent;
    request.bAskReplace = params.bAskReplace;
    const FileDialogAnswer answer = Ask(request);
    // An answer without a choice, such as the one given when no context is found, reports the
    // initial type. Without a type control the caller's variable is not written.
    if (params.pfnTypeControl && params.pTypeIndex)
        *params.pTypeIndex = answer.typeIndex.value_or(params.iInitialType);
    FilePath path;
    if (answer.paths.size() == 1)
        path.Set(answer.paths[0]);
    return path;
}

FilePath ShowOpenFileDialog(const FolderPath& startFolder, const String& strDefaultName,
                            const String& strFilterDescription, const String& strFilterPattern, int32_t,
                            const checked_uint& uReservedCode, const checked_uint& uFileType,
                            const String& strExtensions, const String& strTitle, PlatformWindow* pParent, uint32_t,
                            uint32_t, uint32_t, uint32_t, std::vector<FilePath>* pPaths, bool bSupportPackages,
                            const std::vector<FileDialogOptions>* pOptions, void* pContext,
                            void (*pfnSelection)(void* pContext, const String& strPath), bool bAllowOpenPackages)
{
    // The inner braces fill the FileDialogParams base and the rest the derived record, both by
    // position. Reordering the fields of either struct means changing this list too.
    return ShowOpenFileDialog(OpenFileDialogParams{{startFolder, strDefaultName, strFilterDescription, strFilterPattern,
                                                    strTitle, pParent, bSupportPackages, pOptions, pContext},
                                                   uReservedCode,
                                                   uFileType,
                                                   strExtensions,
                                                   pPaths,
                                                   bAllowOpenPackages,
                                                   pfnSelection});
}

FilePath ShowSaveFileDialog(const FolderPath& startFolder, const String& strDefaultName,
                            const String& strFilterDescription, const String& strFilterPattern, int32_t iInitialType,
                            const String& strTitle, PlatformWindow* pParent, uint32_t, uint32_t, uint32_t, uint32_t,
                            int32_t* pTypeIndex, void (*pfnTypeControl)(void* pContext, PlatformWindow* pDialog),
                            void* pContext, bool bSupportPackages, bool bSyncExtension,
                            const std::vector<FileDialogOptions>* pOptions, void*)
{
    // Positional as well. The last value is bAskReplace; strExtensions stays empty, so only kit
    // bundles count as packages for these callers.
    return ShowSaveFileDialog(SaveFileDialogParams{{startFolder, strDefaultName, strFilterDescription, strFilterPattern,
                                                    strTitle, pParent, bSupportPackages, pOptions, pContext},
                                                   iInitialType,
                                                   pTypeIndex,
                                                   pfnTypeControl,
                                                   bSyncExtension,
                                                   true});
}

// The request has no state, so whoever answers a folder request must accept a null pState.
FolderPath ShowFolderDialog(const FolderPath& startFolder, const String& strTitle, PlatformWindow* pParent)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.startFolder = startFolder;
    request.strTitle = strTitle;
    request.pParent = pParent;
    const FileDialogAnswer answer = Ask(request);
    return answer.paths.size() == 1 ? FolderPath(answer.paths[0]) : FolderPath();
}
} // namespace UI::Native
