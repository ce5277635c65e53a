#pragma once

#include "Util/String.h"
#include "Util/checked_uint.h"

#include <cstdint>

namespace Travik::DriverBridge
{
// One audio output device as a driver lists it.
struct DeviceDescriptor
{
    // The driver that lists the device. kNoDriver marks the empty descriptor: no sound card;
    // selecting it gives the null device, which plays on a timer. ALSA lists the sound cards.
    static constexpr int32_t kNoDriver = 3;
    static constexpr int32_t kDriverALSA = 4;

    int32_t iDriverType = kNoDriver;
    String strName;
    checked_uint uInputChannels;
    checked_uint uOutputChannels;
    bool bDefault = false;
    // The driver's own identifier of the device.
    uint32_t uDeviceId = 0;
};
} // namespace Travik::DriverBridge
