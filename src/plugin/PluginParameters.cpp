// The instance's flat parameter list over its elements' typed parameters, the host's
// parameter operations, the edit notifications and the parameters kept in the preferences.

#include "plugin/Plugin.h"

#include "Util/Preferences.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementMetadata.h"
#include "plugin/ParameterDescription.h"
#include "plugin/ParameterWalk.h"
#include "plugin/PluginCoreDSPSet.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kNameSize = 1024;
// FillValueTexts may write this many bytes into the field it is given, so the record's
// szValueTexts must be at least this large.
constexpr uint32_t kValueTextsSize = 2048;

// The number of flat indices one element takes up. NotifyParameterEdit adds these up to skip the
// elements before the edited one, so the kinds counted here must be the ones BuildParameterMap
// lists.
uint32_t ParameterCountOf(DSP::Element* pElement)
{
    return pElement->GetFloatCount() + pElement->GetBoolCount() + pElement->GetUintCount();
}

// Cuts the text to fit and always terminates it: abcdef in a field of 4 bytes becomes abc. The
// field size must be at least 1, because 0 - 1 would wrap to a huge bound.
void CopyText(char* pField, uint32_t uFieldSize, const char* pText)
{
    size_t uLength = strnlen(pText, uFieldSize - 1);
    std::memcpy(pField, pText, uLength);
    pField[uLength] = 0;
}

String ElementName(DSP::Element* pElement)
{
    // Zeroed beforehand, so an element that writes nothing yields an empty name.
    char szName[kNameSize] = {};
    pElement->GetName(kNameSize, szName);
    return String(szName);
}

// The uint parameter's value texts joined by tabs; empty unless every value has a text.
void FillValueTexts(DSP::Element* pElement, uint32_t uIndex, const DSP::ParameterInfo& info, char* pField)
{
    pField[0] = 0;
    DSP::ElementMetadata* pMetadata = pElement->GetMetadata();
    // The negated comparison also refuses a range with NaN at either end.
    if (!pMetadata || !(info.fMax >= info.fMin))
        return;
    // The first value is the minimum cut toward zero.
    double dFirst = std::trunc(static_cast<double>(info.fMin));
    // How many whole values the loop below will visit. A range of -1.5 to 2.7 starts at -1 and
    // ends at 2, giving 2 - (-1) + 1 = 4.
    double dExpected = std::floor(static_cast<double>(info.fMax)) - dFirst + 1.0;
    // The upper limit bounds the loop, and with it the metadata calls, for parameters whose range
    // is too wide to be a list of choices.
    if (!(dExpected >= 1.0) || dExpected > 100000.0)
        return;
    String strJoined;
    uint32_t uTexts = 0;
    char szText[kValueTextsSize];
    for (double dValue = dFirst; dValue <= static_cast<double>(info.fMax); dValue += 1.0)
    {
        // Clearing the text first makes a value the metadata leaves untouched count as having
        // none, instead of repeating the previous text.
        szText[0] = 0;
        // Converting a negative double straight to an unsigned type is undefined, so it goes
        // through a signed integer and wraps: -1 becomes 0xFFFFFFFF.
        uint32_t uValue =
            dValue < 0.0 ? static_cast<uint32_t>(static_cast<int64_t>(dValue)) : static_cast<uint32_t>(dValue);
        pMetadata->GetUintValueText(uIndex, uValue, kValueTextsSize, szText);
        if (szText[0] == 0)
            continue;
        if (uTexts > 0)
            strJoined += "\t";
        strJoined += szText;
        ++uTexts;
    }
    // The joined list carries no positions, so one missing text would shift all later ones onto
    // the wrong values. The field then stays empty.
    if (uTexts == 0 || static_cast<double>(uTexts) != dExpected)
        return;
    CopyText(pField, kValueTextsSize, strJoined.GetCString());
}
} // namespace

