/*
 * Presents a DSP element through the plug-in interface, either one handed over ready-made or one
 * made by a factory function in a loaded library. The element keeps its floats, bools and uints in
 * separate lists; Locate turns the plug-in's single running index into a kind and a position, and
 * the parameter calls branch on that. State is saved and restored without this index, list by
 * list, in the element's native types. Processing and offline runs go straight to the element.
 */
#include "host/devices/ElementPlugin.h"

#include "host/framework/DynamicLibrary.h"

#include "dsp/element/Element.h"
#include "dsp/element/ElementMetadata.h"

#include <cmath>
#include <cstring>

namespace Travik
{
namespace
{
using ElementClassFactory = DSP::Element* (*)(int iIndex, DSP::ElementHost* pHost, float fSampleRate,
                                              uint32_t uChannelConfig);

constexpr uint32_t kTextCapacity = 1024;

template <typename Fill>
String TextOf(Fill fill)
{
    // The zeroed buffer yields an empty string if fill writes nothing, and the forced last zero
    // ends a text that fills it, leaving at most 1023 characters.
    char szText[kTextCapacity] = {};
    fill(kTextCapacity, szText);
    szText[kTextCapacity - 1] = 0;
    return String(szText);
}

void PutUint32(std::vector<uint8_t>& bytes, uint32_t uValue)
{
    // Lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uValue >> (8 * i)));
}

uint32_t GetUint32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A float parameter value for a uint parameter: rounded half away from zero, negative
// values 0, values of 2^32 and more the largest.
uint32_t ToUint(float fValue)
{
    // Double keeps the added half exact, where a float would round 8388609.5 up to 8388610. 2.5
    // becomes 3.0 and is cut to 3, while 0.4 becomes 0.9 and is cut to 0.
    const double dRounded = fValue < 0.0f ? double(fValue) - 0.5 : double(fValue) + 0.5;
    // Negated so that NaN ends up as 0 too.
    if (!(dRounded > 0.0))
        return 0;
    if (dRounded >= 4294967296.0)
        return 0xFFFFFFFFu;
    return uint32_t(dRounded);
}
} // namespace

// Takes over the caller's reference: the destructor releases the element. The base class gets its
// rate and channel setup from it, so pElement must not be null.
ElementPlugin::ElementPlugin(DSP::Element* pElement, DSP::ElementHost* pHost)
    : Plugin(pElement->GetSampleRate(), pElement->GetChannelConfig())
    , m_pElement(pElement)
    , m_pHost(pHost)
{
}

ElementPlugin::ElementPlugin(const FilePath& libraryPath, int iClassIndex, uint32_t uSampleRate,
                             uint32_t uChannelConfig, DSP::ElementHost* pHost)
    : Plugin(float(uSampleRate), uChannelConfig)
    , m_pLibrary(std::make_unique<Util::DynamicLibrary>(libraryPath))
    , m_pHost(pHost)
{
    // If loading fails or the symbol is missing, the factory doesn't run and there is no element.
    // The destructor allows for that, but the other methods call into the element unchecked, so
    // the plug-in must not be used then.
    if (!m_pLibrary->Load())
        return;
    const auto factory = reinterpret_cast<ElementClassFactory>(m_pLibrary->GetSymbol("ElementClassFactory"));
    if (factory != nullptr)
        m_pElement = factory(iClassIndex, pHost, float(uSampleRate), uChannelConfig);
}

ElementPlugin::~ElementPlugin()
{
    // The element's code lives in the library when one was loaded, so it has to be released before
    // the library goes.
    if (m_pElement != nullptr)
        m_pElement->Release();
    m_pElement = nullptr;
    m_pLibrary.reset();
}

ElementPlugin::Kind ElementPlugin::Locate(int iIndex, uint32_t& uIndexInKind) const
{
    if (iIndex < 0)
        return Kind::None;
    // Floats come first, then bools, then uints. With 3 floats, 2 bools and 1 uint, index 4 is 4 -
    // 3 = 1, the second bool; index 5 is 5 - 3 - 2 = 0, the first uint; index 6 is none.
    uint32_t u = uint32_t(iIndex);
    const uint32_t uFloats = m_pElement->GetFloatCount();
    if (u < uFloats)
    {
        uIndexInKind = u;
        return Kind::Float;
    }
    u -= uFloats;
    const uint32_t uBools = m_pElement->GetBoolCount();
    if (u < uBools)
    {
        uIndexInKind = u;
        return Kind::Bool;
    }
    u -= uBools;
    if (u < m_pElement->GetUintCount())
    {
        uIndexInKind = u;
        return Kind::Uint;
    }
    return Kind::None;
}

String ElementPlugin::GetName()
{
    return TextOf([this](uint32_t uCapacity, char* pText) { m_pElement->GetName(uCapacity, pText); });
}

void ElementPlugin::Idle()
{
    m_pElement->RunUICommands();
}

int ElementPlugin::GetParameterCount()
{
    return int(m_pElement->GetFloatCount() + m_pElement->GetBoolCount() + m_pElement->GetUintCount());
}

DSP::ParameterInfo ElementPlugin::GetParameterInfo(int iIndex)
{
    uint32_t u = 0;
    switch (Locate(iIndex, u))
    {
    case Kind::Float:
        return m_pElement->GetFloatInfo(u);
    case Kind::Bool:
        return m_pElement->GetBoolInfo(u);
    case Kind::Uint:
        return m_pElement->GetUintInfo(u);
    case Kind::None:
        break;
    }
    return DSP::ParameterInfo{DSP::ParameterInfo::Undeclared, 0, 1.0f, 0.0f, 0.0f};
}

String ElementPlugin::GetParameterName(int iIndex)
{
    uint32_t u = 0;
    const Kind kind = Locate(iIndex, u);
    const DSP::ElementMetadata* pMetadata = m_pElement->GetMetadata();
    if (kind == Kind::None || pMetadata == nullptr)
        return String();
    return TextOf([&](uint32_t uCapacity, char* pText) {
        if (kind == Kind::Float)
            pMetadata->GetFloatName(u, uCapacity, pText);
        else if (kind == Kind::Bool)
            pMetadata->GetBoolName(u, uCapacity, pText);
        else
            pMetadata->GetUintName(u, uCapacity, pText);
    });
}

String ElementPlugin::GetParameterLabel(int iIndex)
{
    uint32_t u = 0;
    const DSP::ElementMetadata* pMetadata = m_pElement->GetMetadata();
    if (Locate(iIndex, u) != Kind::Float || pMetadata == nullptr)
        return String();
    return TextOf([&](uint32_t uCapacity, char* pText) { pMetadata->GetFloatLabel(u, uCapacity, pText); });
}

bool ElementPlugin::GetParameterFlag(int iIndex)
{
    uint32_t u = 0;
    const DSP::ElementMetadata* pMetadata = m_pElement->GetMetadata();
    return Locate(iIndex, u) == Kind::Float && pMetadata != nullptr && pMetadata->GetFloatFlag(u);
}

String ElementPlugin::GetParameterValueText(int iIndex, uint32_t uValue)
{
    uint32_t u = 0;
    const DSP::ElementMetadata* pMetadata = m_pElement->GetMetadata();
    if (Locate(iIndex, u) != Kind::Uint || pMetadata == nullptr)
        return String();
    return TextOf([&](uint32_t uCapacity, char* pText) { pMetadata->GetUintValueText(u, uValue, uCapacity, pText); });
}

float ElementPlugin::GetParameter(bool bUI, int iIndex)
{
    uint32_t u = 0;
    switch (Locate(iIndex, u))
    {
    case Kind::Float:
        return m_pElement->GetFloat(bUI, u);
    case Kind::Bool:
        return m_pElement->GetBool(bUI, u) ? 1.0f : 0.0f;
    case Kind::Uint:
        // A float holds every whole number only up to 2^24, so 16777217 reads back as 16777216;
        // GetState keeps the full 32 bits.
        return float(m_pElement->GetUint(bUI, u));
    case Kind::None:
        break;
    }
    return 0.0f;
}

void ElementPlugin::SetParameter(bool bUI, int iIndex, float fValue)
{
    uint32_t u = 0;
    switch (Locate(iIndex, u))
    {
    case Kind::Float:
        m_pElement->SetFloat(bUI, u, fValue);
        break;
    case Kind::Bool:
        m_pElement->SetBool(bUI, u, fValue >= 0.5f);
        break;
    case Kind::Uint:
        m_pElement->SetUint(bUI, u, ToUint(fValue));
        break;
    case Kind::None:
        break;
    }
}

void ElementPlugin::GetState(bool bUI, std::vector<uint8_t>& state)
{
    const uint32_t uFloats = m_pElement->GetFloatCount();
    const uint32_t uBools = m_pElement->GetBoolCount();
    const uint32_t uUints = m_pElement->GetUintCount();
    state.clear();
    // No header or counts are stored: 2 floats, 3 bools and 1 uint take 4 * (2 + 1) + 3 = 15
    // bytes, which is the size SetState expects.
    state.reserve(4 * (size_t(uFloats) + uUints) + uBools);
    for (uint32_t i = 0; i < uFloats; ++i)
    {
        const float fValue = m_pElement->GetFloat(bUI, i);
        uint32_t uBits = 0;
        std::memcpy(&uBits, &fValue, sizeof(uBits));
        PutUint32(state, uBits);
    }
    for (uint32_t i = 0; i < uBools; ++i)
        state.push_back(m_pElement->GetBool(bUI, i) ? 1 : 0);
    for (uint32_t i = 0; i < uUints; ++i)
        PutUint32(state, m_pElement->GetUint(bUI, i));
}

bool ElementPlugin::SetState(bool bUI, uint32_t uSize, const uint8_t* pData)
{
    const uint32_t uFloats = m_pElement->GetFloatCount();
    const uint32_t uBools = m_pElement->GetBoolCount();
    const uint32_t uUints = m_pElement->GetUintCount();
    // Checked before the first value is set, so a refused state changes nothing. An element
    // without parameters accepts size 0 even with a null pointer.
    if (uint64_t(uSize) != 4 * (uint64_t(uFloats) + uUints) + uBools || (uSize > 0 && pData == nullptr))
        return false;
    const uint8_t* p = pData;
    for (uint32_t i = 0; i < uFloats; ++i, p += 4)
    {
        const uint32_t uBits = GetUint32(p);
        float fValue = 0.0f;
        std::memcpy(&fValue, &uBits, sizeof(fValue));
        m_pElement->SetFloat(bUI, i, fValue);
    }
    for (uint32_t i = 0; i < uBools; ++i, ++p)
        m_pElement->SetBool(bUI, i, *p != 0);
    for (uint32_t i = 0; i < uUints; ++i, p += 4)
        m_pElement->SetUint(bUI, i, GetUint32(p));
    return true;
}

void ElementPlugin::Reset()
{
    m_pElement->Reset();
}

bool ElementPlugin::CanProcess()
{
    return m_pElement->SupportsRealtime();
}

void ElementPlugin::Process(uint32_t uFrames, uint32_t, float** ppBuffers)
{
    m_pElement->Process(uFrames, ppBuffers);
}

bool ElementPlugin::CanRunOffline()
{
    return m_pElement->SupportsOffline();
}

bool ElementPlugin::RunOffline(DSP::ElementOfflineHost* pHost)
{
    // The host given here serves this run; the one from construction isn't passed on.
    return m_pElement->RunOffline(pHost);
}
} // namespace Travik
