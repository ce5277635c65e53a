/*
 * Gathers the drivers' device lists into one and passes a request for a device to the first driver
 * whose type matches. The default constructor delegates to the one that takes a driver list, so
 * both kinds of bridge run the same code afterwards. Creation doesn't consult the gathered list
 * and thus works before a refresh.
 */
#include "host/devices/DriverBridge.h"

#include "host/devices/AlsaDriver.h"
#include "host/devices/NullPcmLayer.h"
#include "host/devices/PcmDevice.h"

namespace Travik::DriverBridge
{
namespace
{
std::vector<std::unique_ptr<AudioDriver>> SystemDrivers()
{
    std::vector<std::unique_ptr<AudioDriver>> drivers;
    drivers.push_back(std::make_unique<AlsaDriver>());
    return drivers;
}
} // namespace

DriverBridge::DriverBridge() : DriverBridge(SystemDrivers()) {}

DriverBridge::DriverBridge(std::vector<std::unique_ptr<AudioDriver>> drivers) : m_drivers(std::move(drivers)) {}

DriverBridge::~DriverBridge() = default;

void DriverBridge::RefreshDevices()
{
    m_devices.clear();
    for (const std::unique_ptr<AudioDriver>& pDriver : m_drivers)
    {
        std::vector<DeviceDescriptor> found;
        pDriver->EnumerateDevices(found);
        m_devices.insert(m_devices.end(), found.begin(), found.end());
    }
}

std::unique_ptr<Device> DriverBridge::CreateDevice(int32_t iDriverType, uint32_t uDeviceId)
{
    // Answered before the drivers are asked, so this type needs no entry in m_drivers.
    if (iDriverType == DeviceDescriptor::kNoDriver)
        return std::make_unique<PcmDevice>(MakePcmLayer<NullPcmLayer>());
    for (const std::unique_ptr<AudioDriver>& pDriver : m_drivers)
    {
        if (pDriver->GetDriverType() == iDriverType)
            return pDriver->CreateDevice(uDeviceId);
    }
    return nullptr;
}
} // namespace Travik::DriverBridge
