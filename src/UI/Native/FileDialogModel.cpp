/*
 * Keeps the whole behaviour of a file dialog apart from drawing and events: what is listed, what
 * is selected, which name is typed and whether that name may be answered. SetFolder checks a
 * folder and has List read it; selecting and typing then change the name, and Return resolves it
 * to a path and enters a folder, refuses with a message or leaves a result. A save over an
 * existing item first returns AskReplace and waits for Confirm. The selection and the scroll
 * position are indices into the entries, so code that calls List has to set them right afterwards.
 * Folders that count as packages are shown as single items and never entered.
 */
#include "UI/Native/FileDialogModel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Util/Dir_linux.h"
#include "platform/RegularFile.h"
#include "platform/SystemFolders.h"

namespace UI::Native
{
namespace
{
// Limits the list when it is read and when it is written, and with 4096 bytes for each folder also
// the file that is accepted: 24576 bytes.
constexpr size_t kRecentFolders = 6;

// The folder's text without its trailing '/' (the root stays "/").
std::string Bare(const FolderPath& folder)
{
    std::string str = folder.GetString().GetCString();
    // The size test keeps the root. Without trailing separators a search for the last '/' finds
    // the folder's own name, and two spellings of one folder compare equal.
    while (str.size() > 1 && str.back() == '/')
        str.pop_back();
    return str;
}

// Follows links, so a link to a folder counts as one. Any failure of stat, also for lack of
// permission, answers false.
bool IsFolder(const std::string& strPath)
{
    struct stat status = {};
    return !strPath.empty() && stat(strPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// In nanoseconds: 2 s and 5 ns give 2000000005. The -1 stands for a path that cannot be examined,
// and List and HasChangedOnDisk test for it by sign.
int64_t ModificationTime(const std::string& strPath)
{
    struct stat status = {};
    if (stat(strPath.c_str(), &status) != 0)
        return -1;
    return int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// May be empty. The callers pass the result through IsFolder, which turns an empty path down.
std::string DataFolder()
{
    const std::string strData = Platform::FindSystemFolder(Platform::SystemFolder::UserData);
    return strData.empty() ? std::string() : strData + "/Tamboro";
}

// When this is empty, the recent folders are neither read nor written.
std::string RecentFoldersFile()
{
    const std::string strConfig = Platform::FindSystemFolder(Platform::SystemFolder::UserConfig);
    return strConfig.empty() ? std::string() : strConfig + "/Tamboro/RecentFolders.txt";
}

// Independent of the locale; the bytes of UTF-8 characters outside ASCII stay as they are, so no
// character is torn.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the name ends with one of the extensions (each beginning with its dot), A-Z lowered.
bool NamedWithExtension(const String& strName, const std::vector<String>& extensions)
{
    const String strLower = strName.ToLower();
    // The length test skips a lone ".", which would make a package of every name that ends with a
    // dot. Entries without a leading dot, such as "*.kit", do not count here although the name
    // filter takes them.
    for (const String& strExtension : extensions)
        if (strExtension.StartsWith(".") && strExtension.GetLength() > 1 && strLower.EndsWith(strExtension.ToLower()))
            return true;
    return false;
}

// The outermost folder along the absolute path, the path itself included, that is a package
// by its name and a folder on the disk; "" when there is none.
template <class IsPackageName>
std::string OutermostPackage(const std::string& strPath, const IsPackageName& isPackage)
{
    // A relative path has no root to walk down from.
    if (strPath.empty() || strPath[0] != '/')
        return std::string();
    // Each folder along the path, from the root down: the first package found holds the rest.
    for (size_t uEnd = strPath.find('/', 1);; uEnd = strPath.find('/', uEnd + 1))
    {
        // In the last round uEnd is npos and the prefix is the whole path, so the path itself is
        // tested too. For "/a/K.tamboro/b" the rounds test "/a" and then "/a/K.tamboro", and stop
        // there.
        const std::string strPrefix = strPath.substr(0, uEnd);
        const size_t uSlash = strPrefix.rfind('/');
        // The name is tested first, so the disk is asked only about folders that are named like
        // packages.
        if (isPackage(String(strPrefix.substr(uSlash + 1).c_str())) && IsFolder(strPrefix))
            return strPrefix;
        if (uEnd == std::string::npos)
            return std::string();
    }
}

// The folder of the chosen item's path (its text up to the last separator; the root for an
// item in it), "" for a bare name.
std::string FolderOfChoice(const String& strChosen)
{
    std::string strPath = strChosen.GetCString();
    // Without this, a package given as "/Kits/My.tamboro/" would yield itself instead of "/Kits".
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    const size_t uSlash = strPath.rfind('/');
    // "/music/a.wav" gives "/music", and "/a.wav" gives "/" because a separator at index 0 is
    // kept.
    return uSlash == std::string::npos ? std::string() : strPath.substr(0, uSlash == 0 ? 1 : uSlash);
}

// The folder that holds the package (an absolute path).
FolderPath HolderOf(const std::string& strPackage)
{
    const size_t uSlash = strPackage.rfind('/');
    return FolderPath(String(uSlash == 0 ? "/" : strPackage.substr(0, uSlash).c_str()));
}
} // namespace

// Searches from the folder of the choice, not from the choice itself. "/Kits/My.tamboro" and
// "/Kits/My.tamboro/a.wav" thus both give "/Kits": the first by its plain folder, the second as
// the holder of the package.
FolderPath FolderToRemember(const FilePath& chosen, const String& strPackageExtensions)
{
    if (chosen.IsEmpty())
        return FolderPath();
    const std::vector<String> extensions =
        strPackageExtensions.IsEmpty() ? std::vector<String>() : Util::Split('\n', strPackageExtensions);
    const std::string strPackage = OutermostPackage(FolderOfChoice(chosen.GetString()), [&](const String& strName) {
        return NamedWithExtension(strName, extensions);
    });
    return strPackage.empty() ? chosen.GetFolder() : HolderOf(strPackage);
}

// The order of the listing: "Kick 2" comes before "Kick 10" and letter case hardly counts. It must
// stay a strict order, false for equal names, because std::sort relies on that.
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        const bool bDigitA = a[i] >= '0' && a[i] <= '9', bDigitB = b[j] >= '0' && b[j] <= '9';
        if (bDigitA && bDigitB)
        {
            // Compare the runs by value: skip leading zeros, then the longer run is larger.
            size_t i0 = i, j0 = j;
            while (i0 < a.size() && a[i0] == '0')
                ++i0;
            while (j0 < b.size() && b[j0] == '0')
                ++j0;
            size_t i1 = i0, j1 = j0;
            while (i1 < a.size() && a[i1] >= '0' && a[i1] <= '9')
                ++i1;
            while (j1 < b.size() && b[j1] >= '0' && b[j1] <= '9')
                ++j1;
            // "007" against "12" leaves one digit against two, so 7 is smaller. The runs are never
            // converted to numbers, so their length cannot overflow anything.
            if (i1 - i0 != j1 - j0)
                return i1 - i0 < j1 - j0;
            // With equal lengths, the order of the text is the order of the values.
            const int iOrder = a.compare(i0, i1 - i0, b, j0, j1 - j0);
            if (iOrder != 0)
                return iOrder < 0;
            // Equal values, such as "01" and "1", decide nothing yet; the comparison goes on
            // behind both runs.
            i = i1;
            j = j1;
            continue;
        }
        const char ca = LowerAscii(a[i]), cb = LowerAscii(b[j]);
        // Compared as unsigned bytes, so non-ASCII names sort after ASCII ones whether or not char
        // is signed.
        if (ca != cb)
            return uint8_t(ca) < uint8_t(cb);
        ++i;
        ++j;
    }
    // One name is used up here, and the one with nothing left comes first: "Kick" before "Kick 2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Reached by names that differ only in case or leading zeros. The plain comparison gives them
    // a fixed order, which would otherwise depend on the order of the directory.
    return a < b;
}

// The state is kept as a pointer and has to outlive the model. In a folder dialog the package flag
// is dropped, so every folder there can be entered.
FileDialogModel::FileDialogModel(FileDialogRequest::Kind eKind, const FileDialogState* pState, const FolderPath& folder,
                                 const String& strDefaultName, bool bPackagesAreItems)
    : m_eKind(eKind)
    , m_pState(pState)
    , m_bPackagesAreItems(bPackagesAreItems && eKind != FileDialogRequest::Kind::Folder)
    , m_strName(strDefaultName)
{
    String strFile;
    // Fills the entries, so it must run before the remembered file is looked up in them.
    SetFolder(StartFolder(folder, &strFile));
    if (!strFile.IsEmpty())
    {
        // The remembered file is selected, and its name left untyped: typing starts afresh.
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].strName == strFile)
                m_iSelected = int32_t(i);
    }