// A parameter's flat index, the number hosts use, is its position in this map. The order of the
// walk must therefore agree with GetParameterInfo and NotifyParameterEdit, which work it out
// themselves: element by element, with floats, then bools, then uints inside each. The lookups in
// GetParameterValue and SetParameterValue find nothing until this has run.
void Plugin::BuildParameterMap()
{
    m_parameterMap.clear();
    bool bVariableStateSize = false;
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            m_parameterMap.push_back({e, static_cast<uint32_t>(iKind), i});
        });
        // An element with data of its own may need a different number of bytes from one moment to
        // the next, so a single such element rules out caching the size.
        if (pElement->HasState())
            bVariableStateSize = true;
    }
    // With the parameters alone the size is fixed. Caching it also lets ApplyState and
    // CompareState refuse a chunk of any other size at once.
    if (!bVariableStateSize)
    {
        m_uCachedStateSize = ComputeStateSize();
        m_bStateSizeCached = true;
    }
}

int32_t Plugin::GetParameterCount(uint32_t* puCount)
{
    // Summed from the elements and not taken from the map, so the answer does not depend on
    // BuildParameterMap having run.
    uint32_t uCount = 0;
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
        uCount += ParameterCountOf(pSet->GetElement(e));
    *puCount = uCount;
    return kResultDone;
}

int32_t Plugin::GetParameterInfo(uint32_t uCapacity, ParameterDescription* pRecords)
{
    uint32_t uWritten = 0;
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        DSP::ElementMetadata* pMetadata = pElement->GetMetadata();
        // The positions must match the kind values of ParameterInfo, because uKind both indexes
        // this array and selects the case below.
        const uint32_t auCounts[3] = {pElement->GetFloatCount(), pElement->GetBoolCount(), pElement->GetUintCount()};
        for (uint32_t uKind = 0; uKind < 3; ++uKind)
            for (uint32_t i = 0; i < auCounts[uKind]; ++i)
            {
                // Tested before the pointer, so a capacity of 0 gives kResultNotHandled even with
                // null records. A null array is accepted only when there are no parameters. When
                // the capacity runs out, the records written so far stay filled.
                if (uWritten == uCapacity)
                    return kResultNotHandled;
                if (!pRecords)
                    return kResultNoRecord;
                ParameterDescription& record = pRecords[uWritten++];
                // The texts start out empty because an element may have no metadata, and because
                // only some kinds fill in the unit and the value texts.
                record.szReserved[0] = 0;
                record.szName[0] = 0;
                record.szUnit[0] = 0;
                record.szValueTexts[0] = 0;
                DSP::ParameterInfo info;
                bool bFlag = false;
                record.uSecondFlag = 0;
                switch (uKind)
                {
                case DSP::ParameterInfo::Float:
                    info = pElement->GetFloatInfo(i);
                    if (pMetadata)
                    {
                        pMetadata->GetFloatName(i, sizeof(record.szName), record.szName);
                        pMetadata->GetFloatLabel(i, sizeof(record.szUnit), record.szUnit);
                        bFlag = pMetadata->GetFloatFlag(i);
                        record.uSecondFlag = pMetadata->GetFloatSecondFlag(i) ? 1 : 0;
                    }
                    break;
                case DSP::ParameterInfo::Bool:
                    info = pElement->GetBoolInfo(i);
                    if (pMetadata)
                    {
                        pMetadata->GetBoolName(i, sizeof(record.szName), record.szName);
                        bFlag = pMetadata->GetBoolFlag(i);
                    }
                    break;
                default:
                    info = pElement->GetUintInfo(i);
                    if (pMetadata)
                    {
                        pMetadata->GetUintName(i, sizeof(record.szName), record.szName);
                        bFlag = pMetadata->GetUintFlag(i);
                    }
                    FillValueTexts(pElement, i, info, record.szValueTexts);
                    break;
                }
                record.uKind = uKind;
                record.uFlag = bFlag ? 1 : 0;
                record.uFlagAgain = record.uFlag;
                record.uZero = 0;
                record.fMin = info.fMin;
                record.fMax = info.fMax;
                record.fDefault = info.fDefault;
                record.uConstant = 25;
            }
    }
    return kResultDone;
}

