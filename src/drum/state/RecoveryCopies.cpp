// The folder of recovery copies: their names, and how a copy passes between programs.
#include "drum/state/RecoveryCopies.h"

#include "Util/Dir_linux.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FileReplacement.h"
#include "Util/FileTimes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace DSP::Drum
{
namespace
{
constexpr char kCopyStem[] = "Unsaved Kit";
constexpr char kCopyExtension[] = ".tambororecovery";
// What follows a copy's name while a program holds it, before "-<process>".
constexpr char kOfferedMark[] = ".tambororecovery.offered";
constexpr char kPendingMark[] = ".tambororecovery.pending";
// More digits than any process number has.
constexpr size_t kMaxProcessDigits = 9;

// The temporary files of this folder's writers (Util::FileReplacement) are named after the
// pending copies they become.
bool IsTemporaryOfACopy(const String& strOf)
{
    return strOf.StartsWith(String(kCopyStem));
}

// What follows the last mark of a held copy in the name; false for no such name.
bool HolderPart(const std::string& strName, std::string& strHolder)
{
    size_t uAt = std::string::npos;
    size_t uMark = 0;
    for (const char* pszMark : {kOfferedMark, kPendingMark})
    {
        const size_t uFound = strName.rfind(pszMark);
        if (uFound != std::string::npos && (uAt == std::string::npos || uFound > uAt))
        {
            uAt = uFound;
            uMark = std::char_traits<char>::length(pszMark);
        }
    }
    if (uAt == std::string::npos)
        return false;
    strHolder = strName.substr(uAt + uMark);
    return true;
}
// Held while a copy changes hands, a claim or a naming: where the file system gives a name
// only by an empty file that the copy is renamed over (see Util::GiveNewName), no claim may
// take that file meanwhile. The lock is the folder's own (flock), so it goes with the
// process. A program that holds it longer than kWaitMs (stopped, say) is not waited for.
class HandOver
{
public:
    explicit HandOver(const FolderPath& folder)
        : m_fd(open(folder.GetString().GetCString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        const timespec pause{0, kPauseMs * 1000 * 1000};
        for (int iWaited = 0; m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0; iWaited += kPauseMs)
        {
            if (errno != EWOULDBLOCK || iWaited >= kWaitMs)
            {
                close(m_fd);
                m_fd = -1;
                break;
            }
            nanosleep(&pause, nullptr);
        }
    }
    ~HandOver()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

private:
    static constexpr int kWaitMs = 2000;
    static constexpr int kPauseMs = 5;
    int m_fd;
};
} // namespace

RecoveryCopies::RecoveryCopies(const FolderPath& folder, long lProcess, const Util::NamingCalls& calls)
    : m_folder(folder)
    , m_lProcess(lProcess)
    , m_calls(calls)
{
}

FilePath RecoveryCopies::CopyName(uint32_t n) const
{
    std::string strName = kCopyStem;
    if (n != 1)
        strName.append(" ").append(std::to_string(n));
    strName.append(kCopyExtension);
    return m_folder + String(strName.c_str());
}

FilePath RecoveryCopies::PendingName() const
{
    return m_folder + String((std::string(kCopyStem) + kPendingMark + "-" + std::to_string(m_lProcess)).c_str());
}

bool RecoveryCopies::IsAbandoned(const String& strName) const
{
    const std::string strText = strName.GetCString();
    std::string strHolder;
    // A name beginning with a dot is a writer's temporary file, never a held copy.
    if (strText.empty() || strText[0] == '.' || !HolderPart(strText, strHolder))
        return false;
    // No process at all: what earlier versions left.
    if (strHolder.empty() || strHolder == "-")
        return true;
    if (strHolder[0] != '-' || strHolder.find_first_not_of("0123456789", 1) != std::string::npos)
        return false;
    if (strHolder.size() - 1 > kMaxProcessDigits)
        return true;
    const long lProcess = std::strtol(strHolder.c_str() + 1, nullptr, 10);
    // At this program's start, a name of its own number is an earlier program's that had it.
    if (lProcess <= 0 || lProcess == m_lProcess)
        return true;
    return ::kill(pid_t(lProcess), 0) != 0 && errno == ESRCH;
}

bool RecoveryCopies::Keep(const std::vector<uint8_t>& bytes)
{
    const FilePath pending = PendingName();
    try
    {
        Util::Dir(m_folder).Create(true);
        // Whole or absent under the pending name (see Util::FileReplacement).
        Util::File file(pending);
        file.Open(Util::File::kOpenWrite | Util::File::kOpenReplace);
        file.Write(bytes.data(), uint32_t(bytes.size()));
        file.Close();
    }
    catch (const Util::Exception::FileIO&)
    {
        return false;
    }
    PutBack(pending);
    return true;
}

void RecoveryCopies::TakeBackAbandoned()
{
    Util::FileReplacement::RemoveLeftovers(m_folder, &IsTemporaryOfACopy);
    // Each comes back through the pending name, taken first by a rename: of two programs
    // starting at once, one brings it back. The pending name is free for that once a copy an
    // earlier program of this number left there is back.
    const FilePath pending = PendingName();
    if (Util::File(pending).Exists() && PutBack(pending).IsEmpty())
        return;
    std::vector<String> names;
    Util::Dir(m_folder).List(names, String("*"), false, false);
    for (const String& strName : names)
    {
        if (!IsAbandoned(strName))
            continue;
        try
        {
            Util::File::Rename(m_folder + strName, pending);
        }
        catch (const Util::Exception::FileIO&)
        {
            continue; // another program took it first
        }
        // Nothing more comes back through a name that still holds one.
        if (PutBack(pending).IsEmpty())
            return;
    }
}

std::vector<FilePath> RecoveryCopies::List() const
{
    std::vector<String> names;
    Util::Dir(m_folder).List(names, String("*") + kCopyExtension, false, false);
    std::vector<std::pair<int32_t, FilePath>> copies;
    for (const String& strName : names)
    {
        const FilePath copy = m_folder + strName;
        Util::FileTimes times;
        const checked_uint64 size = Util::File(copy).GetSize();
        if (size.bValid && size.uValue > 0 && times.ReadFrom(copy.GetString().GetCString()))
            copies.emplace_back(times.iModificationTime, copy);
    }
    // Among copies of one second, the lower copy number first: the shorter name, then the
    // smaller (the names are in byte order already).
    std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
        const uint32_t uLengthA = a.second.GetString().GetLength();
        const uint32_t uLengthB = b.second.GetString().GetLength();
        return a.first != b.first ? a.first < b.first : uLengthA < uLengthB;
    });
    std::vector<FilePath> paths;
    for (const auto& entry : copies)
        paths.push_back(entry.second);
    return paths;
}