    const std::string strHome = Platform::FindSystemFolder(Platform::SystemFolder::Home);
    // Skips folders that do not exist and folders already in the list, so the first label wins: a
    // recent folder that is also the music folder stays "Music". That is why the recent folders
    // are added last.
    const auto addPlace = [&](const char* pszLabel, const std::string& strFolder) {
        if (!IsFolder(strFolder))
            return;
        const FolderPath place(String(strFolder.c_str()));
        for (const Place& existing : m_places)
            if (existing.folder.GetString() == place.GetString())
                return;
        m_places.push_back({pszLabel, place});
    };
    addPlace("Home", strHome);
    addPlace("Tamboro", DataFolder());
    addPlace("Music", Platform::FindSystemFolder(Platform::SystemFolder::Music));
    addPlace("Desktop", Platform::FindSystemFolder(Platform::SystemFolder::Desktop));
    addPlace("Documents", Platform::FindSystemFolder(Platform::SystemFolder::Documents));
    for (const FolderPath& recent : RecentFolders())
        addPlace(recent.GetName().GetCString(), Bare(recent));
}

// Takes the requested folder if it exists; for an existing file its folder, with the file's name
// reported through pFileName; then the data folder, the home folder and the root. "/music/a.wav"
// gives "/music" and "a.wav".
FolderPath FileDialogModel::StartFolder(const FolderPath& requested, String* pFileName)
{
    std::string strPath = requested.IsEmpty() ? std::string() : Bare(requested);
    // A request for the root is handled like an empty one: the data and home folders are tried
    // first.
    if (!strPath.empty() && strPath != "/")
    {
        if (IsFolder(strPath))
            return FolderPath(String(strPath.c_str()));
        struct stat status = {};
        const size_t uSlash = strPath.rfind('/');
        const std::string strParent = uSlash == std::string::npos ? std::string() : strPath.substr(0, uSlash);
        // Only an item that still exists leads to its parent; a path that has vanished goes on to
        // the fallbacks.
        if (stat(strPath.c_str(), &status) == 0 && !strParent.empty() && IsFolder(strParent))
        {
            if (pFileName)
                *pFileName = String(strPath.substr(uSlash + 1).c_str());
            return FolderPath(String(strParent.c_str()));
        }
    }
    for (const std::string& strFallback : {DataFolder(), Platform::FindSystemFolder(Platform::SystemFolder::Home)})
        if (IsFolder(strFallback))
            return FolderPath(String(strFallback.c_str()));
    return FolderPath(strPath.empty() || !IsFolder(strPath) ? String("/") : String(strPath.c_str()));
}

