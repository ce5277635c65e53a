// The recovery copy: the changed kit of a standalone program that lost its display, kept in
// the data folder and offered at the next start.
#include "drum/state/DrumState.h"

#include "Util/ByteStream.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/File.h"
#include "Util/Path.h"
#include "drum/state/RecoveryCopies.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <unistd.h>

namespace DSP::Drum
{
namespace
{
// A copy's bytes, big-endian: the magic, then the project folder and the project name (each
// a set byte, a 32-bit length and the UTF-8 bytes), then the kit byte stream (a 32-bit
// length and the bytes).
constexpr char kRecoveryMagic[8] = {'T', 'M', 'B', 'R', 'R', 'C', 'V', '1'};
// A copy is never larger than this (128 channels of kit stream and two paths).
constexpr uint64_t kMaxRecoveryBytes = 16u * 1024u * 1024u;

struct RecoveryCopy
{
    FlaggedValue<FolderPath> projectFolder;
    FlaggedValue<String> name;
    std::vector<uint8_t> kit;
};

std::vector<uint8_t> CopyBytes(const RecoveryCopy& copy)
{
    Util::ByteStream stream;
    stream.SetByteOrder(Util::ByteOrderBigEndian);
    stream.Write(sizeof kRecoveryMagic, kRecoveryMagic);
    stream << copy.projectFolder.bSet << copy.projectFolder.value.GetString() << copy.name.bSet << copy.name.value;
    stream << uint32_t(copy.kit.size()) << copy.kit;
    return stream.GetData();
}

// Reads a copy; false when it cannot be read, is too large or is no copy of ours.
bool ReadRecoveryCopy(const FilePath& file, RecoveryCopy& copy)
{
    std::vector<uint8_t> bytes;
    if (!Util::ReadWholeFile(file, kMaxRecoveryBytes, bytes))
        return false;
    try
    {
        Util::ByteStream stream(std::move(bytes));
        stream.SetByteOrder(Util::ByteOrderBigEndian);
        char magic[sizeof kRecoveryMagic];
        stream.Read(sizeof magic, magic);
        if (!std::equal(magic, magic + sizeof magic, kRecoveryMagic))
            return false;
        String strFolder;
        stream >> copy.projectFolder.bSet >> strFolder >> copy.name.bSet >> copy.name.value;
        copy.projectFolder.value = FolderPath(strFolder);
        const uint32_t uKitSize = stream.ReadUInt32();
        if (uKitSize > stream.GetRemaining())
            return false;
        copy.kit.resize(uKitSize);
        stream >> copy.kit;
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        return false;
    }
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
    m_bRecoveryKept = true;
    const FlaggedValue<FolderPath> recoveryFolder = GetRecoveryFolder();
    if (!recoveryFolder.bSet)
        return false;
    RecoveryCopies copies(recoveryFolder.value, long(::getpid()));
    // Asked while a copy is on offer: nothing has been restored yet, so that copy is what
    // there is to keep. Should it keep its offered name, the next start takes it back.
    if (!m_offeredRecovery.IsEmpty())
    {
        const FilePath offered = m_offeredRecovery;
        m_offeredRecovery = FilePath();
        return !copies.PutBack(offered).IsEmpty() || Util::File(offered).Exists();
    }
    if (!m_bDirty)
        return false;
    RecoveryCopy copy{m_ProjectFolder, m_ProjectName, std::vector<uint8_t>(GetStateSize(), 0)};
    if (copy.kit.empty() || !SerializeKit(uint32_t(copy.kit.size()), copy.kit.data()))
        return false;
    return copies.Keep(CopyBytes(copy));
}

bool DrumState::OfferRecovery()
{
    const FlaggedValue<FolderPath> recoveryFolder = GetRecoveryFolder();
    // A program that has kept its changes because it ends asks nothing more.
    if (!recoveryFolder.bSet || m_bRecoveryKept)
        return false;
    RecoveryCopies copies(recoveryFolder.value, long(::getpid()));
    // A program that ended while it offered or named a copy left it for this start.
    copies.TakeBackAbandoned();
    // The copies put back meanwhile, which are not offered again before the next start.
    std::vector<FilePath> putBack;
    for (const FilePath& copy : copies.List())
    {
        if (std::find(putBack.begin(), putBack.end(), copy) != putBack.end())
            continue;
        // Another program starting now may have taken it first.
        const FilePath offered = copies.Claim(copy);
        if (offered.IsEmpty())
            continue;
        RecoveryCopy recovered;
        if (!ReadRecoveryCopy(offered, recovered))
        {
            // Unreadable now, or no copy of this version's: kept, for whoever can read it.
            putBack.push_back(copies.PutBack(offered));
            continue;
        }
        const String strTitle =
            recovered.name.bSet && !recovered.name.value.IsEmpty() ? recovered.name.value : String("Untitled");
        m_offeredRecovery = offered;
        PromptReply reply = PromptReply::NotAnswered;
        sigPromptYesNo(reply,
                       Translate("Tamboro ended without its display while the kit \"%1\" had unsaved changes. Do "
                                 "you want to restore those changes?")
                           .Arg(strTitle),
                       Translate("If you don't, they are lost."));
        // Kept again meanwhile (the display went while asking): nothing more is offered.
        if (m_bRecoveryKept)
            return false;
        m_offeredRecovery = FilePath();
        // Not answered: the question's own close (the user decides later), or the program is
        // being closed (a question after this one would end unanswered too). This copy and
        // those after it stay for the next start; should it keep its offered name, the next
        // start takes it back.
        if (reply == PromptReply::NotAnswered)
        {
            copies.PutBack(offered);
            return false;
        }
        if (reply == PromptReply::No)
        {
            copies.Remove(offered);
            continue;
        }
        if (ParseKit(false, uint32_t(recovered.kit.size()), recovered.kit.data(), {}, false))
        {
            copies.Remove(offered);
            SetProjectLocation(recovered.projectFolder, recovered.name);
            SetDirty(true);
            sigUIUpdateAll();
            // The program holds one kit: the copies left are offered at the next start.
            return true;
        }
        // Not applied, so not lost: the copy stays for the next start, and the user learns why.
        putBack.push_back(copies.PutBack(offered));
        sigPromptOK(Translate("Changes not restored"),
                    Translate("The unsaved changes of the kit \"%1\" could not be restored: the kit in their copy is "
                              "damaged. The copy stays in %2 and is offered again at the next start.")
                        .Args(strTitle, Util::AbbreviateHomePath(recoveryFolder.value.GetString())));
        if (m_bRecoveryKept)
            return false;
    }
    return false;
}

} // namespace DSP::Drum
