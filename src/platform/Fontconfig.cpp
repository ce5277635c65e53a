/*
 * Starts Fontconfig at most once per process and finds the shipped fonts from the path of the
 * library that holds this code. Both results are kept: one behind a once flag, the other in a
 * function's static.
 */
#include "platform/Fontconfig.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <mutex>

namespace Platform
{
namespace
{
struct Session
{
    std::once_flag once;
    bool bReady = false;
    ~Session()
    {
        // Pairs FcFini with a successful FcInit only.
        if (bReady)
            FcFini();
    }
};
Session g_session;

std::string FindShippedFontFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ShippedFontFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string strFolder(info.dli_fname);
    const size_t uSlash = strFolder.rfind('/');
    // For example, "/a/lib/x.so" becomes "/a/lib/" and then "/a/lib/../Resources/Fonts", which
    // realpath turns into "/a/Resources/Fonts".
    strFolder = uSlash == std::string::npos ? std::string("./") : strFolder.substr(0, uSlash + 1);
    strFolder += "../Resources/Fonts";
    char szReal[PATH_MAX];
    struct stat st
    {
    };
    if (!realpath(strFolder.c_str(), szReal) || stat(szReal, &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    return std::string(szReal) + "/";
}
} // namespace

bool InitFontconfig()
{
    std::call_once(g_session.once, [] { g_session.bReady = FcInit() == FcTrue; });
    return g_session.bReady;
}

std::string ShippedFontFolder()
{
    // The library does not move while the process runs.
    static const std::string s_strFolder = FindShippedFontFolder();
    return s_strFolder;
}
} // namespace Platform
