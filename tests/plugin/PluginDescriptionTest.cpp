/*
 * Checks what a host can learn about the product: operation 0 fills a description for a
 * configuration text without any instance, and operation 24 answers queries on a live one. The
 * configuration text is the key of a factory registry shared by the whole process, and an unknown
 * key gets a factory on first use. Tests therefore use keys of their own and compare the factory
 * count with the one they started from. Buffers are filled with marker values first, so that a
 * field nobody wrote shows up.
 */
#include "PluginTestSupport.h"

#include "plugin/PluginDescription.h"

using namespace PluginTest;

namespace
{
// Operation 0 for a configuration text, into a description first filled with 0xAB.
int32_t Describe(const std::string& strConfig, std::unique_ptr<PluginDescription>& pDescription,
                 bool bNullDescription = false)
{
    // Handed to the caller even when the request gets a null pointer, so a test can check that it
    // stayed untouched.
    pDescription = std::make_unique<PluginDescription>();
    std::memset(pDescription.get(), 0xAB, sizeof(PluginDescription));
    auto pRequest = std::make_unique<DescribeRequest>();
    std::memset(pRequest->szCoreConfig, 0, sizeof(pRequest->szCoreConfig));
    // A text as long as the field fills it without a closing zero; a shorter one ends in the zeros
    // set above.
    std::memcpy(pRequest->szCoreConfig, strConfig.data(), std::min(strConfig.size(), sizeof(pRequest->szCoreConfig)));
    pRequest->pDescription = bNullDescription ? nullptr : pDescription.get();
    return PluginCoreCallback(1013, 0, 0, nullptr, pRequest.get());
}

// Packs four characters with the first in the highest byte: "aumu" gives 0x61756D75. The uint8_t
// casts keep a negative char from spreading its sign bits over the others. The text must have at
// least four characters.
uint32_t Code(const char* sz)
{
    return (uint32_t(uint8_t(sz[0])) << 24) | (uint32_t(uint8_t(sz[1])) << 16) | (uint32_t(uint8_t(sz[2])) << 8) |
           uint32_t(uint8_t(sz[3]));
}
} // namespace