// Every value travels as a float: a bool as 0 or 1, a uint converted, which is exact up to
// 16777216 and may round above that. An index outside the map leaves the record unchanged.
int32_t Plugin::GetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord)
{
    if (pRecord->uIndex >= m_parameterMap.size())
        return kResultNotHandled;
    const ParameterSlot& slot = m_parameterMap[pRecord->uIndex];
    DSP::Element* pElement = GetDSPSet()->GetElement(slot.uElement);
    // Every lock other than the processing one addresses the UI side of the element's values.
    bool bUI = uLockIndex != kLockProcessing;
    switch (slot.uKind)
    {
    case DSP::ParameterInfo::Float:
        pRecord->fValue = pElement->GetFloat(bUI, slot.uIndex);
        return kResultDone;
    case DSP::ParameterInfo::Bool:
        pRecord->fValue = pElement->GetBool(bUI, slot.uIndex) ? 1.0f : 0.0f;
        return kResultDone;
    case DSP::ParameterInfo::Uint:
        pRecord->fValue = static_cast<float>(pElement->GetUint(bUI, slot.uIndex));
        return kResultDone;
    default:
        return kResultUnknownParameterKind;
    }
}

// Writes a value only when it differs from the current one. An unchanged value still returns
// kResultDone but raises no editor update, so a host that keeps sending the same number causes no
// redraws.
int32_t Plugin::SetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord)
{
    if (pRecord->uIndex >= m_parameterMap.size())
        return kResultNotHandled;
    const ParameterSlot& slot = m_parameterMap[pRecord->uIndex];
    DSP::Element* pElement = GetDSPSet()->GetElement(slot.uElement);
    bool bUI = uLockIndex != kLockProcessing;
    float fValue = pRecord->fValue;
    switch (slot.uKind)
    {
    case DSP::ParameterInfo::Float:
        // NaN equals nothing, itself included, so it is never taken as unchanged.
        if (pElement->GetFloat(bUI, slot.uIndex) == fValue)
            return kResultDone;
        pElement->SetFloat(bUI, slot.uIndex, fValue);
        break;
    case DSP::ParameterInfo::Bool:
    {
        // Bools switch at the halfway point: 0.5 is true and 0.49 is false. The preferences and
        // the default state read defaults by the same threshold.
        bool bValue = fValue >= 0.5f;
        if (pElement->GetBool(bUI, slot.uIndex) == bValue)
            return kResultDone;
        pElement->SetBool(bUI, slot.uIndex, bValue);
        break;
    }
    case DSP::ParameterInfo::Uint:
    {
        // Converted before the comparison, so two floats that map to the same uint count as no
        // change.
        uint32_t uValue = ParameterWalk::UintOf(fValue);
        if (pElement->GetUint(bUI, slot.uIndex) == uValue)
            return kResultDone;
        pElement->SetUint(bUI, slot.uIndex, uValue);
        break;
    }
    default:
        return kResultUnknownParameterKind;
    }
    // Under the processing lock the change is only noted in an atomic flag, and
    // PostProcessParameterUpdate asks for the editor update later. Other callers ask for it
    // directly.
    if (uLockIndex == kLockProcessing)
        m_bParameterChangedInProcess.store(true);
    else
        TriggerEditorUpdate();
    return kResultDone;
}

// Turns an element and an index within its kind into the host's flat index and reports one phase
// of an edit. The UI lock index is always passed to the host notification.
void Plugin::NotifyParameterEdit(uint32_t uKind, uint32_t uPhase, DSP::Element* pElement, uint32_t uIndex, float fValue)
{
    // Handled before the element is looked at, so pElement and uIndex are ignored for this kind.
    if (uKind == kEveryParameterKind)
    {
        NotifyHostParameter(kLockUI, kParametersAllChanged, 0, 0.0f);
        return;
    }
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    // An element outside the DSP set has no flat index, so its edits are not reported.
    int32_t iElement = pSet->IndexOf(pElement);
    if (iElement < 0)
        return;
    // The flat index is the parameters of earlier elements, plus the kinds listed before this one,
    // plus the index. With 6 parameters before it, bool 1 of an element with 4 floats is 6 + 1 + 4
    // = 11.
    uint32_t uFlat = 0;
    for (int32_t e = 0; e < iElement; ++e)
        uFlat += ParameterCountOf(pSet->GetElement(static_cast<uint32_t>(e)));
    uFlat += uIndex;
    if (uKind == DSP::ParameterInfo::Bool)
        uFlat += pElement->GetFloatCount();
    else if (uKind == DSP::ParameterInfo::Uint)
        uFlat += pElement->GetFloatCount() + pElement->GetBoolCount();

    // Any phase other than begin or value is reported as the end of the edit, and only the value
    // phase carries fValue.
    if (uPhase == kParameterEditBegins)
        NotifyHostParameter(kLockUI, kParameterEditBegins, uFlat, 0.0f);
    else if (uPhase == kParameterEditValue)
        NotifyHostParameter(kLockUI, kParameterEditValue, uFlat, fValue);
    else
        NotifyHostParameter(kLockUI, kParameterEditEnds, uFlat, 0.0f);
}

