// An ALSA PCM plug-in module ("type tamboroclock" once an ALSA configuration names this file
// as the type's lib) that stands in for a sound card: it keeps time like one and writes, for
// each period it takes, what it still had queued to play, into the file its "log" field names,
// and what it plays (32-bit float stereo at 48 kHz) into the file its "audio" field names.
// The end-to-end suite compiles every source of its folder; only the module's build defines
// TAMBORO_ALSA_CLOCK_MODULE.
#ifdef TAMBORO_ALSA_CLOCK_MODULE
#include "host/devices/ClockedAlsaPcm.h"

#include <cstring>

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(tamboroclock)
{
    (void)root;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;
    const char* pszLog = nullptr;
    const char* pszAudio = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* pEntry = snd_config_iterator_entry(i);
        const char* pszId = nullptr;
        if (snd_config_get_id(pEntry, &pszId) < 0)
            continue;
        if (std::strcmp(pszId, "comment") == 0 || std::strcmp(pszId, "type") == 0 || std::strcmp(pszId, "hint") == 0)
            continue;
        if (std::strcmp(pszId, "log") == 0 && snd_config_get_string(pEntry, &pszLog) >= 0)
            continue;
        if (std::strcmp(pszId, "audio") == 0 && snd_config_get_string(pEntry, &pszAudio) >= 0)
            continue;
        return -EINVAL;
    }
    auto* pPcm = new DeviceFakes::ClockedAlsaPcm;
    const int iError = pPcm->Create(pcmp, name, mode);
    if (iError < 0)
    {
        delete pPcm;
        return iError;
    }
    pPcm->DeleteOnClose();
    // Every PCM opened appends to the log: the program opens the card to ask about it before
    // it plays.
    if (pszLog != nullptr)
        pPcm->LogQueueTo(std::fopen(pszLog, "a"));
    if (pszAudio != nullptr)
        pPcm->WriteAudioTo(std::fopen(pszAudio, "a"));
    return 0;
}
extern "C"
{
    SND_PCM_PLUGIN_SYMBOL(tamboroclock)
}
#endif
