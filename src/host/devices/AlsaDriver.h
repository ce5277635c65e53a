#pragma once

#include "host/devices/AudioDriver.h"

#include <string>

namespace Travik::DriverBridge
{
// The ALSA driver: lists the system's default PCM (when it opens) and every playback device
// of every sound card, and makes PcmDevices over AlsaPcmLayers for them.
//
// Device ids: kDefaultDeviceId is ALSA's "default" PCM (where the desktop's sound server
// usually sits), flagged default; card c, device d is (c << 8) | d, opened as "plughw:c,d"
// (format conversion only: no resampling, no channel mapping). With no sound card the list
// holds only the default PCM, when that opens without one (a sound server, the null or file
// plug-in); otherwise it is empty.
class AlsaDriver : public AudioDriver
{
public:
    static constexpr uint32_t kDefaultDeviceId = 0xFFFFFFFFu;

    int32_t GetDriverType() const override;
    void EnumerateDevices(std::vector<DeviceDescriptor>& out) override;
    std::unique_ptr<Device> CreateDevice(uint32_t uDeviceId) override;

    // The PCM name that a device id opens.
    static std::string PcmName(uint32_t uDeviceId);
};
} // namespace Travik::DriverBridge
