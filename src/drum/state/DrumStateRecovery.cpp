// The recovery copy: the changed kit of a standalone program that lost its display, kept in
// the data folder and offered at the next start.
#include "drum/state/DrumState.h"

#include "Util/File.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        const auto first = m_bytes.begin() + std::ptrdiff_t(m_uPos);
        str.assign(first, first + std::ptrdiff_t(uCount));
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

// While its question is open, the copy on offer waits under this name: the copy is whole
// until the answer, and a program that ends before one (its display lost while it asks)
// keeps the copy for the next start.
std::filesystem::path OfferedName(const std::filesystem::path& copy)
{
    return std::filesystem::path(copy).concat(".offered");
}
} // namespace

FlaggedValue<FilePath> DrumState::GetRecoveryFile() const
{
    if (!m_DataFolder.bSet)
        return {};
    return {FilePath(m_DataFolder.value.GetString() + "Recovery/Unsaved Kit.tambororecovery"), true};
}

bool DrumState::KeepRecoverable()
{
    const FlaggedValue<FilePath> file = GetRecoveryFile();
    if (!file.bSet)
        return false;
    {
        // Asked while the earlier copy is on offer: nothing has been restored yet, so that
        // copy is what there is to keep.
        std::error_code error;
        const std::filesystem::path copy(file.value.GetString().GetCString());
        if (std::filesystem::exists(OfferedName(copy), error))
        {
            std::filesystem::rename(OfferedName(copy), copy, error);
            return !error;
        }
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

    namespace fs = std::filesystem;
    const fs::path target(file.value.GetString().GetCString());
    const fs::path temporary = fs::path(target).concat(".partial");
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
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
    fs::rename(temporary, target, error);
    if (error)
    {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool DrumState::OfferRecovery()
{
    namespace fs = std::filesystem;
    const FlaggedValue<FilePath> file = GetRecoveryFile();
    if (!file.bSet)
        return false;
    const fs::path path(file.value.GetString().GetCString());
    std::error_code error;
    // A program that ended while it offered the copy offers it again.
    if (!fs::exists(path, error) && fs::exists(OfferedName(path), error))
        fs::rename(OfferedName(path), path, error);
    std::vector<uint8_t> bytes;
    if (!Util::ReadWholeFile(file.value, kMaxRecoveryBytes, bytes))
    {
        // A file too large to be a copy of ours is none: it goes.
        if (fs::is_regular_file(path, error) && fs::file_size(path, error) > kMaxRecoveryBytes)
            fs::remove(path, error);
        return false;
    }
    FlaggedValue<FolderPath> folder;
    FlaggedValue<String> name;
    String strFolder;
    std::string strMagic, strKit;
    uint32_t uKitSize = 0;
    RecoveryReader reader(bytes);
    const bool bRead = reader.Bytes(sizeof kRecoveryMagic, strMagic) &&
                       strMagic == std::string(kRecoveryMagic, sizeof kRecoveryMagic) &&
                       reader.Text(folder.bSet, strFolder) && reader.Text(name.bSet, name.value) &&
                       reader.Word(uKitSize) && reader.Bytes(uKitSize, strKit);
    if (!bRead)
    {
        fs::remove(path, error);
        return false;
    }
    folder.value = FolderPath(strFolder);

    const String strTitle = name.bSet && !name.value.IsEmpty() ? name.value : String("Untitled");
    fs::rename(path, OfferedName(path), error);
    bool bRestore = false;
    sigPromptYesNo(bRestore,
                   Translate("Tamboro ended without its display while the kit \"%1\" had unsaved changes. Do you "
                             "want to restore those changes?")
                       .Arg(strTitle),
                   Translate("If you don't, they are lost."));
    // Asked once: whatever the answer, the copy is not offered again (unless it was kept
    // meanwhile, under its own name).
    fs::remove(OfferedName(path), error);
    if (!bRestore)
        return false;
    if (!ParseKit(false, uint32_t(strKit.size()), reinterpret_cast<const uint8_t*>(strKit.data()), {}, false))
        return false;
    SetProjectLocation(folder, name);
    SetDirty(true);
    sigUIUpdateAll();
    return true;
}
} // namespace DSP::Drum