// True for every save dialog, because kit bundles are packages there even when the caller did not
// ask for any.
bool FileDialogModel::HasPackages() const
{
    return m_bPackagesAreItems || m_eKind == FileDialogRequest::Kind::Save;
}

// Judges the name alone. The callers also check that the item is a folder, so a plain file with
// such a name is not held for a package.
bool FileDialogModel::IsPackage(const String& strName) const
{
    // Every save dialog takes a kit bundle as one item, whatever its caller asks: a file saved
    // among a kit's own files is lost to every list of kits, and one named as the kit's own
    // files would replace them.
    if (m_eKind == FileDialogRequest::Kind::Save && NamedWithExtension(strName, {String(kKitBundleExtension)}))
        return true;
    return m_bPackagesAreItems && m_pState && NamedWithExtension(strName, m_pState->extensions);
}

// The path itself counts as well, which is how SetFolder notices that it was asked to enter a
// package.
std::string FileDialogModel::PackageAround(const std::string& strPath) const
{
    if (!HasPackages())
        return std::string();
    return OutermostPackage(strPath, [this](const String& strName) { return IsPackage(strName); });
}

// A folder dialog remembers the chosen folder itself; the others remember what holds the choice,
// or what holds the outermost package around it.
FolderPath FileDialogModel::FolderToRemember(const String& strChosen) const
{
    if (m_eKind == FileDialogRequest::Kind::Folder)
        return FolderPath(strChosen);
    const std::string strFolder = FolderOfChoice(strChosen);
    const std::string strPackage = PackageAround(strFolder);
    if (!strPackage.empty())
        return HolderOf(strPackage);
    return strFolder.empty() ? FolderPath() : FolderPath(String(strFolder.c_str()));
}