// The key has the form Params.element.Float.name. It is built from names and not from indices, so
// parameters can be reordered without losing stored values, but renaming one, or its element,
// leaves its old value behind under the old key.
String Plugin::MakeFloatParameterKey(DSP::Element* pElement, uint32_t uIndex)
{
    char szName[kNameSize] = {};
    if (DSP::ElementMetadata* pMetadata = pElement->GetMetadata())
        pMetadata->GetFloatName(uIndex, kNameSize, szName);
    return String("%1.%2.Float.%3").Arg("Params").Arg(ElementName(pElement)).Arg(String(szName));
}

// The kind is part of the key, so a bool and a float of the same name do not share an entry.
String Plugin::MakeBoolParameterKey(DSP::Element* pElement, uint32_t uIndex)
{
    char szName[kNameSize] = {};
    if (DSP::ElementMetadata* pMetadata = pElement->GetMetadata())
        pMetadata->GetBoolName(uIndex, kNameSize, szName);
    return String("%1.%2.Bool.%3").Arg("Params").Arg(ElementName(pElement)).Arg(String(szName));
}

// Uint parameters are stored under the word Enum. Changing it would cut existing preferences off
// from their parameters.
String Plugin::MakeEnumParameterKey(DSP::Element* pElement, uint32_t uIndex)
{
    char szName[kNameSize] = {};
    if (DSP::ElementMetadata* pMetadata = pElement->GetMetadata())
        pMetadata->GetUintName(uIndex, kNameSize, szName);
    return String("%1.%2.Enum.%3").Arg("Params").Arg(ElementName(pElement)).Arg(String(szName));
}

// Sets each parameter stored in the preferences on the UI side, passing its declared default as
// the fallback. Parameters kept elsewhere are not touched. No host notification or editor update
// is requested here.
void Plugin::LoadParametersFromPreferences()
{
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            const DSP::ParameterInfo info = ParameterWalk::InfoOf(*pElement, iKind, i);
            if (info.iStorage != DSP::ParameterInfo::InPreferences)
                return;
            if (iKind == DSP::ParameterInfo::Float)
                pElement->SetFloat(true, i,
                                   m_pPreferences->GetFloat(MakeFloatParameterKey(pElement, i), info.fDefault));
            else if (iKind == DSP::ParameterInfo::Bool)
                pElement->SetBool(true, i,
                                  m_pPreferences->GetBool(MakeBoolParameterKey(pElement, i), info.fDefault >= 0.5f));
            else
                pElement->SetUint(
                    true, i,
                    m_pPreferences->GetUInt(MakeEnumParameterKey(pElement, i), ParameterWalk::UintOf(info.fDefault)));
        });
    }
}

// The counterpart of LoadParametersFromPreferences. Both must use the same storage test and key
// makers, or saved values would not be found again. The values come from the UI side.
void Plugin::SaveParametersToPreferences()
{
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t e = 0; e < pSet->GetElementCount(); ++e)
    {
        DSP::Element* pElement = pSet->GetElement(e);
        ParameterWalk::ForEach(*pElement, [&](int32_t iKind, uint32_t i) {
            if (ParameterWalk::InfoOf(*pElement, iKind, i).iStorage != DSP::ParameterInfo::InPreferences)
                return;
            // The final branch takes every kind that is neither float nor bool, so a new kind
            // would need a branch of its own here and in the load.
            if (iKind == DSP::ParameterInfo::Float)
                m_pPreferences->SetFloat(MakeFloatParameterKey(pElement, i), pElement->GetFloat(true, i));
            else if (iKind == DSP::ParameterInfo::Bool)
                m_pPreferences->SetBool(MakeBoolParameterKey(pElement, i), pElement->GetBool(true, i));
            else
                m_pPreferences->SetUInt(MakeEnumParameterKey(pElement, i), pElement->GetUint(true, i));
        });
    }
}
