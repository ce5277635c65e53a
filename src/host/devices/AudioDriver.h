#pragma once

#include "host/devices/DeviceDescriptor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Travik::DriverBridge
{
class Device;

// One audio driver of the bridge: lists its output devices and makes device objects for
// them. The owner's thread (UI) only.
class AudioDriver
{
public:
    AudioDriver() = default;
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;
    virtual ~AudioDriver() = default;

    virtual int32_t GetDriverType() const = 0;
    // Replaces out with the driver's output devices; failures leave devices out, never
    // report.
    virtual void EnumerateDevices(std::vector<DeviceDescriptor>& out) = 0;
    // A closed device for the id, whatever the id (it matters when the device opens).
    virtual std::unique_ptr<Device> CreateDevice(uint32_t uDeviceId) = 0;
};
} // namespace Travik::DriverBridge
