// The instance state chunk: for every element of the DSP set, in order, the values of
// its parameters kept in the state (floats 4 bytes, bools 1 byte, uints 4 bytes, each
// kind by index), then an int32 length n and the element's own n bytes. Native byte
// order, no header, no padding.

#include "plugin/Plugin.h"

#include "dsp/element/Element.h"
#include "plugin/ParameterWalk.h"
#include "plugin/PluginCoreDSPSet.h"

#include <cmath>
#include <cstring>

namespace
{
// The one test of what belongs in the chunk. Computing the size, writing and reading all go
// through it, because a parameter counted by one and skipped by another would shift everything
// after it.
bool InState(const DSP::ParameterInfo& info)
{
    return info.iStorage == DSP::ParameterInfo::InState;
}

// A cursor over the chunk that refuses to step past its end.
class Cursor
{
public:
    Cursor(uint32_t uSize) : m_uSize(uSize) {}
    // Added in 64 bits, so a huge length cannot wrap around and appear to fit: 8 + 0xFFFFFFFF
    // stays larger than any 32-bit size.
    bool Fits(uint32_t uBytes) const { return uint64_t(m_uPosition) + uBytes <= m_uSize; }
    // Returns the offset of the piece and moves past it. It does not check the end itself, so each
    // call must follow a successful Fits for the same number of bytes.
    uint32_t Take(uint32_t uBytes)
    {
        uint32_t uAt = m_uPosition;
        m_uPosition += uBytes;
        return uAt;
    }
    bool AtEnd() const { return m_uPosition == m_uSize; }

private:
    uint32_t m_uSize;
    uint32_t m_uPosition = 0;
};

// Walks a stored state in its layout: for every element the values of its state parameters
// (float 4 bytes, bool 1, uint 4), then a 32-bit length and that many bytes of the element's
// own data. Hands each piece to its visitor; false when the data does not fit the layout.
template <typename OnFloat, typename OnBool, typename OnUint, typename OnData>
bool WalkState(DSP::PluginCoreDSPSet* pSet, uint32_t uSize, const uint8_t* pData, OnFloat onFloat, OnBool onBool,
               OnUint onUint, OnData onData)
{
    Cursor cursor(uSize);
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        const bool bFits = ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            if (!InState(ParameterWalk::InfoOf(*pElement, iKind, i)))
                return true;
            // Parameters outside the state returned above without taking any bytes, so the cursor
            // moves only for stored ones.
            const uint32_t uBytes = ParameterWalk::StateBytesOf(iKind);
            if (!cursor.Fits(uBytes))
                return false;
            const uint8_t* pValue = pData + cursor.Take(uBytes);
            if (iKind == DSP::ParameterInfo::Float)
            {
                float fValue;
                // Copied byte by byte because the chunk has no padding. After a single one-byte
                // bool, the next float starts at offset 1, which a float pointer must not address.
                std::memcpy(&fValue, pValue, 4);
                onFloat(pElement, i, fValue);
            }
            else if (iKind == DSP::ParameterInfo::Bool)
                onBool(pElement, i, *pValue != 0);
            else
            {
                uint32_t uValue;
                std::memcpy(&uValue, pValue, 4);
                onUint(pElement, i, uValue);
            }
            return true;
        });
        if (!bFits || !cursor.Fits(4))
            return false;
        // The length is present even when the element has no data, so at least four bytes must
        // remain for every element.
        int32_t iLength;
        std::memcpy(&iLength, pData + cursor.Take(4), 4);
        // A negative length cannot describe any data.
        if (iLength < 0 || !cursor.Fits(static_cast<uint32_t>(iLength)))
            return false;
        const uint32_t uAt = cursor.Take(static_cast<uint32_t>(iLength));
        // The visitors run as the pieces are read, not after the whole chunk has been checked. A
        // false result can therefore follow values that were already handed over.
        onData(pElement, static_cast<uint32_t>(iLength), pData + uAt);
    }
    // Leftover bytes mean that the data belongs to another layout, so they count as a failure too.
    return cursor.AtEnd();
}
} // namespace

uint32_t Plugin::ComputeStateSize()
{
    // Summed in 64 bits so that a total too large for the 32-bit result is noticed instead of
    // wrapping. An element with two state floats, one state bool and 10 bytes of its own takes 8 +
    // 1 + 4 + 10 = 23.
    uint64_t uSize = 0;
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            uSize += InState(ParameterWalk::InfoOf(*pElement, iKind, i)) ? ParameterWalk::StateBytesOf(iKind) : 0;
        });
        uSize += 4 + uint64_t(pElement->GetStateSize());
    }
    // A size the 32-bit field cannot carry is no size.
    return uSize > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(uSize);
}

uint32_t Plugin::GetStateSize()
{
    return m_bStateSizeCached ? m_uCachedStateSize : ComputeStateSize();
}

bool Plugin::GetDefaultState(uint32_t uSize, uint8_t* pBuffer)
{
    return WriteState(uSize, pBuffer, true);
}

bool Plugin::GetState(uint32_t uSize, uint8_t* pBuffer)
{
    return WriteState(uSize, pBuffer, false);
}