FilePath RecoveryCopies::Claim(const FilePath& copy)
{
    const FilePath offered(copy.GetString() + ".offered-" + String(std::to_string(m_lProcess).c_str()));
    const HandOver handOver(m_folder);
    try
    {
        Util::File::Rename(copy, offered);
    }
    catch (const Util::Exception::FileIO&)
    {
        return FilePath();
    }
    // Empty, it was a name being given (Util::GiveNewName) by a program that did not wait for
    // the hand-over: its writer renames the copy over the name, which is free now, and the
    // empty file goes back, so that no other copy takes the name meanwhile.
    const checked_uint64 size = Util::File(offered).GetSize();
    if (size.bValid && size.uValue == 0)
    {
        GiveCopyName(offered);
        return FilePath();
    }
    return offered;
}

FilePath RecoveryCopies::PutBack(const FilePath& held)
{
    const HandOver handOver(m_folder);
    return GiveCopyName(held);
}

FilePath RecoveryCopies::GiveCopyName(const FilePath& held)
{
    for (uint32_t n = 1; n <= kMaxCopies; ++n)
    {
        const FilePath copy = CopyName(n);
        const Util::NewName given = Util::GiveNewName(held, copy, m_calls);
        if (given == Util::NewName::Given)
            return copy;
        if (given == Util::NewName::Failed)
            break;
    }
    return FilePath();
}

void RecoveryCopies::Remove(const FilePath& held)
{
    Util::File(held).Remove(false);
}
} // namespace DSP::Drum