// strName may be a whole path, as Return passes it, since only its ending is compared.
bool FileDialogModel::IsEnterableFolder(const String& strPath, const String& strName) const
{
    return Util::Dir(FolderPath(strPath)).Exists() && !IsPackage(strName);
}

// A missing folder leaves the folder, entries and selection as they were and only sets the
// message. True means that some folder was listed; for a package that is the folder holding it.
bool FileDialogModel::SetFolder(const FolderPath& folder)
{
    if (!IsFolder(Bare(folder)))
    {
        m_strMessage = String("The folder \"") + folder.GetName() + "\" does not exist.";
        return false;
    }
    const std::string strPackage = PackageAround(Bare(folder));
    if (!strPackage.empty())
    {
        // A package is never entered: its own folder is shown, with the package selected
        // (its name left untyped, as a remembered file's).
        const size_t uSlash = strPackage.rfind('/');
        m_folder = FolderPath(String(uSlash == 0 ? "/" : strPackage.substr(0, uSlash).c_str()));
        m_uTop = 0;
        List();
        m_iSelected = -1;
        const String strName(strPackage.substr(uSlash + 1).c_str());
        // A package that the listing leaves out, such as a hidden one, leaves nothing selected.
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].strName == strName)
                m_iSelected = int32_t(i);
        return true;
    }
    // List reads m_folder, so the folder has to be set before it runs.
    m_folder = folder;
    m_iSelected = -1;
    m_uTop = 0;
    List();
    return true;
}

// Lists again and finds the selected item by name, since its index may have moved. The typed name
// stays as it is.
void FileDialogModel::Refresh()
{
    String strSelected;
    // Has to be read before List clears the entries.
    if (m_iSelected >= 0)
        strSelected = m_entries[size_t(m_iSelected)].strName;
    List();
    m_iSelected = -1;
    for (size_t i = 0; i < m_entries.size() && !strSelected.IsEmpty(); ++i)
        if (m_entries[i].strName == strSelected)
            m_iSelected = int32_t(i);
    // The scroll position is kept unless the list has become too short for it.
    if (m_uTop >= m_entries.size())
        m_uTop = 0;
}

// Compares with the time noted by List. A folder's time changes when entries are added, removed or
// renamed, not when a file's contents change. A folder that was missing then and is missing now
// counts as unchanged.
bool FileDialogModel::HasChangedOnDisk() const
{
    const int64_t iTime = ModificationTime(Bare(m_folder));
    return (iTime >= 0) != m_bListed || iTime != m_iListedTime;
}

// Replaces the entries and the message but not the selection or the scroll position; both may
// point past the end until the caller sets them.
void FileDialogModel::List()
{
    m_entries.clear();
    m_strMessage = "";
    const std::string strFolder = Bare(m_folder);
    // Taken before the folder is read, so that an entry added during the reading shows up as a
    // later change instead of being missed.
    m_iListedTime = ModificationTime(strFolder);
    m_bListed = m_iListedTime >= 0;
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
    {
        // Saved at once, because building the message may change errno.
        const int iError = errno;
        m_strMessage = iError == ENOENT ? String("This folder no longer exists. Choose another one.")
                                        : String("This folder cannot be read: ") + std::strerror(iError) + ".";
        return;
    }
    // The root already ends with its separator; a second one is not added.
    const std::string strPrefix = strFolder == "/" ? strFolder : strFolder + "/";
    std::vector<std::string> folders, files;
    while (const dirent* pEntry = readdir(pDir))
    {
        const char* pszName = pEntry->d_name;
        if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0)
            continue;
        if (pszName[0] == '.' && !m_bShowHidden)
            continue;
        bool bFolder = pEntry->d_type == DT_DIR;
        if (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN)
            bFolder = IsFolder(strPrefix + pszName); // links to folders are folders
        // Comes after the links are resolved, so a link to a package is one item too.
        if (bFolder && IsPackage(String(pszName)))
            bFolder = false; // a package (a kit bundle) is one item to choose
        // Save dialogs list every file, open dialogs those that pass the name filter, and folder
        // dialogs none.
        if (bFolder)
            folders.emplace_back(pszName);
        else if (m_eKind == FileDialogRequest::Kind::Save ||
                 (m_eKind == FileDialogRequest::Kind::Open && FileDialogNameFilter(m_pState, String(pszName))))
            files.emplace_back(pszName);
    }
    closedir(pDir);
    // readdir promises no order. Folders and files are sorted apart so that all folders come
    // first.
    std::sort(folders.begin(), folders.end(), NaturalLess);
    std::sort(files.begin(), files.end(), NaturalLess);
    m_entries.reserve(folders.size() + files.size());
    for (const std::string& str : folders)
        m_entries.push_back({String(str.c_str()), true});
    for (const std::string& str : files)
        m_entries.push_back({String(str.c_str()), false});
}

