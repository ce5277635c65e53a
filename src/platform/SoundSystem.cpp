#include "platform/SoundSystem.h"

#include <alsa/asoundlib.h>
#include <portmidi.h>

#include <mutex>

namespace Platform
{
namespace
{
std::mutex g_portMidiMutex;
uint32_t g_uPortMidiUsers = 0;
int32_t g_iPortMidiInitResult = 0;

// ALSA reports a missing card on stderr by itself; the device list says it without that.
void QuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}
} // namespace

int32_t AcquirePortMidi()
{
    // PortMidi opens the ALSA sequencer, which may complain on stderr where there is none.
    QuietAlsaMessages();
    std::lock_guard<std::mutex> lock(g_portMidiMutex);
    if (g_uPortMidiUsers++ == 0)
        g_iPortMidiInitResult = Pm_Initialize();
    return g_iPortMidiInitResult;
}

void ReleasePortMidi()
{
    std::lock_guard<std::mutex> lock(g_portMidiMutex);
    if (g_uPortMidiUsers == 0)
        return;
    if (--g_uPortMidiUsers == 0)
        Pm_Terminate();
}

uint32_t PortMidiUsers()
{
    std::lock_guard<std::mutex> lock(g_portMidiMutex);
    return g_uPortMidiUsers;
}

void QuietAlsaMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietErrorHandler); });
}
} // namespace Platform
