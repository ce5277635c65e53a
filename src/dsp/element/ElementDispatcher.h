#pragma once

#include "Util/Atomic.h"
#include "dsp/element/ElementCommand.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/ElementMetadataImpl.h"
#include "dsp/element/ParameterEntry.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace DSP
{
// Typed parameters for the element class T that derives from it (T is always the derived
// element itself). Every parameter exists twice: the processing-side value, a member of
// the element that its processing reads, and a user-interface copy. A user-interface set
// travels to the processing side as a command (PostCommand); a processing-side change
// reaches the user-interface copy at the next SyncParameters, unless a change of that
// parameter is still on its way (pending above 0).
//
// A derived element declares its parameters in its constructor: SetParameterCounts, then
// one whole entry per index of m_floats, m_bools and m_uints (info with the table's kind,
// the address of its member, the user-interface value equal to the member's initial value,
// optional setter and callbacks, range and clamp), then names in the metadata.
//
// Threads: sets and gets with bUI true, and SyncParameters, on the user-interface thread;
// with bUI false on the processing thread (or under the host's processing lock). The
// processing-side values are read and written as relaxed atomics here; a setter that
// stores the value itself should do the same (std::atomic_ref), since SyncParameters reads
// the member from the user-interface thread.
// Indices must lie below the count of their kind; nothing checks them.
template <typename T>
class ElementDispatcher : public ElementImpl
{
public:
    using ElementImpl::ElementImpl;

    // Carries one user-interface set of a parameter to the processing side.
    template <typename V>
    class SimpleCommand : public ElementCommand
    {
    public:
        SimpleCommand(int32_t iKind, T* pOwner, uint32_t uIndex, V value)
            : m_iKind(iKind)
            , m_pOwner(pOwner)
            , m_uIndex(uIndex)
            , m_value(value)
        {
        }

        // Sets the processing side through the owner's set of the command's kind, then
        // lowers the pending count that the user-interface set raised (also when the set
        // throws or the kind is unknown). Never asks for a user-interface pass.
        bool Execute() override
        {
            ElementDispatcher& dispatcher = *m_pOwner;
            struct Lower
            {
                int32_t* piPending;
                ~Lower() { Atomic::Decrement(piPending); }
            } lower{&dispatcher.template Table<V>()[m_uIndex].iPending};

            switch (m_iKind)
            {
            case ParameterInfo::Float:
                dispatcher.SetFloat(false, m_uIndex, ToFloat(m_value));
                break;
            case ParameterInfo::Bool:
                dispatcher.SetBool(false, m_uIndex, ToBool(m_value));
                break;
            case ParameterInfo::Uint:
                dispatcher.SetUint(false, m_uIndex, ToUint(m_value));
                break;
            default:
                break;
            }
            return false;
        }

    private:
        static float ToFloat(V value) { return std::is_same_v<V, bool> ? (value ? 1.0f : 0.0f) : float(value); }
        static bool ToBool(V value)
        {
            if constexpr (std::is_same_v<V, float>)
                return value != 0.0f || std::isnan(value);
            else
                return value != V(0);
        }
        static uint32_t ToUint(V value)
        {
            if constexpr (std::is_same_v<V, float>)
            {
                if (!(value > 0.0f))
                    return 0; // NaN and negatives
                if (value >= 4294967296.0f)
                    return UINT32_MAX;
                return uint32_t(value);
            }
            else
                return uint32_t(value);
        }

        int32_t m_iKind;
        T* m_pOwner;
        uint32_t m_uIndex;
        V m_value;
    };

    uint32_t GetFloatCount() override { return uint32_t(m_floats.size()); }
    ParameterInfo GetFloatInfo(uint32_t uIndex) override { return m_floats[uIndex].info; }
    float GetFloat(bool bUI, uint32_t uIndex) override { return Get(m_floats[uIndex], bUI); }
    void SetFloat(bool bUI, uint32_t uIndex, float fValue) override { Set(m_floats[uIndex], bUI, uIndex, fValue); }

    uint32_t GetBoolCount() override { return uint32_t(m_bools.size()); }
    ParameterInfo GetBoolInfo(uint32_t uIndex) override { return m_bools[uIndex].info; }
    bool GetBool(bool bUI, uint32_t uIndex) override { return Get(m_bools[uIndex], bUI); }
    void SetBool(bool bUI, uint32_t uIndex, bool bValue) override { Set(m_bools[uIndex], bUI, uIndex, bValue); }

    uint32_t GetUintCount() override { return uint32_t(m_uints.size()); }
    ParameterInfo GetUintInfo(uint32_t uIndex) override { return m_uints[uIndex].info; }
    uint32_t GetUint(bool bUI, uint32_t uIndex) override { return Get(m_uints[uIndex], bUI); }
    void SetUint(bool bUI, uint32_t uIndex, uint32_t uValue) override { Set(m_uints[uIndex], bUI, uIndex, uValue); }

    bool HasState() override { return false; }
    uint32_t GetStateSize() override { return 0; }
    // No state (HasState is false): nothing is read or written.
    void GetDefaultState(uint32_t, void*) override {}
    void GetState(uint32_t, void*) override {}
    void SetState(uint32_t, const void*) override {}

    // Copies every processing-side value whose parameter has no change on its way to its
    // user-interface copy (no clamping, no callbacks), then tells the element and
    // synchronises the children. User-interface thread.
    void SyncParameters() override
    {
        Sync(m_floats);
        Sync(m_bools);
        Sync(m_uints);
        OnParametersSynced();
        for (ElementImpl* pChild : m_children)
            pChild->SyncParameters();
    }

protected:
    // Sizes the three tables (entries kept, new ones undeclared) and the metadata with
    // them. Called once, from the derived element's constructor.
    void SetParameterCounts(T* pOwner, uint32_t uFloats, uint32_t uBools, uint32_t uUints)
    {
        m_pOwner = pOwner;
        m_floats.resize(uFloats);
        m_bools.resize(uBools);
        m_uints.resize(uUints);
        ElementMetadataImpl& metadata = *GetMetadataImpl();
        metadata.ResizeFloat(uFloats);
        metadata.ResizeBool(uBools);
        metadata.ResizeUint(uUints);
    }

    T* m_pOwner = nullptr;
    std::vector<ParameterEntry<T, float>> m_floats;
    std::vector<ParameterEntry<T, bool>> m_bools;
    std::vector<ParameterEntry<T, uint32_t>> m_uints;

private:
    template <typename V>
    std::vector<ParameterEntry<T, V>>& Table()
    {
        if constexpr (std::is_same_v<V, float>)
            return m_floats;
        else if constexpr (std::is_same_v<V, bool>)
            return m_bools;
        else
            return m_uints;
    }

    template <typename V>
    static V Get(const ParameterEntry<T, V>& entry, bool bUI)
    {
        if (bUI)
            return entry.uiValue;
        return std::atomic_ref<V>(*entry.pValue).load(std::memory_order_relaxed);
    }

    template <typename V>
    void Set(ParameterEntry<T, V>& entry, bool bUI, uint32_t uIndex, V value)
    {
        if constexpr (std::is_same_v<V, float>)
        {
            if (std::isnan(value))
                return; // not a value: the parameter keeps the one it has
        }
        if (entry.bClamp)
        {
            if (value < entry.rangeMin)
                value = entry.rangeMin;
            else if (value > entry.rangeMax)
                value = entry.rangeMax;
        }

        if (bUI)
        {
            if (value == entry.uiValue)
                return;
            entry.uiValue = value;
            if (entry.onUIChange != nullptr)
            {
                (m_pOwner->*entry.onUIChange)(uIndex, value);
                return;
            }
            auto* pCommand = new SimpleCommand<V>(entry.info.iKind, m_pOwner, uIndex, value);
            Atomic::Increment(&entry.iPending);
            m_pOwner->PostCommand(pCommand);
            return;
        }

        std::atomic_ref<V> processingValue(*entry.pValue);
        if (value == processingValue.load(std::memory_order_relaxed))
            return;
        if (entry.setter != nullptr)
            (m_pOwner->*entry.setter)(uIndex, value);
        else
            processingValue.store(value, std::memory_order_relaxed);
        if (entry.onProcessingChange != nullptr)
            (m_pOwner->*entry.onProcessingChange)(uIndex, value);
    }

    template <typename V>
    static void Sync(std::vector<ParameterEntry<T, V>>& table)
    {
        for (ParameterEntry<T, V>& entry : table)
            if (entry.pValue != nullptr && Atomic::Load(&entry.iPending) == 0)
                entry.uiValue = std::atomic_ref<V>(*entry.pValue).load(std::memory_order_relaxed);
    }
};
} // namespace DSP
