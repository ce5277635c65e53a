// The recovery copy: the changed kit of a standalone program that lost its display, kept in
// the data folder and offered at the next start.
#include "drum/state/DrumState.h"

#include "Util/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace DSP::Drum
{
namespace
{
// File layout, big-endian: the magic, then the project folder and the project name (a set
// byte, a 32-bit length and the UTF-8 bytes each), then the kit byte stream (a 32-bit
// length and the bytes).
constexpr char kRecoveryMagic[8] = {'T', 'M', 'B', 'R', 'R', 'C', 'V', '1'};
// A recovery file is never larger than this (128 channels of kit stream and two paths).
constexpr uint64_t kMaxRecoveryBytes = 16u * 1024u * 1024u;

void PutWord(std::string& strOut, uint32_t u)
{
    for (int iShift = 24; iShift >= 0; iShift -= 8)
        strOut += char((u >> iShift) & 0xFF);
}

void PutText(std::string& strOut, bool bSet, const String& strText)
{
    const std::string str = strText.GetCString();
    strOut += char(bSet ? 1 : 0);
    PutWord(strOut, uint32_t(str.size()));
    strOut += str;
}

// Reads from a byte range, refusing to run past its end.
class RecoveryReader
{
public:
    explicit RecoveryReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Word(uint32_t& u)
    {
        if (m_bytes.size() - m_uPos < 4)
            return false;
        u = 0;
        for (int i = 0; i < 4; ++i)
            u = (u << 8) | uint8_t(m_bytes[m_uPos++]);
        return true;
    }
    bool Bytes(uint32_t uCount, std::string& str)
    {
        if (m_bytes.size() - m_uPos < uCount)
            return false;
        // Copied by hand: g++ 12 warns (-Wrestrict) of a false overlap in assign() at -O3.
        str.resize(uCount);
        if (uCount)
            std::memcpy(str.data(), m_bytes.data() + m_uPos, uCount);
        m_uPos += uCount;
        return true;
    }
    bool Text(bool& bSet, String& strText)
    {
        std::string strFlag, str;
        uint32_t uLength = 0;
        if (!Bytes(1, strFlag) || !Word(uLength) || !Bytes(uLength, str))
            return false;
        bSet = strFlag[0] != 0;
        strText = String(str.c_str());
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_uPos = 0;
};

namespace fs = std::filesystem;

constexpr char kCopyStem[] = "Unsaved Kit";
constexpr char kCopyExtension[] = ".tambororecovery";
// At most this many copies are kept side by side.
constexpr uint32_t kMaxCopies = 1000;

// Copy n of the folder: "Unsaved Kit.tambororecovery", then "Unsaved Kit 2.tambororecovery"...
fs::path CopyName(const fs::path& folder, uint32_t n)
{
    // Appended piece by piece: g++ 12 warns (-Wrestrict) of a false overlap at -O3.
    std::string strName = kCopyStem;
    if (n != 1)
        strName.append(" ").append(std::to_string(n));
    strName.append(kCopyExtension);
    return folder / strName;
}

// While its question is open, the copy on offer waits under this name, which names the
// program that offers it: the copy is whole until the answer, no other program offers it
// meanwhile, and a program that ends before an answer (its display lost while it asks)
// leaves the copy for the next start.
fs::path OfferedName(const fs::path& copy, long lProcess)
{
    return fs::path(copy).concat(".offered-" + std::to_string(lProcess));
}

// Whether a file name is that of a copy on offer whose program has ended: the name without
// a process (what earlier versions left), or one whose process runs no more.
bool IsAbandonedOffer(const std::string& strName)
{
    const std::string strMark = std::string(kCopyExtension) + ".offered";
    const size_t uAt = strName.rfind(strMark);
    if (uAt == std::string::npos)
        return false;
    const std::string strRest = strName.substr(uAt + strMark.size());
    if (strRest.empty())
        return true;
    if (strRest[0] != '-' || strRest.size() > 10 || strRest.find_first_not_of("0123456789", 1) != std::string::npos)
        return false;
    const long lProcess = std::stol(strRest.substr(1));
    return lProcess > 0 && ::kill(pid_t(lProcess), 0) != 0 && errno == ESRCH;
}

// Moves the file to the first free copy name of the folder. Two programs that keep a copy
// at once each take a name of their own: a name is taken by a hard link, which fails where
// the name exists.
bool TakeCopyName(const fs::path& file, const fs::path& folder)
{
    std::error_code error;
    for (uint32_t n = 1; n <= kMaxCopies; ++n)
    {
        fs::create_hard_link(file, CopyName(folder, n), error);
        if (!error)
        {
            fs::remove(file, error);
            return true;
        }
        if (error != std::errc::file_exists)
            break;
    }
    fs::remove(file, error);
    return false;
}

// Reads a recovery copy; false when it is too large or no copy of ours.
bool ReadRecoveryCopy(const fs::path& file, FlaggedValue<FolderPath>& folder, FlaggedValue<String>& name,
                      std::string& strKit)
{
    std::vector<uint8_t> bytes;
    if (!Util::ReadWholeFile(FilePath(file.string().c_str()), kMaxRecoveryBytes, bytes))
        return false;
    String strFolder;
    std::string strMagic;
    uint32_t uKitSize = 0;
    RecoveryReader reader(bytes);
    const bool bRead = reader.Bytes(sizeof kRecoveryMagic, strMagic) &&
                       strMagic == std::string(kRecoveryMagic, sizeof kRecoveryMagic) &&
                       reader.Text(folder.bSet, strFolder) && reader.Text(name.bSet, name.value) &&
                       reader.Word(uKitSize) && reader.Bytes(uKitSize, strKit);
    folder.value = FolderPath(strFolder);
    return bRead;
}
} // namespace

FlaggedValue<FolderPath> DrumState::GetRecoveryFolder() const
{
    if (!m_DataFolder.bSet)
        return {};
    return {FolderPath(m_DataFolder.value.GetString() + "Recovery/"), true};
}

bool DrumState::KeepRecoverable()
{
    const FlaggedValue<FolderPath> recoveryFolder = GetRecoveryFolder();
    if (!recoveryFolder.bSet)
        return false;
    const fs::path folder(recoveryFolder.value.GetString().GetCString());
    std::error_code error;
    // Asked while a copy is on offer: nothing has been restored yet, so that copy is what
    // there is to keep.
    if (!m_strOfferedRecovery.empty())
    {
        const fs::path offered = OfferedName(fs::path(m_strOfferedRecovery), long(::getpid()));
        m_strOfferedRecovery.clear();
        return fs::exists(offered, error) && TakeCopyName(offered, folder);
    }
    if (!m_bDirty)
        return false;
    std::vector<uint8_t> kit(GetStateSize(), 0);
    if (kit.empty() || !SerializeKit(uint32_t(kit.size()), kit.data()))
        return false;
    std::string strOut(kRecoveryMagic, sizeof kRecoveryMagic);
    PutText(strOut, m_ProjectFolder.bSet, m_ProjectFolder.value.GetString());
    PutText(strOut, m_ProjectName.bSet, m_ProjectName.value);
    PutWord(strOut, uint32_t(kit.size()));
    strOut.append(reinterpret_cast<const char*>(kit.data()), kit.size());

    // Written whole under a name of this program's, then given a copy name of its own.
    const fs::path temporary = folder / (std::string(kCopyStem) + ".partial-" + std::to_string(long(::getpid())));
    fs::create_directories(folder, error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(strOut.data(), std::streamsize(strOut.size()));
        out.flush();
        if (!out)
        {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    return TakeCopyName(temporary, folder);
}

bool DrumState::OfferRecovery()
{
    const FlaggedValue<FolderPath> recoveryFolder = GetRecoveryFolder();
    if (!recoveryFolder.bSet)
        return false;
    const fs::path folder(recoveryFolder.value.GetString().GetCString());
    std::error_code error;
    // A program that ended while it offered a copy left it for this start.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (IsAbandonedOffer(entry.path().filename().string()))
            TakeCopyName(entry.path(), folder);
    // Each kept copy, the oldest first: one program that lost its display kept one.
    std::vector<std::pair<fs::file_time_type, fs::path>> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        std::error_code entryError;
        if (entry.path().extension() == kCopyExtension && entry.is_regular_file(entryError))
            copies.emplace_back(entry.last_write_time(entryError), entry.path());
    }
    std::sort(copies.begin(), copies.end());
    for (const auto& [written, copy] : copies)
    {
        // Another program starting now may have taken it first.
        const fs::path offered = OfferedName(copy, long(::getpid()));
        fs::rename(copy, offered, error);
        if (error)
            continue;
        FlaggedValue<FolderPath> projectFolder;
        FlaggedValue<String> name;
        std::string strKit;
        if (!ReadRecoveryCopy(offered, projectFolder, name, strKit))
        {
            // Too large to be a copy of ours, or not one: it goes.
            fs::remove(offered, error);
            continue;
        }
        m_strOfferedRecovery = copy.string();
        const String strTitle = name.bSet && !name.value.IsEmpty() ? name.value : String("Untitled");
        bool bRestore = false;
        sigPromptYesNo(bRestore,
                       Translate("Tamboro ended without its display while the kit \"%1\" had unsaved changes. Do "
                                 "you want to restore those changes?")
                           .Arg(strTitle),
                       Translate("If you don't, they are lost."));
        // Kept again meanwhile (the display went while asking): nothing more is offered.
        if (m_strOfferedRecovery.empty())
            return false;
        m_strOfferedRecovery.clear();
        // Asked once: whatever the answer, the copy is not offered again.
        fs::remove(offered, error);
        if (!bRestore)
            continue;
        // The program holds one kit: the copies left are offered at the next start.
        if (!ParseKit(false, uint32_t(strKit.size()), reinterpret_cast<const uint8_t*>(strKit.data()), {}, false))
            return false;
        SetProjectLocation(projectFolder, name);
        SetDirty(true);
        sigUIUpdateAll();
        return true;
    }
    return false;
}

} // namespace DSP::Drum
