/*
 * Builds class descriptions and translates between signatures and global indices. Creation takes
 * the offsets from the parent and maps each signature to its table entry; lookup by text climbs
 * from the class towards its ancestors, and lookup by index climbs to the class whose range can
 * hold it. Signals and slots run through parallel code over separate maps and offsets, so a change
 * to one side usually belongs on the other.
 */
#include "object/MetaObject.h"

MetaObject* MetaObject::Create(const MetaObject* pParent, const char* szClassName, const MetaMethod* pSignals,
                               uint32_t uSignalCount, const MetaMethod* pSlots, uint32_t uSlotCount)
{
    MetaObject* pMeta = new MetaObject();
    pMeta->m_pParent = pParent;
    pMeta->m_szClassName = szClassName;
    pMeta->m_pSignals = uSignalCount ? pSignals : nullptr;
    pMeta->m_pSlots = uSlotCount ? pSlots : nullptr;
    if (pParent)
    {
        // The parent must be fully built by now, as its offset and count are read once, here. With
        // a parent at offset 2 that has 3 own signals, this class starts at 5.
        pMeta->m_uSignalOffset = pParent->m_uSignalOffset + pParent->GetSignalCount(false);
        pMeta->m_uSlotOffset = pParent->m_uSlotOffset + pParent->GetSlotCount(false);
    }
    // Should two entries share a signature, the later one is mapped.
    for (uint32_t i = 0; i < uSignalCount && pSignals; ++i)
        pMeta->m_signalMap[pSignals[i].szSignature] = &pSignals[i];
    for (uint32_t i = 0; i < uSlotCount && pSlots; ++i)
        pMeta->m_slotMap[pSlots[i].szSignature] = &pSlots[i];
    return pMeta;
}

checked_uint MetaObject::FindSignal(const char* szSignature, bool bRecursive) const
{
    if (!szSignature)
        return {};
    for (const MetaObject* pMeta = this; pMeta; pMeta = bRecursive ? pMeta->m_pParent : nullptr)
    {
        auto it = pMeta->m_signalMap.find(szSignature);
        // The map points into the table, so the pointer difference is the position there: the
        // third entry of a class with offset 5 gives 5 + 2 = 7.
        if (it != pMeta->m_signalMap.end())
            return checked_uint(pMeta->m_uSignalOffset + uint32_t(it->second - pMeta->m_pSignals));
    }
    return {};
}

checked_uint MetaObject::FindSlot(const char* szSignature, bool bRecursive) const
{
    if (!szSignature)
        return {};
    for (const MetaObject* pMeta = this; pMeta; pMeta = bRecursive ? pMeta->m_pParent : nullptr)
    {
        auto it = pMeta->m_slotMap.find(szSignature);
        if (it != pMeta->m_slotMap.end())
            return checked_uint(pMeta->m_uSlotOffset + uint32_t(it->second - pMeta->m_pSlots));
    }
    return {};
}

const MetaMethod* MetaObject::GetSignalEntry(uint32_t uIndex) const
{
    const MetaObject* pMeta = this;
    // Climbs until the offset no longer exceeds the index. With 3 signals in a root parent and 2
    // own, index 1 goes to the parent, index 4 is own entry 1 and index 5 yields null.
    while (pMeta->m_pParent && uIndex < pMeta->m_uSignalOffset)
        pMeta = pMeta->m_pParent;
    if (uIndex < pMeta->m_uSignalOffset)
        return nullptr;
    const uint32_t uLocal = uIndex - pMeta->m_uSignalOffset;
    return uLocal < pMeta->GetSignalCount(false) ? &pMeta->m_pSignals[uLocal] : nullptr;
}

const MetaMethod* MetaObject::GetSlotEntry(uint32_t uIndex) const
{
    const MetaObject* pMeta = this;
    while (pMeta->m_pParent && uIndex < pMeta->m_uSlotOffset)
        pMeta = pMeta->m_pParent;
    if (uIndex < pMeta->m_uSlotOffset)
        return nullptr;
    const uint32_t uLocal = uIndex - pMeta->m_uSlotOffset;
    return uLocal < pMeta->GetSlotCount(false) ? &pMeta->m_pSlots[uLocal] : nullptr;
}

uint32_t MetaObject::GetSignalCount(bool bRecursive) const
{
    uint32_t uCount = 0;
    for (const MetaObject* pMeta = this; pMeta; pMeta = bRecursive ? pMeta->m_pParent : nullptr)
        uCount += uint32_t(pMeta->m_signalMap.size());
    return uCount;
}

uint32_t MetaObject::GetSlotCount(bool bRecursive) const
{
    uint32_t uCount = 0;
    for (const MetaObject* pMeta = this; pMeta; pMeta = bRecursive ? pMeta->m_pParent : nullptr)
        uCount += uint32_t(pMeta->m_slotMap.size());
    return uCount;
}