// When the shown folder's parent has been deleted too, climbs to the nearest ancestor that still
// exists. The climb ends at the root, whose parent is itself.
bool FileDialogModel::GoUp()
{
    std::filesystem::path up = std::filesystem::path(Bare(m_folder)).parent_path();
    while (!IsFolder(up.string()) && up != up.parent_path())
        up = up.parent_path();
    // Taken before SetFolder replaces m_folder.
    const String strFrom = m_folder.GetName();
    // At the root the parent is the folder itself, and there is nowhere to go.
    if (up.string() == Bare(m_folder) || !SetFolder(FolderPath(String(up.c_str()))))
        return false;
    // The folder we came from stays selected, as a file manager does.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].bFolder && m_entries[i].strName == strFrom)
            m_iSelected = int32_t(i);
    return true;
}

void FileDialogModel::ChoosePlace(size_t uIndex)
{
    if (uIndex < m_places.size())
        SetFolder(m_places[uIndex].folder);
}

void FileDialogModel::SetShowHidden(bool bShow)
{
    if (bShow == m_bShowHidden)
        return;
    m_bShowHidden = bShow;
    Refresh();
}

// Selects an entry and scrolls just far enough to show it: with 10 rows and the top at 0, index 12
// moves the top to 12 + 1 - 10 = 3. With uRows 0 it never scrolls down.
void FileDialogModel::Select(int32_t iIndex, size_t uRows)
{
    if (m_entries.empty())
    {
        m_iSelected = -1;
        return;
    }
    // The clamp lets MoveSelection pass an index before the first or beyond the last entry.
    iIndex = std::clamp<int32_t>(iIndex, 0, int32_t(m_entries.size()) - 1);
    m_iSelected = iIndex;
    const size_t uIndex = size_t(iIndex);
    if (uIndex < m_uTop)
        m_uTop = uIndex;
    else if (uRows > 0 && uIndex >= m_uTop + uRows)
        m_uTop = uIndex + 1 - uRows;
    const Entry& entry = m_entries[uIndex];
    // In a save dialog a selected folder must not overwrite the proposed file name. Any other name
    // is marked as selected, so the next typed text replaces it.
    if (!entry.bFolder || m_eKind != FileDialogRequest::Kind::Save)
    {
        m_strName = entry.strName;
        m_bNameSelected = true;
    }
    Report();
}

// Tells the caller of the selected item only while it can be found on the disk; a deleted file or
// a broken link is not reported.
void FileDialogModel::Report() const
{
    if (!m_pState || !m_pState->pfnSelection || m_iSelected < 0)
        return;
    const String strPath = PathOf(m_entries[size_t(m_iSelected)].strName);
    struct stat status = {};
    if (stat(strPath.GetCString(), &status) == 0)
        m_pState->pfnSelection(m_pState->pSelectionContext, strPath);
}

void FileDialogModel::MoveSelection(int32_t iRows, size_t uRows)
{
    if (m_entries.empty())
        return;
    // With nothing selected, a move down starts at the first entry and any other at the last.
    Select(m_iSelected < 0 ? (iRows > 0 ? 0 : int32_t(m_entries.size()) - 1) : m_iSelected + iRows, uRows);
}

void FileDialogModel::ScrollTo(size_t uTop, size_t uRows)
{
    // Keeps the last page full: 25 entries in 10 rows scroll to 15 at most, and a list that fits
    // stays at 0.
    const size_t uMax = m_entries.size() > uRows ? m_entries.size() - uRows : 0;
    m_uTop = std::min(uTop, uMax);
}

bool FileDialogModel::SelectByPrefix(const String& strPrefix, size_t uRows)
{
    const String strLower = strPrefix.ToLower();
    // The first match in list order wins, so a folder is found before a file.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].strName.ToLower().StartsWith(strLower))
        {
            Select(int32_t(i), uRows);
            return true;
        }
    return false;
}

