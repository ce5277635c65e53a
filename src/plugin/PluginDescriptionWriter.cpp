/*
 * Answers host requests by copying values out of a PluginDefinition. DescribePlugin needs no
 * instance: it finds the definition through the factory for the request's configuration text and
 * fills a whole PluginDescription. DefinitionQuery asks the definition of a running instance for
 * one item at a time. Texts are cut to fit in the description but copied whole in a query.
 */
#include "plugin/PluginDescriptionWriter.h"

#include "Util/String.h"
#include "plugin/PluginCore.h"
#include "plugin/PluginDefinition.h"
#include "plugin/PluginDescription.h"
#include "plugin/PluginFactory.h"

#include <cstring>
#include <vector>

namespace
{
// Cuts the text to the field's size minus one and ends it with one zero; the bytes after
// the zero stay as the host had them.
template <size_t N>
void CopyText(char (&field)[N], const String& strText)
{
    // N comes from the array's type, so the field must be passed as an array, not as a pointer.
    // For a 64-byte field, a text of 70 bytes is cut to 63 with the zero at index 63; one of 7
    // bytes has it at index 7.
    size_t uLength = std::min<size_t>(strText.GetLength(), N - 1);
    std::memcpy(field, strText.GetCString(), uLength);
    field[uLength] = 0;
}

uint32_t Flag(bool bValue)
{
    return bValue ? 1 : 0;
}
} // namespace

int32_t PluginDescriptionWriter::DescribePlugin(DescribeRequest* pRequest)
{
    if (!pRequest)
        return kResultNoRecord;
    // Ends the configuration text inside its array even if it came without a zero, so that
    // building the String stops there. This writes into the caller's request.
    pRequest->szCoreConfig[sizeof(pRequest->szCoreConfig) - 1] = 0;
    // Done before the description is checked, so a request without one still creates the factory
    // for a new key.
    const PluginDefinition& d = PluginFactory::GetDefinitionForKey(String(pRequest->szCoreConfig));
    PluginDescription* p = pRequest->pDescription;
    if (!p)
        return kResultNoRecord;

    // The assignments follow the struct's field order and cover all its fields; a new field needs
    // its line here, or the host reads whatever its block held before.
    CopyText(p->szMakerName, d.GetMakerName());
    CopyText(p->szMakerFullName, d.GetMakerFullName());
    CopyText(p->szIdentifierPrefix, d.GetIdentifierPrefix());
    CopyText(p->szProductName, d.GetProductName());
    CopyText(p->szProductDisplayName, d.GetProductDisplayName());
    CopyText(p->szMakerProductName, d.GetMakerProductName());
    CopyText(p->szVersionText, d.GetVersionText());
    p->uVersionNumber = d.GetVersionNumber();
    p->uBuildNumber = d.GetBuildNumber();
    p->uNumberA = d.GetNumberA();
    p->uNumberB = d.GetNumberB();
    p->bOptionA = Flag(d.GetOptionA());
    p->bOptionB = Flag(d.GetOptionB());
    p->bOptionC = Flag(d.GetOptionC());
    p->uAuxOutputCount = d.GetAuxOutputCount();
    p->bOptionD = Flag(d.GetOptionD());
    p->bOptionE = Flag(d.GetOptionE());
    p->bOptionF = Flag(d.GetOptionF());
    p->uEditorWidth = d.GetEditorWidth();
    p->uEditorHeight = d.GetEditorHeight();
    CopyText(p->szHelpFilePath, d.GetHelpFilePath());
    p->nNumberD = d.GetNumberD();
    CopyText(p->szExtraText1, d.GetExtraText1());
    p->uNumberE = d.GetNumberE();
    // Each identifier getter must return 16 readable bytes.
    std::memcpy(p->idClassA, d.GetClassIdA(), 16);
    std::memcpy(p->idClassB, d.GetClassIdB(), 16);
    std::memcpy(p->idClassC, d.GetClassIdC(), 16);
    p->uMakerProductCode = d.GetMakerProductCode();
    CopyText(p->szMakerNameList, d.GetMakerNameList());
    p->uMakerCode = d.GetMakerCode();
    CopyText(p->szProductNameList, d.GetProductNameList());
    p->uPluginCode1 = d.GetPluginCode1();
    p->uPluginCode2 = d.GetPluginCode2();
    p->uPluginCode3 = d.GetPluginCode3();
    p->uPluginCode4 = d.GetPluginCode4();
    p->uPluginCode5 = d.GetPluginCode5();
    p->uProductCodeUpper = d.GetProductCodeUpper();
    p->uProductCode = d.GetProductCode();
    p->uNumberF = d.GetNumberF();
    p->bOptionH = Flag(d.GetOptionH());
    p->bOptionI = Flag(d.GetOptionI());
    p->bOptionG = Flag(d.GetOptionG());
    CopyText(p->szExtraText2, d.GetExtraText2());
    CopyText(p->szExtraText3, d.GetExtraText3());
    p->uComponentType = d.GetComponentType();
    p->uComponentMaker = d.GetComponentMaker();
    p->uComponentSubtype = d.GetComponentSubtype();
    CopyText(p->szExtraText4, d.GetExtraText4());
    p->uSecondMakerCode = d.GetSecondMakerCode();
    p->uSecondProductCode = d.GetSecondProductCode();
    p->uNumberC = d.GetNumberC();
    return kResultDone;
}

int32_t PluginDescriptionWriter::DefinitionQuery(PluginCore* pInstance, DefinitionQueryRecord* pRecord)
{
    // The instance and the record are used at once, so the caller must pass both.
    const PluginDefinition& d = pInstance->GetDefinition();
    switch (pRecord->uSubOperation)
    {
    case 0:
        // The count has its own field; the other numeric answers go to uValue.
        pRecord->uEntryCount = d.GetEntryCount();
        return kResultDone;
    case 1:
        // The index is passed on as it came; the base definition answers 0 for any index.
        pRecord->uValue = d.GetEntryValueA(pRecord->uEntryIndex);
        return kResultDone;
    case 2:
        pRecord->uValue = d.GetEntryValueB(pRecord->uEntryIndex);
        return kResultDone;
    case 3:
    {
        // Both buffers are required before the entry is fetched, even if it has no data, so a
        // refused query writes to neither.
        if (!pRecord->pText || !pRecord->pData)
            return kResultNoRecord;
        String strName;
        std::vector<uint8_t> data;
        d.GetEntry(pRecord->uEntryIndex, strName, data);
        // The extra byte is the closing zero: a name of 5 bytes needs 6 in pText. A definition
        // without entries leaves the name empty, and a lone zero is written.
        std::memcpy(pRecord->pText, strName.GetCString(), strName.GetLength() + 1);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!data.empty())
            std::memcpy(pRecord->pData, data.data(), data.size());
        return kResultDone;
    }
    case 4:
        pRecord->uValue = d.GetDefinitionValue();
        return kResultDone;
    case 5:
    {
        if (!pRecord->pText)
            return kResultNoRecord;
        String strText = d.GetDefinitionText();
        // Needs room for the full text and its zero.
        std::memcpy(pRecord->pText, strText.GetCString(), strText.GetLength() + 1);
        return kResultDone;
    }
    default:
        return kResultNotHandled;
    }
}