// Serves both the current and the default state, so the two cannot differ in layout. A null buffer
// is accepted only with size 0.
bool Plugin::WriteState(uint32_t uSize, uint8_t* pBuffer, bool bDefaults)
{
    if (!pBuffer && uSize > 0)
        return false;
    Cursor cursor(uSize);
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        const bool bFits = ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            const DSP::ParameterInfo info = ParameterWalk::InfoOf(*pElement, iKind, i);
            if (!InState(info))
                return true;
            const uint32_t uBytes = ParameterWalk::StateBytesOf(iKind);
            if (!cursor.Fits(uBytes))
                return false;
            uint8_t* pValue = pBuffer + cursor.Take(uBytes);
            if (iKind == DSP::ParameterInfo::Float)
            {
                // Current values are read from the UI side, the same side that ApplyState sets.
                const float fValue = bDefaults ? info.fDefault : pElement->GetFloat(true, i);
                std::memcpy(pValue, &fValue, 4);
            }
            else if (iKind == DSP::ParameterInfo::Bool)
                *pValue = (bDefaults ? info.fDefault >= 0.5f : pElement->GetBool(true, i)) ? 1 : 0;
            else
            {
                const uint32_t uValue = bDefaults ? ParameterWalk::UintOf(info.fDefault) : pElement->GetUint(true, i);
                std::memcpy(pValue, &uValue, 4);
            }
            return true;
        });
        if (!bFits)
            return false;
        // Asked once, so that the stored length, the bounds check and the size given to the
        // element all agree.
        uint32_t uDataSize = pElement->GetStateSize();
        if (!cursor.Fits(4))
            return false;
        int32_t iLength = static_cast<int32_t>(uDataSize);
        std::memcpy(pBuffer + cursor.Take(4), &iLength, 4);
        if (!cursor.Fits(uDataSize))
            return false;
        uint32_t uAt = cursor.Take(uDataSize);
        // An element without data is not called at all; its zero length is still in the chunk.
        if (uDataSize != 0)
        {
            if (bDefaults)
                pElement->GetDefaultState(uDataSize, pBuffer + uAt);
            else
                pElement->GetState(uDataSize, pBuffer + uAt);
        }
    }
    // The buffer must have exactly the right size. For a state of 23 bytes, a buffer of 30 is
    // filled from the start and still gives false.
    return cursor.AtEnd();
}

bool Plugin::SetState(uint32_t uSize, const uint8_t* pData)
{
    // Comes before ApplyState, which compares the elements' current values with the stored ones to
    // decide what to report to the host.
    SyncElementParameters();
    bool bApplied = ApplyState(uSize, pData);
    // Requested even after a failure, since values read before the fault in the data may already
    // have been set.
    TriggerEditorUpdate();
    return bApplied;
}

bool Plugin::ApplyState(uint32_t uSize, const uint8_t* pData)
{
    // With a cached size, a chunk of the wrong length is refused before any element is changed.
    if (m_bStateSizeCached && uSize != m_uCachedStateSize)
        return false;
    if (!pData && uSize > 0)
        return false;
    return WalkState(
        GetDSPSet(), uSize, pData,
        [&](DSP::Element* pElement, uint32_t i, float fValue) {
            // The old value has to be read before the new one is set. The value is set in any
            // case, but the host hears of it only when it differs; the negated equality makes NaN
            // on either side count as a difference.
            float fOld = pElement->GetFloat(true, i);
            pElement->SetFloat(true, i, fValue);
            if (!(fOld == fValue))
                NotifyParameterEdit(DSP::ParameterInfo::Float, kParameterEditValue, pElement, i, fValue);
        },
        [&](DSP::Element* pElement, uint32_t i, bool bValue) {
            bool bOld = pElement->GetBool(true, i);
            pElement->SetBool(true, i, bValue);
            if (bOld != bValue)
                NotifyParameterEdit(DSP::ParameterInfo::Bool, kParameterEditValue, pElement, i, bValue ? 1.0f : 0.0f);
        },
        [&](DSP::Element* pElement, uint32_t i, uint32_t uValue) {
            uint32_t uOld = pElement->GetUint(true, i);
            pElement->SetUint(true, i, uValue);
            if (uOld != uValue)
                NotifyParameterEdit(DSP::ParameterInfo::Uint, kParameterEditValue, pElement, i,
                                    static_cast<float>(uValue));
        },
        [](DSP::Element* pElement, uint32_t uLength, const uint8_t* pBytes) {
            // Zero length leaves the element's own data as it is; SetState is not called to clear
            // it.
            if (uLength != 0)
                pElement->SetState(uLength, pBytes);
        });
}

bool Plugin::CompareState(uint32_t uSize, const uint8_t* pData, float fTolerance, bool& bEqual)
{
    bEqual = true;
    if (m_bStateSizeCached && uSize != m_uCachedStateSize)
        return false;
    if (!pData && uSize > 0)
        return false;
    // Bools and uints must match exactly. The elements' own bytes are stepped over without being
    // compared, so a difference there leaves bEqual true.
    return WalkState(
        GetDSPSet(), uSize, pData,
        [&](DSP::Element* pElement, uint32_t i, float fStored) {
            // A NaN difference counts as equal.
            if (std::fabs(pElement->GetFloat(true, i) - fStored) > fTolerance)
                bEqual = false;
        },
        [&](DSP::Element* pElement, uint32_t i, bool bStored) {
            if (bStored != pElement->GetBool(true, i))
                bEqual = false;
        },
        [&](DSP::Element* pElement, uint32_t i, uint32_t uStored) {
            if (uStored != pElement->GetUint(true, i))
                bEqual = false;
        },
        [](DSP::Element*, uint32_t, const uint8_t*) {});
}
