#include "platform/Fontconfig.h"

#include <fontconfig/fontconfig.h>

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
        if (bReady)
            FcFini();
    }
};
Session g_session;
} // namespace

bool InitFontconfig()
{
    std::call_once(g_session.once, [] { g_session.bReady = FcInit() == FcTrue; });
    return g_session.bReady;
}
} // namespace Platform
