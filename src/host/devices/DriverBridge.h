#pragma once

#include "host/devices/AudioDriver.h"
#include "host/devices/DeviceDescriptor.h"

#include <memory>
#include <vector>

namespace Travik::DriverBridge
{
class Device;

// The registry of the host's audio output devices: lists what its drivers offer and makes a
// device for a descriptor's driver type and id.
//
// The drivers are ALSA (the sound cards) and, for the empty descriptor (driver type
// kNoDriver: no sound card), the null device, which runs the same callback on a timer. So
// the host always has a device to play to, and with no sound card the list is empty and the
// default descriptor gives the null device.
//
// The owner's thread (the UI thread) only; no lock.
class DriverBridge
{
public:
    // The system's drivers (ALSA).
    DriverBridge();
    // Other drivers in their place (tests).
    explicit DriverBridge(std::vector<std::unique_ptr<AudioDriver>> drivers);
    ~DriverBridge();

    DriverBridge(const DriverBridge&) = delete;
    DriverBridge& operator=(const DriverBridge&) = delete;

    // Replaces the list with what the drivers list now, driver by driver.
    void RefreshDevices();
    const std::vector<DeviceDescriptor>& GetDevices() const { return m_devices; }

    // A closed device for the driver type and id: the null device for kNoDriver, null for a
    // type no driver handles. The caller owns it.
    std::unique_ptr<Device> CreateDevice(int32_t iDriverType, uint32_t uDeviceId);

private:
    std::vector<std::unique_ptr<AudioDriver>> m_drivers;
    std::vector<DeviceDescriptor> m_devices;
};
} // namespace Travik::DriverBridge