TEST(PluginDescription, DescribesTheDrumMachine)
{
    std::unique_ptr<PluginDescription> p;
    ASSERT_EQ(Describe("describe.product", p), 0);
    EXPECT_STREQ(p->szMakerName, "Korvane");
    EXPECT_STREQ(p->szMakerFullName, "Korvane, Inc.");
    EXPECT_STREQ(p->szIdentifierPrefix, "com.korvane.audioplugins");
    EXPECT_STREQ(p->szProductName, "Tamboro");
    EXPECT_STREQ(p->szProductDisplayName, "Tamboro");
    EXPECT_STREQ(p->szMakerProductName, "Korvane Tamboro");
    EXPECT_STREQ(p->szVersionText, "1.63");
    EXPECT_EQ(p->uVersionNumber, 1630u);
    EXPECT_EQ(p->uBuildNumber, 275u);
    EXPECT_EQ(p->uNumberA, 2994392u);
    EXPECT_EQ(p->uNumberB, 1u);
    EXPECT_EQ(p->bOptionA, 1u);
    EXPECT_EQ(p->bOptionB, 0u);
    EXPECT_EQ(p->bOptionC, 1u);
    EXPECT_EQ(p->uAuxOutputCount, 7u);
    EXPECT_EQ(p->bOptionD, 1u);
    EXPECT_EQ(p->bOptionE, 1u);
    EXPECT_EQ(p->bOptionF, 0u);
    EXPECT_EQ(p->uEditorWidth, 650u);
    EXPECT_EQ(p->uEditorHeight, 480u);
    EXPECT_STREQ(p->szHelpFilePath, "");
    EXPECT_EQ(p->nNumberD, 0);
    EXPECT_STREQ(p->szExtraText1, "");
    EXPECT_EQ(p->uNumberE, 0u);
    const uint8_t idA[16] = {0x5d, 0x3a, 0xc8, 0xc1, 0x9e, 0x17, 0x4b, 0x62,
                             0xa0, 0xf4, 0x2b, 0x8e, 0x61, 0xd9, 0x07, 0xc5};
    EXPECT_EQ(std::memcmp(p->idClassA, idA, 16), 0);
    // The ids are told apart by byte 3. For the second one, bytes 4 to 15 are also checked to
    // match the first.
    EXPECT_EQ(p->idClassB[3], 0xc2);
    EXPECT_EQ(p->idClassC[3], 0xc3);
    EXPECT_EQ(std::memcmp(p->idClassB + 4, idA + 4, 12), 0);
    EXPECT_EQ(p->uMakerProductCode, Code("KvTb"));
    // Name lists are one text with a newline between names. The product list further down also
    // ends in a newline and this one does not; the comparison is exact in both.
    EXPECT_STREQ(p->szMakerNameList, "Korvane, Inc.\nKorvane Inc\nKorvane\nKrvn\nKv");
    EXPECT_EQ(p->uMakerCode, Code("Krvn"));
    EXPECT_STREQ(p->szProductNameList, "Tamboro\nTamboro\nTmbr\n");
    EXPECT_EQ(p->uPluginCode1, Code("Kvt1"));
    EXPECT_EQ(p->uPluginCode5, Code("Kvt5"));
    EXPECT_EQ(p->uProductCodeUpper, Code("TMBR"));
    EXPECT_EQ(p->uProductCode, Code("Tmbr"));
    EXPECT_EQ(p->uNumberF, 0u);
    EXPECT_EQ(p->bOptionH, 0u);
    EXPECT_EQ(p->bOptionI, 0u);
    EXPECT_EQ(p->bOptionG, 1u);
    // The Audio Unit type code for an instrument.
    EXPECT_EQ(p->uComponentType, Code("aumu"));
    EXPECT_EQ(p->uComponentMaker, Code("Krvn"));
    EXPECT_EQ(p->uComponentSubtype, Code("Tmbr"));
    EXPECT_EQ(p->uSecondMakerCode, Code("Krvn"));
    EXPECT_EQ(p->uSecondProductCode, Code("Tmbr"));
    EXPECT_EQ(p->uNumberC, 101u);
    // Bytes after a text's zero keep what the host had there.
    EXPECT_EQ(uint8_t(p->szMakerName[8]), 0xAB);
}

TEST(PluginDescription, OneFactoryPerConfigurationText)
{
    std::unique_ptr<PluginDescription> p;
    size_t uBefore = PluginFactory::GetFactoryCount();
    EXPECT_EQ(Describe("factory.count.a", p), 0);
    // The same key again finds the factory made a moment ago, so two calls add one.
    EXPECT_EQ(Describe("factory.count.a", p), 0);
    EXPECT_EQ(PluginFactory::GetFactoryCount(), uBefore + 1);
    EXPECT_EQ(Describe("factory.count.b", p), 0);
    EXPECT_EQ(PluginFactory::GetFactoryCount(), uBefore + 2);
    EXPECT_STREQ(p->szProductName, "Tamboro");
    // The product is the same under both keys, but each key has a definition object of its own.
    EXPECT_NE(&PluginFactory::GetDefinitionForKey("factory.count.a"),
              &PluginFactory::GetDefinitionForKey("factory.count.b"));
}

TEST(PluginDescription, ANullDescriptionStillRegistersTheFactory)
{
    std::unique_ptr<PluginDescription> p;
    size_t uBefore = PluginFactory::GetFactoryCount();
    // The factory is looked up, and made if need be, before the description pointer is checked:
    // the call fails with 5 and the count still grows by one.
    EXPECT_EQ(Describe("null.description", p, true), 5);
    EXPECT_EQ(PluginFactory::GetFactoryCount(), uBefore + 1);
    EXPECT_EQ(uint8_t(p->szMakerName[0]), 0xAB);
}