FileDialogModel::Step FileDialogModel::Activate(int32_t iIndex)
{
    if (iIndex < 0 || size_t(iIndex) >= m_entries.size())
        return Step::Stay;
    // A copy, because SetFolder rebuilds the entries and a reference would dangle.
    const Entry entry = m_entries[size_t(iIndex)];
    if (entry.bFolder)
    {
        SetFolder(FolderPath(PathOf(entry.strName)));
        // A save dialog keeps its proposed name while the user moves between folders.
        if (m_eKind != FileDialogRequest::Kind::Save)
            SetName("");
        return Step::Stay;
    }
    // From here the entry is treated like a typed name and passes the same checks in Return.
    m_strName = entry.strName;
    return Return();
}

// An empty name gives the folder with its trailing separator, which TypedPath uses as a prefix.
String FileDialogModel::PathOf(const String& strName) const
{
    String strFolder = m_folder.GetString();
    if (!strFolder.EndsWith("/"))
        strFolder += "/";
    return strFolder + strName;
}

// One control character rejects the whole text, not just that character. Bytes from 0x80 up pass,
// so UTF-8 names can be typed.
void FileDialogModel::TypeText(const String& strText)
{
    // Control characters (and so NUL, which ends the text) are no part of a name.
    for (const char* p = strText.GetCString(); *p; ++p)
        if (uint8_t(*p) < 0x20 || *p == 0x7F)
            return;
    if (m_bNameSelected)
        m_strName = "";
    m_bNameSelected = false;
    m_strName += strText;
}

// A leading "~/" means the home folder, an absolute path stands for itself, and anything else
// starts at the shown folder. The path is then tidied as text only: "../b.wav" typed in "/music/a"
// becomes "/music/b.wav", and links are not followed.
String FileDialogModel::TypedPath() const
{
    std::string strTyped = m_strName.GetCString();
    if (strTyped == "~" || strTyped.rfind("~/", 0) == 0)
    {
        const std::string strHome = Platform::FindSystemFolder(Platform::SystemFolder::Home);
        strTyped = (strHome.empty() ? std::string("/") : strHome) + strTyped.substr(1);
    }
    else if (strTyped.empty() || strTyped[0] != '/')
    {
        strTyped = std::string(PathOf(String()).GetCString()) + strTyped;
    }
    std::string strNormal = std::filesystem::path(strTyped).lexically_normal().string();
    // The normal form can end with a separator, for instance after "..", which would hide the last
    // name from Return.
    while (strNormal.size() > 1 && strNormal.back() == '/')
        strNormal.pop_back();
    return String(strNormal.c_str());
}

void FileDialogModel::Backspace()
{
    if (m_bNameSelected)
    {
        SetName("");
        return;
    }
    // Whole UTF-8 characters: continuation bytes go with their lead byte.
    uint32_t uLength = m_strName.GetLength();
    const char* psz = m_strName.GetCString();
    // For a two-byte character, C3 A9, the loop steps over A9 and the cut below then takes C3 with
    // it.
    while (uLength > 0 && (uint8_t(psz[uLength - 1]) & 0xC0) == 0x80)
        --uLength;
    m_strName = m_strName.Left(uLength > 0 ? uLength - 1 : 0);
}

// Like Activate, but a file only fills in the name and does not answer the dialog.
void FileDialogModel::Choose(size_t uIndex)
{
    if (uIndex >= m_entries.size())
        return;
    const Entry entry = m_entries[uIndex];
    if (entry.bFolder)
        SetFolder(FolderPath(PathOf(entry.strName)));
    else
        m_strName = entry.strName;
}

