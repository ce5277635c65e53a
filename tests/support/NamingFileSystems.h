#pragma once

// The file systems a name is given on (Util::GiveNewName), as the calls they answer: one with
// hard links, one without (FAT and exFAT refuse a link with EPERM), one that knows neither
// hard links nor a rename that refuses to replace (some FUSE and network mounts), and a disk
// that fails both (EIO).
#include "Util/NewName.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

namespace TestSupport
{
struct NamingFileSystem
{
    const char* pszName;
    Util::NamingCalls calls;
};

inline int LinkRefused(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

inline int RenameNoReplaceUnknown(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

inline int FailsWithIO(const char*, const char*)
{
    errno = EIO;
    return -1;
}

inline const Util::NamingCalls kFailingDisk{&FailsWithIO, &FailsWithIO};

// The file systems that give names.
inline std::vector<NamingFileSystem> NamingFileSystems()
{
    const Util::NamingCalls& system = Util::SystemNamingCalls();
    return {
        {"WithHardLinks", system},
        {"WithoutHardLinks", {&LinkRefused, system.pRenameNoReplace}},
        {"WithoutHardLinksOrRenameNoReplace", {&LinkRefused, &RenameNoReplaceUnknown}},
    };
}

inline std::string NameOf(const NamingFileSystem& fileSystem)
{
    return fileSystem.pszName;
}

// How GoogleTest names one in a message.
inline void PrintTo(const NamingFileSystem& fileSystem, std::ostream* pOut)
{
    *pOut << fileSystem.pszName;
}
} // namespace TestSupport
