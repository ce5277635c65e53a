#pragma once

#include <cstddef>
#include <cstdint>

// The host's transport for one processing call, 124 bytes, owned by the host and read by
// the core only during that call. Doubles lie on 4-byte boundaries, as the hosts lay the
// record out; a valid flag is non-zero when its value is given.
#pragma pack(push, 4)
struct HostTimeInfo
{
    double dTempo;             // beats per minute; valid when above 0
    int32_t nTransportState;   // 1 to 4; anything else reads as 0
    int32_t nTimeSigNumerator; // valid when numerator and denominator are both non-zero
    int32_t nTimeSigDenominator;
    double dSamplePosition; // frames
    uint32_t bSamplePositionValid;
    double dPPQPosition; // quarter notes
    uint32_t bPPQPositionValid;
    double adReserved[4]; // the host's own; not read
    uint32_t abReservedValid[4];
    int32_t nReservedFlag;
    uint32_t bReservedFlagValid;
    double adReserved2[2];
    uint32_t abReserved2Valid[2];
};
#pragma pack(pop)

static_assert(sizeof(HostTimeInfo) == 124);
static_assert(offsetof(HostTimeInfo, nTransportState) == 8 && offsetof(HostTimeInfo, nTimeSigNumerator) == 12 &&
              offsetof(HostTimeInfo, nTimeSigDenominator) == 16 && offsetof(HostTimeInfo, dSamplePosition) == 20 &&
              offsetof(HostTimeInfo, bSamplePositionValid) == 28 && offsetof(HostTimeInfo, dPPQPosition) == 32 &&
              offsetof(HostTimeInfo, bPPQPositionValid) == 40 && offsetof(HostTimeInfo, adReserved) == 44 &&
              offsetof(HostTimeInfo, abReservedValid) == 76 && offsetof(HostTimeInfo, nReservedFlag) == 92 &&
              offsetof(HostTimeInfo, bReservedFlagValid) == 96 && offsetof(HostTimeInfo, adReserved2) == 100 &&
              offsetof(HostTimeInfo, abReserved2Valid) == 116);
