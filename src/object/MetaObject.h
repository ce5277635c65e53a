#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Util/checked_uint.h"
#include "object/MetaMethod.h"

// The run-time description of one signalling class, built once from its constant signal
// and slot tables (see ObjectDeclaration.h for how a class declares them).
//
// Signals and slots are numbered globally along the class chain: a class's own entries
// follow all inherited ones, so the signal at position k of class K's table has the
// index K's signal offset + k in every object of K and of its subclasses. Slots are
// numbered the same way, independently of signals.
//
// A meta object never changes once built and may then be read from any thread; building
// happens on the first use of the class (thread-safe through a function-local static).
class MetaObject
{
public:
    // A new meta object. The tables and the class name are constant data that outlive it;
    // a null table goes with a count of 0.
    static MetaObject* Create(const MetaObject* pParent, const char* szClassName, const MetaMethod* pSignals,
                              uint32_t uSignalCount, const MetaMethod* pSlots, uint32_t uSlotCount);

    MetaObject(const MetaObject&) = delete;
    MetaObject& operator=(const MetaObject&) = delete;

    // The global index of a signal or slot given by its normal-form signature without a
    // prefix ("sigProxy(uint)"). The class's own declaration is found before an
    // ancestor's; ancestors are searched only with bRecursive. Texts are not normalised:
    // one with blanks or a prefix is simply not found.
    checked_uint FindSignal(const char* szSignature, bool bRecursive) const;
    checked_uint FindSlot(const char* szSignature, bool bRecursive) const;

    // The table entry of a global index, from whichever class of the chain declares it;
    // null beyond the last.
    const MetaMethod* GetSignalEntry(uint32_t uIndex) const;
    const MetaMethod* GetSlotEntry(uint32_t uIndex) const;

    // The own count, or with bRecursive own plus every ancestor's (the total, which is
    // also the length of an object's table of connection lists).
    uint32_t GetSignalCount(bool bRecursive) const;
    uint32_t GetSlotCount(bool bRecursive) const;

    const MetaObject* GetParent() const { return m_pParent; }
    const char* GetClassName() const { return m_szClassName; }
    const MetaMethod* GetSignalTable() const { return m_pSignals; }
    const MetaMethod* GetSlotTable() const { return m_pSlots; }
    // The global index of this class's first own signal (slot).
    uint32_t GetSignalOffset() const { return m_uSignalOffset; }
    uint32_t GetSlotOffset() const { return m_uSlotOffset; }

private:
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    using MethodMap = std::map<const char*, const MetaMethod*, TextLess>;

    MetaObject() = default;

    const MetaObject* m_pParent = nullptr;
    const char* m_szClassName = nullptr;
    const MetaMethod* m_pSignals = nullptr;
    const MetaMethod* m_pSlots = nullptr;
    MethodMap m_signalMap;
    MethodMap m_slotMap;
    uint32_t m_uSignalOffset = 0;
    uint32_t m_uSlotOffset = 0;
};
