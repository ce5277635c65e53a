#pragma once

#include "Util/SharedPtr.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util
{
class TextTable;
}

// Everything that names the product to hosts and to the framework: names, version, codes
// for the host plug-in formats, flags, sizes, the help page and the product's localised
// texts. Framework code never spells a product constant; it asks the definition.
// Codes are four characters with the first in the most significant byte (see FourCharCode).
// Every answer is a constant, so any thread may ask.
class PluginDefinition
{
public:
    PluginDefinition();
    PluginDefinition(const PluginDefinition&) = delete;
    PluginDefinition& operator=(const PluginDefinition&) = delete;

    virtual String GetMakerName() const = 0;
    virtual String GetMakerFullName() const = 0;
    virtual String GetIdentifierPrefix() const = 0;
    virtual String GetProductName() const = 0;
    virtual String GetProductDisplayName() const = 0;
    virtual String GetMakerProductName() const = 0;
    virtual String GetExtraText1() const { return String(); }
    virtual String GetVersionText() const = 0;
    virtual uint32_t GetVersionNumber() const = 0;
    virtual uint32_t GetBuildNumber() const = 0;
    virtual uint32_t GetNumberA() const = 0;
    virtual uint32_t GetNumberB() const = 0;
    virtual bool GetOptionA() const { return true; }
    virtual bool GetOptionB() const { return false; }
    virtual bool GetOptionC() const { return false; }
    // Stereo output buses besides the main one.
    virtual uint32_t GetAuxOutputCount() const { return 0; }
    virtual bool GetOptionD() const { return true; }
    virtual bool GetOptionE() const { return true; }
    virtual bool GetOptionF() const { return false; }
    virtual uint32_t GetNumberC() const { return 0; }
    // Milliseconds between two runs of an instance's pulse routine; 0 for none.
    virtual uint32_t GetPulseInterval() const { return 0; }
    virtual uint32_t GetEditorWidth() const { return 0; }
    virtual uint32_t GetEditorHeight() const { return 0; }
    // When not empty, the help page to open, as it is.
    virtual String GetHelpFilePath() const { return String(); }
    // The help page below the maker's folder; "%LANGUAGE" stands for the language code.
    virtual String GetHelpPageTemplate() const { return String(); }
    virtual int32_t GetNumberD() const { return -1; }
    // The definition's entries (definition queries 0 to 3).
    virtual uint32_t GetEntryCount() const { return 0; }
    virtual uint32_t GetEntryValueA(uint32_t) const { return 0; }
    virtual uint32_t GetEntryValueB(uint32_t) const { return 0; }
    // A definition without entries leaves the outputs as they are.
    virtual void GetEntry(uint32_t, String&, std::vector<uint8_t>&) const {}
    virtual uint32_t GetDefinitionValue() const { return 0; }
    virtual String GetDefinitionText() const { return String(); }
    virtual uint32_t GetNumberE() const = 0;
    // 16 bytes each.
    virtual const uint8_t* GetClassIdA() const = 0;
    virtual const uint8_t* GetClassIdB() const = 0;
    virtual const uint8_t* GetClassIdC() const = 0;
    virtual uint32_t GetMakerProductCode() const = 0;
    // One name per line, longest first.
    virtual String GetMakerNameList() const = 0;
    virtual uint32_t GetMakerCode() const = 0;
    virtual String GetProductNameList() const = 0;
    virtual uint32_t GetPluginCode1() const = 0;
    virtual uint32_t GetPluginCode2() const = 0;
    virtual uint32_t GetPluginCode3() const = 0;
    virtual uint32_t GetPluginCode4() const = 0;
    virtual uint32_t GetPluginCode5() const = 0;
    virtual uint32_t GetProductCodeUpper() const = 0;
    virtual uint32_t GetProductCode() const = 0;
    virtual bool GetOptionG() const { return false; }
    virtual uint32_t GetNumberF() const { return 0; }
    virtual bool GetOptionH() const { return false; }
    virtual bool GetOptionI() const { return false; }
    virtual String GetExtraText2() const { return String(); }
    virtual String GetExtraText3() const { return String(); }
    // "aufx" for an effect, "aumu" for a music device.
    virtual uint32_t GetComponentType() const;
    virtual uint32_t GetComponentMaker() const = 0;
    virtual uint32_t GetComponentSubtype() const = 0;
    virtual String GetExtraText4() const { return String(); }
    virtual uint32_t GetSecondMakerCode() const = 0;
    virtual uint32_t GetSecondProductCode() const = 0;

    virtual ~PluginDefinition();

    // The product's localised texts, shared by every instance of this definition. The drum
    // state loads the language file into it; the editor reads it. User-interface thread.
    const SharedPtr<Util::TextTable>& GetTextTable() const { return m_pTextTable; }

    // A four-character code from its text: the first character in the most significant byte.
    static constexpr uint32_t FourCharCode(const char (&sz)[5])
    {
        return (uint32_t(uint8_t(sz[0])) << 24) | (uint32_t(uint8_t(sz[1])) << 16) | (uint32_t(uint8_t(sz[2])) << 8) |
               uint32_t(uint8_t(sz[3]));
    }

protected:
    SharedPtr<Util::TextTable> m_pTextTable;
};