TEST(PluginDescription, AConfigurationTextFillingTheFieldIsReadUpTo1023Characters)
{
    std::string strLong(1024, 'k');
    std::unique_ptr<PluginDescription> p;
    size_t uBefore = PluginFactory::GetFactoryCount();
    // All 1024 bytes are 'k' with no zero among them. If the core read them all, or ran past the
    // field, the 1023-character key of the next call would be a different one and the count would
    // grow by two.
    EXPECT_EQ(Describe(strLong, p), 0);
    EXPECT_EQ(Describe(strLong.substr(0, 1023), p), 0);
    EXPECT_EQ(PluginFactory::GetFactoryCount(), uBefore + 1);
}

// Replaces only the maker name, with 100 characters; the other texts and numbers come from
// PluginDefinitionImpl.
class LongTextDefinition : public PluginDefinitionImpl
{
public:
    String GetMakerName() const override { return String(std::string(100, 'm').c_str()); }
};

// Describing a product uses the definition alone, so the transform and window makers can return
// null. An instance could not be made from this factory in earnest.
class LongTextFactory : public PluginFactory
{
public:
    // Points into the factory itself, so the definition is valid only as long as the factory
    // lives.
    PluginDefinition* GetDefinition() override { return &m_definition; }
    std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin*) override { return nullptr; }
    std::unique_ptr<UI::MainPluginWindow> CreateMainWindow(UI::Context*, WindowRef, int32_t, int32_t, Plugin*,
                                                           SharedPtr<HostWindowHolder>&) override
    {
        return nullptr;
    }
    LongTextDefinition m_definition;
};

TEST(PluginDescription, ATextLongerThanItsFieldIsCut)
{
    // Registered before the first Describe with this key, which would otherwise make a standard
    // factory for it.
    ASSERT_TRUE(PluginFactory::Register("long.texts", new LongTextFactory));
    std::unique_ptr<PluginDescription> p;
    EXPECT_EQ(Describe("long.texts", p), 0);
    // 63 of the 100 characters remain, followed by a zero; without that zero the string built here
    // would run on into the bytes behind it.
    EXPECT_EQ(std::string(p->szMakerName), std::string(63, 'm'));
    // A key that is taken cannot be registered again.
    EXPECT_FALSE(PluginFactory::Register("long.texts", new LongTextFactory));
}

class DefinitionQuery : public PluginFixture
{
};

TEST_F(DefinitionQuery, AnswersTheEmptyEntryTable)
{
    Make();
    char szText[8] = "xxxxxxx";
    uint8_t data[4] = {9, 9, 9, 9};
    DefinitionQueryRecord query{0, 0, 55, 0, 55, szText, data};
    EXPECT_EQ(Call(24, 0, &query), 0);
    EXPECT_EQ(query.uEntryCount, 0u);
    for (uint32_t uSub : {1u, 2u, 4u})
    {
        query.uSubOperation = uSub;
        // Set back to 55 each time, or the 0 from the previous sub-operation would pass for an
        // answer.
        query.uValue = 55;
        EXPECT_EQ(Call(24, 1, &query), 0);
        EXPECT_EQ(query.uValue, 0u);
    }
    // With no entries, sub-operation 3 writes an empty text, a single zero, and leaves the data
    // alone. It still insists on a data pointer, as the call after next shows.
    query.uSubOperation = 3;
    EXPECT_EQ(Call(24, 1, &query), 0);
    EXPECT_EQ(szText[0], 0);
    EXPECT_EQ(szText[1], 'x');
    EXPECT_EQ(data[0], 9);
    query.pData = nullptr;
    EXPECT_EQ(Call(24, 1, &query), 5);
    // Sub-operation 5 needs only the text: it succeeds although pData is still null.
    query.uSubOperation = 5;
    szText[0] = 'y';
    EXPECT_EQ(Call(24, 1, &query), 0);
    EXPECT_EQ(szText[0], 0);
    query.pText = nullptr;
    EXPECT_EQ(Call(24, 1, &query), 5);
    // Both pointers are null by now, yet the answer is 6 and not 5, so the pointers are checked
    // per sub-operation.
    query.uSubOperation = 6;
    EXPECT_EQ(Call(24, 1, &query), 6);
    EXPECT_EQ(query.bFailed, 0u);
}
