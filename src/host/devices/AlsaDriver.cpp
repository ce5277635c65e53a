/*
 * Turns ALSA's cards and playback devices into descriptors whose 32-bit ids are enough to open
 * them again. EnumerateDevices packs card and device into the id, PcmName unpacks it into a PCM
 * name, and both the channel query and CreateDevice go through that name. The driver keeps no
 * state between calls, so an id means whatever card holds that number when it is used.
 */
#include "host/devices/AlsaDriver.h"

#include "host/devices/AlsaPcmLayer.h"
#include "host/devices/PcmDevice.h"

#include <alsa/asoundlib.h>

namespace Travik::DriverBridge
{
namespace
{
// The output channels a PCM can take at most, opening it for the question; invalid when
// it cannot be opened (busy, or gone).
checked_uint QueryOutputChannels(const std::string& strPcm)
{
    snd_pcm_t* pPcm = nullptr;
    if (AlsaPcmLayer::OpenPcm(&pPcm, strPcm.c_str()) < 0)
        return checked_uint();
    // Stays invalid when the PCM opens but its hardware parameters can't be read.
    checked_uint uChannels;
    snd_pcm_hw_params_t* pParams = nullptr;
    if (snd_pcm_hw_params_malloc(&pParams) >= 0)
    {
        unsigned uMax = 0;
        if (snd_pcm_hw_params_any(pPcm, pParams) >= 0 && snd_pcm_hw_params_get_channels_max(pParams, &uMax) >= 0)
            uChannels = checked_uint(uMax);
        snd_pcm_hw_params_free(pParams);
    }
    snd_pcm_close(pPcm);
    return uChannels;
}
} // namespace

int32_t AlsaDriver::GetDriverType() const
{
    return DeviceDescriptor::kDriverALSA;
}

std::string AlsaDriver::PcmName(uint32_t uDeviceId)
{
    // Tested before unpacking, since the shifts below would turn this id into card 16777215,
    // device 255.
    if (uDeviceId == kDefaultDeviceId)
        return "default";
    return "plughw:" + std::to_string(uDeviceId >> 8) + "," + std::to_string(uDeviceId & 0xFF);
}

void AlsaDriver::EnumerateDevices(std::vector<DeviceDescriptor>& out)
{
    out.clear();
    // Collected apart from the result so that the default PCM, queried last, can still be listed
    // first.
    std::vector<DeviceDescriptor> cards;
    // Starting from -1 asks for the first card; ALSA sets it back to -1 after the last one, which
    // ends the loop.
    int iCard = -1;
    while (snd_card_next(&iCard) >= 0 && iCard >= 0)
    {
        snd_ctl_t* pCtl = nullptr;
        if (snd_ctl_open(&pCtl, ("hw:" + std::to_string(iCard)).c_str(), SND_CTL_NONBLOCK) < 0)
            continue;
        snd_ctl_card_info_t* pCardInfo = nullptr;
        snd_pcm_info_t* pPcmInfo = nullptr;
        // A failure part-way leaves the later pointer null, hence the null checks before the frees
        // below.
        if (snd_ctl_card_info_malloc(&pCardInfo) >= 0 && snd_pcm_info_malloc(&pPcmInfo) >= 0 &&
            snd_ctl_card_info(pCtl, pCardInfo) >= 0)
        {
            int iDevice = -1;
            // The id has eight bits for the device: on card 1, device 256 would give 0x100 | 0x100
            // = 0x100, the id of device 0. A larger number ends the walk of this card.
            while (snd_ctl_pcm_next_device(pCtl, &iDevice) >= 0 && iDevice >= 0 && iDevice <= 0xFF)
            {
                snd_pcm_info_set_device(pPcmInfo, unsigned(iDevice));
                snd_pcm_info_set_subdevice(pPcmInfo, 0);
                snd_pcm_info_set_stream(pPcmInfo, SND_PCM_STREAM_PLAYBACK);
                // Capture-only devices have no playback side.
                if (snd_ctl_pcm_info(pCtl, pPcmInfo) < 0)
                    continue;
                DeviceDescriptor device;
                device.iDriverType = DeviceDescriptor::kDriverALSA;
                // Card 2, device 3 gives 0x203, which PcmName turns back into "plughw:2,3".
                device.uDeviceId = (uint32_t(iCard) << 8) | uint32_t(iDevice);
                device.strName = String("%1: %2 (hw:%3,%4)")
                                     .Arg(snd_ctl_card_info_get_name(pCardInfo))
                                     .Arg(snd_pcm_info_get_name(pPcmInfo))
                                     .Arg(iCard)
                                     .Arg(iDevice);
                // A device that another program holds is listed all the same, its channel
                // count unknown.
                device.uOutputChannels = QueryOutputChannels(PcmName(device.uDeviceId));
                cards.push_back(device);
            }
        }
        if (pPcmInfo != nullptr)
            snd_pcm_info_free(pPcmInfo);
        if (pCardInfo != nullptr)
            snd_ctl_card_info_free(pCardInfo);
        snd_ctl_close(pCtl);
    }

    const checked_uint uDefaultChannels = QueryOutputChannels(PcmName(kDefaultDeviceId));
    // Here an invalid count means the default PCM did not open or could not be queried, and it is
    // left out, unlike a card's device.
    if (uDefaultChannels.IsValid())
    {
        DeviceDescriptor device;
        device.iDriverType = DeviceDescriptor::kDriverALSA;
        device.uDeviceId = kDefaultDeviceId;
        device.strName = "Default output";
        device.uOutputChannels = uDefaultChannels;
        device.bDefault = true;
        out.push_back(device);
    }
    out.insert(out.end(), cards.begin(), cards.end());
}

std::unique_ptr<Device> AlsaDriver::CreateDevice(uint32_t uDeviceId)
{
    // The layer's constructor only stores the name; the PCM is opened later, in Acquire, where a
    // stale id shows up as an error.
    return std::make_unique<PcmDevice>(MakePcmLayer<AlsaPcmLayer>(PcmName(uDeviceId)));
}
} // namespace Travik::DriverBridge
