#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Device nodes, named pipes and sockets of the test's own, in its own folder, so that a
// writer that would replace one takes nothing of the machine's.
namespace TestSupport
{
// The character devices of the kernel's memory driver.
constexpr unsigned kNullDevice = 3; // takes everything
constexpr unsigned kFullDevice = 7; // refuses every write with ENOSPC

// Makes a character device node of the memory driver; false when the system refuses (no
// right to make nodes): the test then skips.
inline bool MakeMemoryDevice(const std::filesystem::path& path, unsigned uMinor)
{
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, uMinor)) == 0;
}

// True when the path still names a character device of the memory driver with that number.
inline bool IsMemoryDevice(const std::filesystem::path& path, unsigned uMinor)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, uMinor);
}

inline bool IsFifo(const std::filesystem::path& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

inline bool IsSocket(const std::filesystem::path& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A listening Unix socket bound at the path, closed when the object goes.
class BoundSocket
{
public:
    explicit BoundSocket(const std::filesystem::path& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string strPath = path.string();
        if (m_fd < 0 || strPath.size() >= sizeof address.sun_path)
            return;
        strPath.copy(address.sun_path, strPath.size());
        m_bBound = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 1) == 0;
    }
    ~BoundSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool IsBound() const { return m_bBound; }

private:
    int m_fd = -1;
    bool m_bBound = false;
};

// A reader of a named pipe, as a program reading from it: the pipe is opened for reading at
// once (so that a writer finds a reader), and another thread keeps every byte until the
// writer closes its end. With bLeaveAtOnce nothing is read and Join closes the pipe, as a
// reader that went away. Join once the writer is done, before looking at the bytes; a
// writer that never came (or wrote somewhere else) leaves the bytes empty, never a hang.
class FifoReader
{
public:
    explicit FifoReader(const std::filesystem::path& path, bool bLeaveAtOnce = false)
        : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd >= 0 && !bLeaveAtOnce)
            m_thread = std::thread([this] { Read(); });
    }
    ~FifoReader() { Join(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    void Join()
    {
        m_bStop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    // After Join.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    // Until the end of the data or Join. poll reports nothing before a writer has come.
    void Read()
    {
        for (;;)
        {
            pollfd event{m_fd, POLLIN, 0};
            const int iReady = poll(&event, 1, 20);
            const bool bStop = m_bStop.load();
            if (iReady > 0 || bStop)
            {
                // What the pipe holds, without waiting.
                if (Drain() || bStop)
                    return;
            }
        }
    }
    // True at the end of the data (the writer closed its end).
    bool Drain()
    {
        uint8_t buffer[4096];
        for (;;)
        {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false; // nothing more for now
            if (n == 0)
                return true;
            m_bytes.insert(m_bytes.end(), buffer, buffer + n);
        }
    }

    int m_fd;
    std::vector<uint8_t> m_bytes;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
} // namespace TestSupport
