/*
 * Overrides the base getters with this product's constants; a getter left out keeps its base
 * default, such as the empty help file path. The answers reach hosts through DescribePlugin, and
 * the editor context takes its name and version number from here.
 */
#pragma once

#include "plugin/PluginDefinition.h"

// The drum machine's definition.
class PluginDefinitionImpl : public PluginDefinition
{
public:
    // Also has the process's resource archive load the archive of the bundle that holds
    // this code; a failure leaves the definition usable, without the archive's texts.
    PluginDefinitionImpl();

    String GetMakerName() const override { return "Korvane"; }
    String GetMakerFullName() const override { return "Korvane, Inc."; }
    String GetIdentifierPrefix() const override { return "com.korvane.audioplugins"; }
    String GetProductName() const override { return "Tamboro"; }
    String GetProductDisplayName() const override { return "Tamboro"; }
    String GetMakerProductName() const override { return "Korvane Tamboro"; }
    String GetVersionText() const override { return "1.63"; }
    // The version text times 1000: 1.63 becomes 1630, so the two change together.
    uint32_t GetVersionNumber() const override { return 1630; }
    uint32_t GetBuildNumber() const override { return 275; }
    uint32_t GetNumberA() const override { return 2994392; }
    uint32_t GetNumberB() const override { return 1; }
    bool GetOptionC() const override { return true; }
    // Seven buses on top of the main one, eight in all.
    uint32_t GetAuxOutputCount() const override { return 7; }
    uint32_t GetNumberC() const override { return 101; }
    // At 100 ms the pulse routine is due about ten times a second.
    uint32_t GetPulseInterval() const override { return 100; }
    uint32_t GetEditorWidth() const override { return 650; }
    uint32_t GetEditorHeight() const override { return 480; }
    // A language code of "en" would give the folder "en_mac".
    String GetHelpPageTemplate() const override { return "Tamboro/Help/%LANGUAGE_mac/index.html"; }
    int32_t GetNumberD() const override { return 0; }
    uint32_t GetNumberE() const override { return 0; }
    const uint8_t* GetClassIdA() const override;
    const uint8_t* GetClassIdB() const override;
    const uint8_t* GetClassIdC() const override;
    uint32_t GetMakerProductCode() const override { return FourCharCode("KvTb"); }
    // The lengths run 13, 11, 7, 4, 2; a new name goes in by its length to keep the order.
    String GetMakerNameList() const override { return "Korvane, Inc.\nKorvane Inc\nKorvane\nKrvn\nKv"; }
    uint32_t GetMakerCode() const override { return FourCharCode("Krvn"); }
    String GetProductNameList() const override { return "Tamboro\nTamboro\nTmbr\n"; }
    // The five codes differ in the last character alone, so each is one more than the code before
    // it.
    uint32_t GetPluginCode1() const override { return FourCharCode("Kvt1"); }
    uint32_t GetPluginCode2() const override { return FourCharCode("Kvt2"); }
    uint32_t GetPluginCode3() const override { return FourCharCode("Kvt3"); }
    uint32_t GetPluginCode4() const override { return FourCharCode("Kvt4"); }
    uint32_t GetPluginCode5() const override { return FourCharCode("Kvt5"); }
    // Letter case counts: "TMBR" is 0x544D4252, while "Tmbr" below is 0x546D6272.
    uint32_t GetProductCodeUpper() const override { return FourCharCode("TMBR"); }
    uint32_t GetProductCode() const override { return FourCharCode("Tmbr"); }
    bool GetOptionG() const override { return true; }
    // Replaces the base's "aufx", so the product is announced as a music device.
    uint32_t GetComponentType() const override { return FourCharCode("aumu"); }
    // Repeats the maker code as its own literal, as the subtype and the second codes below repeat
    // theirs; a changed code has to be changed in each getter.
    uint32_t GetComponentMaker() const override { return FourCharCode("Krvn"); }
    uint32_t GetComponentSubtype() const override { return FourCharCode("Tmbr"); }
    uint32_t GetSecondMakerCode() const override { return FourCharCode("Krvn"); }
    uint32_t GetSecondProductCode() const override { return FourCharCode("Tmbr"); }
};
