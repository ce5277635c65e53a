#pragma once

#include <cstddef>
#include <cstdint>

// The VST 2 effect interface as far as this host uses it: the records an effect and its
// host exchange, the dispatcher and callback shapes, and the opcodes and flags we send or
// answer. Declared here from the interface's published layout on 64-bit Linux (pointers
// and pointer-sized values are 8 bytes, natural alignment, little-endian); the
// static_asserts below pin every offset an effect built elsewhere relies on.
namespace Travik::VST2
{
using intptr = std::intptr_t;

struct AEffect;

// The host callback an effect calls back through, and the dispatcher an effect answers on:
// (effect, opcode, index, value, ptr, opt) -> answer.
using HostCallback = intptr (*)(AEffect* pEffect, int32_t iOpcode, int32_t iIndex, intptr value, void* ptr, float fOpt);
using DispatcherProc = intptr (*)(AEffect* pEffect, int32_t iOpcode, int32_t iIndex, intptr value, void* ptr,
                                  float fOpt);
using ProcessProc = void (*)(AEffect* pEffect, float** ppInputs, float** ppOutputs, int32_t iFrames);
using SetParameterProc = void (*)(AEffect* pEffect, int32_t iIndex, float fValue);
using GetParameterProc = float (*)(AEffect* pEffect, int32_t iIndex);
// The entry a plug-in binary exports (as "main"): makes one effect talking to the host
// through the callback, or null.
using EntryProc = AEffect* (*)(HostCallback callback);

// The effect record, made and owned by the effect.
struct AEffect
{
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating processing, not used
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr resvd1; // the host's own: the plug-in object that holds the effect
    intptr resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    void* processDoubleReplacing;
    char future[56];
};

static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(sizeof(AEffect) == 192);

enum EffectFlags : int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
};

// Host to effect.
enum EffectOpcode : int32_t
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effConnectOutput = 32,
    effGetPlugCategory = 35,
    effGetEffectName = 45,
    effIdle = 53,
};

// Effect to host.
enum HostOpcode : int32_t
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterGetTime = 7,
    audioMasterNeedIdle = 14,
    audioMasterGetSampleRate = 16,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
};

enum PlugCategory : int32_t
{
    kPlugCategSynth = 2,
    kPlugCategGenerator = 11,
};

struct ERect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8);

enum TransportFlags : int32_t
{
    kVstTransportPlaying = 1 << 1,
};

struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstTimeInfo) == 88);

enum EventType : int32_t
{
    kVstMidiType = 1,
};

struct VstEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

struct VstMidiEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(sizeof(VstMidiEvent) == 32);

// A list of events handed to effProcessEvents: the count, a reserved word, then the event
// pointers (declared with two; a host allocates room for as many as it sends).
struct VstEvents
{
    int32_t numEvents;
    intptr reserved;
    VstEvent* events[2];
};
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
} // namespace Travik::VST2