// A typed folder is entered, not answered. In a folder dialog this clears the name, so the next
// Return finds it empty and answers the folder now shown.
FileDialogModel::Step FileDialogModel::Return()
{
    if (m_eKind == FileDialogRequest::Kind::Folder && m_strName.IsEmpty())
    {
        m_strResult = m_folder.GetString();
        return Step::Done;
    }
    if (m_strName.IsEmpty())
        return Step::Stay;
    const String strPath = TypedPath();
    // A package is not entered and goes on below as if it were a file.
    if (IsEnterableFolder(strPath, strPath))
    {
        SetFolder(FolderPath(strPath));
        SetName("");
        return Step::Stay;
    }
    // A file answers only where its folder exists.
    const checked_uint uSlash = strPath.FindCharReverse('/');
    // For an item in the root the text before the separator is empty, so "/" is tested in its
    // place.
    if (uSlash.IsValid() && !IsFolder(uSlash.uValue == 0 ? "/" : strPath.Left(uSlash.uValue).GetCString()))
    {
        m_strMessage = String("There is no folder for \"") + m_strName + "\".";
        return Step::Stay;
    }
    struct stat status = {};
    const bool bExists = stat(strPath.GetCString(), &status) == 0;
    switch (m_eKind)
    {
    case FileDialogRequest::Kind::Save:
    {
        // A file saved among a package's own files would be lost in it.
        const std::string strPackage =
            uSlash.IsValid() ? PackageAround(strPath.Left(uSlash.uValue).GetCString()) : std::string();
        // Only the folder around the item was examined, so a package can itself be named as the
        // target, but nothing inside it.
        if (!strPackage.empty())
        {
            m_strMessage = String("\"") + m_strName + "\" cannot be saved inside \"" +
                           String(strPackage.substr(strPackage.rfind('/') + 1).c_str()) + "\".";
            return Step::Stay;
        }
        m_strResult = strPath;
        // The result is already stored while the question is open; Confirm keeps or clears it.
        return bExists ? Step::AskReplace : Step::Done;
    }
    case FileDialogRequest::Kind::Open:
        // No type code is passed, so a file is accepted by its name alone, while a package passes
        // as a folder.
        if (!bExists || !FileDialogFilter(m_pState, strPath))
        {
            m_strMessage = String("\"") + m_strName + "\" cannot be opened here.";
            return Step::Stay;
        }
        m_strResult = strPath;
        return Step::Done;
    // An existing folder was entered above, so what arrives here is no folder and cannot answer.
    case FileDialogRequest::Kind::Folder:
        return Step::Stay;
    }
    return Step::Stay;
}

// Completes a Return that answered AskReplace. A refusal clears the result, so it cannot be taken
// for an answer later, and leaves the typed name for editing.
FileDialogModel::Step FileDialogModel::Confirm(bool bReplace)
{
    if (bReplace && !m_strResult.IsEmpty())
        return Step::Done;
    m_strResult = "";
    return Step::Stay;
}

std::vector<FolderPath> FileDialogModel::RecentFolders()
{
    std::vector<FolderPath> folders;
    const std::string strFile = RecentFoldersFile();
    if (strFile.empty())
        return folders;
    // Six folder names of at most a path's length each; a larger file is none of ours.
    constexpr size_t kMaxFileSize = kRecentFolders * 4096;
    std::string strText;
    if (Platform::ReadRegularFile(strFile.c_str(), kMaxFileSize, strText) != Platform::FileRead::Read)
        return folders;
    std::istringstream file(strText);
    std::string strLine;
    // Lines that are not absolute or no longer name a folder are passed over and do not count
    // towards the limit.
    while (std::getline(file, strLine) && folders.size() < kRecentFolders)
        if (!strLine.empty() && strLine[0] == '/' && IsFolder(strLine))
            folders.emplace_back(String(strLine.c_str()));
    return folders;
}

// Puts the folder in front, drops its older mention and cuts the list to six: with A, B, C stored,
// remembering B writes B, A, C. Folders that do not exist at this moment are lost from the file,
// since RecentFolders leaves them out.
void FileDialogModel::RememberRecentFolder(const FolderPath& folder)
{
    const std::string strFile = RecentFoldersFile();
    if (strFile.empty() || folder.IsEmpty())
        return;
    std::vector<std::string> lines = {Bare(folder)};
    for (const FolderPath& recent : RecentFolders())
        if (Bare(recent) != lines.front() && lines.size() < kRecentFolders)
            lines.push_back(Bare(recent));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(strFile).parent_path(), error);
    // Written beside and renamed over, so that a reader never sees half a list.
    const std::string strTemporary = strFile + ".new";
    {
        // The block closes the stream, and so writes out its buffer, before the file is renamed.
        std::ofstream file(strTemporary, std::ios::trunc);
        for (const std::string& strLine : lines)
            file << strLine << '\n';
        // When the file could not be opened, the old list stays in place.
        if (!file)
            return;
    }
    std::filesystem::rename(strTemporary, strFile, error);
}
} // namespace UI::Native
