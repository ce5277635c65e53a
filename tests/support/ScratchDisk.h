#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace TestSupport
{
// A small file system of the test's own, for writing on a full or a read-only disk: a tmpfs
// of the given size mounted on a fresh temporary folder, unmounted and removed when the
// object goes. Mounting needs the right to mount (root has it on a developer's machine and
// in CI); without it IsMounted is false and WhyNot says why, for the test to skip with.
class ScratchDisk
{
public:
    explicit ScratchDisk(size_t uBytes);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool IsMounted() const { return m_bMounted; }
    const std::string& WhyNot() const { return m_strWhyNot; }
    const std::filesystem::path& Path() const { return m_path; }

    // Takes all free space but uFree bytes (rounded down to whole pages) with a file named
    // ".filler"; true when the disk then holds no more than that.
    bool Fill(size_t uFree = 0);
    // Mounts the disk again read-only: every write, even root's, fails with EROFS.
    bool MakeReadOnly();
    // The free bytes the file system reports.
    size_t FreeBytes() const;

private:
    std::filesystem::path m_path;
    bool m_bMounted = false;
    std::string m_strWhyNot;
};
} // namespace TestSupport

// Skips the running test, with the reason, when the scratch disk could not be mounted.
#define TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk)                                                                        \
    if (!(disk).IsMounted())                                                                                           \
    GTEST_SKIP() << "no scratch disk: " << (disk).WhyNot()
