/*
 * Checks the meta objects that TAMBORO_OBJECT gives a class: parent chain, numbering of signals
 * and slots, lookup by signature text, class names and calls by index. An index counts over the
 * whole chain, so a class's own entries start at its offset, the total of what its ancestors
 * declare. The tests pin that numbering on the Window, Button and CheckBox chain, then rely on it
 * when InvokeSignal and InvokeSlot get bare numbers. Adding, removing or reordering entries in
 * those classes shifts the indexes expected here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestObjects.h"

using namespace ObjectTest;

namespace
{
std::string Signature(const MetaMethod* pEntry)
{
    return pEntry ? pEntry->szSignature : "(none)";
}
} // namespace

TEST(MetaObject, ObjectIsTheRootWithoutTablesOrOffsets)
{
    const MetaObject* pMeta = Object::StaticMetaObject();
    EXPECT_EQ(pMeta->GetParent(), nullptr);
    EXPECT_STREQ(pMeta->GetClassName(), "Object");
    EXPECT_EQ(pMeta->GetSignalTable(), nullptr);
    EXPECT_EQ(pMeta->GetSlotTable(), nullptr);
    EXPECT_EQ(pMeta->GetSignalCount(true), 0u);
    EXPECT_EQ(pMeta->GetSlotCount(true), 0u);
    EXPECT_EQ(pMeta->GetSignalOffset(), 0u);
    EXPECT_EQ(pMeta->GetSlotOffset(), 0u);
}

TEST(MetaObject, ChainNumbersInheritedEntriesFirst)
{
    const MetaObject* pWindow = Window::StaticMetaObject();
    const MetaObject* pButton = Button::StaticMetaObject();
    const MetaObject* pCheck = CheckBox::StaticMetaObject();

    EXPECT_EQ(pCheck->GetParent(), pButton);
    EXPECT_EQ(pButton->GetParent(), pWindow);
    EXPECT_EQ(pWindow->GetParent(), Object::StaticMetaObject());

    struct Offsets
    {
        const MetaObject* pMeta;
        uint32_t uSignalOffset, uOwnSignals, uSlotOffset, uOwnSlots;
    };
    // Each offset is the parent's offset plus the parent's own count: Button's signals start at 0
    // + 1 = 1 and CheckBox's at 1 + 5 = 6, while CheckBox's slots start at 2 + 0 = 2 because
    // Button declares none.
    const Offsets offsets[] = {
        {pWindow, 0, 1, 0, 2},
        {pButton, 1, 5, 2, 0},
        {pCheck, 6, 0, 2, 1},
    };
    for (const Offsets& o : offsets)
    {
        SCOPED_TRACE(o.pMeta->GetClassName());
        EXPECT_EQ(o.pMeta->GetSignalOffset(), o.uSignalOffset);
        EXPECT_EQ(o.pMeta->GetSignalCount(false), o.uOwnSignals);
        EXPECT_EQ(o.pMeta->GetSignalCount(true), o.uSignalOffset + o.uOwnSignals);
        EXPECT_EQ(o.pMeta->GetSlotOffset(), o.uSlotOffset);
        EXPECT_EQ(o.pMeta->GetSlotCount(false), o.uOwnSlots);
        EXPECT_EQ(o.pMeta->GetSlotCount(true), o.uSlotOffset + o.uOwnSlots);
    }

    // {signature, index from the check box with the recursive flag, found without it}
    struct Lookup
    {
        const char* szSignature;
        bool bSlot;
        uint32_t uIndex;
        bool bOwn;
    };
    // An index is the declaring class's offset plus the position in its table, so
    // sigMouseRelease(), fourth in Button, is 1 + 3 = 4. Only slotCheck(bool) is CheckBox's own,
    // so it alone is found without the recursive flag.
    const Lookup lookups[] = {
        {"sigToolTipShowing(ObjectTest::Window*)", false, 0, false},
        {"sigClicked()", false, 1, false},
        {"sigMouseRelease()", false, 4, false},
        {"sigValue(uint,bool)", false, 5, false},
        {"slotSetFocus()", true, 0, false},
        {"slotUpdate()", true, 1, false},
        {"slotCheck(bool)", true, 2, true},
    };
    for (const Lookup& l : lookups)
    {
        SCOPED_TRACE(l.szSignature);
        const checked_uint uFound =
            l.bSlot ? pCheck->FindSlot(l.szSignature, true) : pCheck->FindSignal(l.szSignature, true);
        EXPECT_EQ(uFound, checked_uint(l.uIndex));
        const checked_uint uOwn =
            l.bSlot ? pCheck->FindSlot(l.szSignature, false) : pCheck->FindSignal(l.szSignature, false);
        EXPECT_EQ(uOwn.bValid, l.bOwn);
        // The entry of the index is the declaring class's entry.
        EXPECT_EQ(Signature(l.bSlot ? pCheck->GetSlotEntry(l.uIndex) : pCheck->GetSignalEntry(l.uIndex)),
                  l.szSignature);
    }

    // A lookup limited to the class itself still returns the index counted over the chain:
    // sigClicked() is first in Button's table, yet its index is 1, not 0.
    EXPECT_EQ(pButton->FindSignal("sigClicked()", false), checked_uint(1));

    const MetaObject* pPush = PushButton::StaticMetaObject();
    EXPECT_EQ(pPush->GetParent(), pButton);
    EXPECT_STREQ(pPush->GetClassName(), "ObjectTest::PushButton");
    EXPECT_EQ(pPush->GetSignalOffset(), 6u);
    EXPECT_EQ(pPush->GetSlotOffset(), 2u);
    EXPECT_EQ(pPush->GetSignalTable(), nullptr);
    EXPECT_EQ(pPush->GetSlotTable(), nullptr);
    // Indexes run from 0 to the recursive count minus one, so the counts themselves, 6 signals and
    // 3 slots, are the first to give null.
    EXPECT_EQ(pCheck->GetSignalEntry(pCheck->GetSignalCount(true)), nullptr);
    EXPECT_EQ(pCheck->GetSlotEntry(pCheck->GetSlotCount(true)), nullptr);
}

TEST(MetaObject, LookupTakesOnlyTheNormalFormWithoutPrefix)
{
    const MetaObject* pMeta = Button::StaticMetaObject();
    // Each text departs from sigValue(uint,bool) in one way: a blank after the comma or the
    // parenthesis, the connection prefix, no parameter list, nothing at all, or the case of a
    // letter.
    for (const char* szText : {"sigValue(uint, bool)", "sigValue( uint,bool)", "2sigValue(uint,bool)", "sigValue", "",
                               "sigvalue(uint,bool)"})
    {
        SCOPED_TRACE(szText);
        EXPECT_FALSE(pMeta->FindSignal(szText, true).bValid);
    }
    EXPECT_FALSE(pMeta->FindSignal(nullptr, true).bValid);
}

TEST(MetaObject, DeclaredSpellingBecomesCanonicalTableText)
{
    const MetaObject* pMeta = Probe::StaticMetaObject();
    struct Entry
    {
        const char* szSignature;
        const char* szName;
        std::vector<std::pair<std::string, std::string>> params; // {name, type}
    };
    // The rows must follow the order of the SLOTS list in Probe, since they are compared by
    // position. The two slotValue overloads share a name and are told apart by the signature.
    const Entry slots[] = {
        {"slotPing(uint)", "slotPing", {{"uDepth", "uint"}}},
        {"slotNone()", "slotNone", {}},
        {"slotValue(uint,bool)", "slotValue", {{"uValue", "uint"}, {"bFinal", "bool"}}},
        {"slotValue(uint)", "slotValue", {{"uValue", "uint"}}},
        {"slotText(const String&)", "slotText", {{"str", "const String&"}}},
        {"slotAnswer(bool&)", "slotAnswer", {{"bAnswer", "bool&"}}},
    };
    ASSERT_EQ(pMeta->GetSlotCount(false), std::size(slots));
    for (uint32_t i = 0; i < std::size(slots); ++i)
    {
        const MetaMethod& m = pMeta->GetSlotTable()[i];
        SCOPED_TRACE(m.szSignature);
        EXPECT_STREQ(m.szSignature, slots[i].szSignature);
        EXPECT_STREQ(m.pInfo->szName, slots[i].szName);
        ASSERT_EQ(m.pInfo->uCount, slots[i].params.size());
        // pParams is null exactly when the method has no parameters, so code that walks the array
        // must go by uCount.
        EXPECT_EQ(m.pInfo->pParams == nullptr, slots[i].params.empty());
        for (uint32_t k = 0; k < m.pInfo->uCount; ++k)
        {
            EXPECT_EQ(m.pInfo->pParams[k].szName, slots[i].params[k].first);
            EXPECT_EQ(m.pInfo->pParams[k].szType, slots[i].params[k].second);
        }
    }
}

// Blanks in the declaration do not reach the table; a parameter without a name reads "(null)".
class Spelling : public Object
{
    TAMBORO_OBJECT(Spelling, Object,
                   SIGNALS((sigA, (const String&, str)), (sigB, (const char*), (unsigned int, u)),
                           (sigC, (std::vector<int>&))))

public:
    Spelling() : Object("Spelling") {}
};

TEST(MetaObject, DeclarationSpacingDoesNotMatter)
{
    const MetaMethod* pTable = Spelling::StaticMetaObject()->GetSignalTable();
    EXPECT_STREQ(pTable[0].szSignature, "sigA(const String&)");
    EXPECT_STREQ(pTable[0].pInfo->pParams[0].szName, "str");
    // The two words of unsigned int keep the blank between them, while none follows the comma
    // between parameters.
    EXPECT_STREQ(pTable[1].szSignature, "sigB(const char*,unsigned int)");
    EXPECT_STREQ(pTable[1].pInfo->pParams[0].szName, "(null)");
    EXPECT_STREQ(pTable[1].pInfo->pParams[0].szType, "const char*");
    EXPECT_STREQ(pTable[2].szSignature, "sigC(std::vector<int>&)");
}

TEST(MetaObject, ClassNamesAndInherits)
{
    std::vector<std::string> log;
    CheckBox check("check");
    Probe probe("probe", log);
    EXPECT_STREQ(check.GetClassName(), "ObjectTest::CheckBox");
    // Both sides are const char*, so this compares addresses: the object must hand out the very
    // string its meta object returns.
    EXPECT_EQ(check.GetClassName(), check.GetMetaObject()->GetClassName());

    struct Case
    {
        const Object* pObject;
        const char* szClass;
        bool bRecursive;
        bool bExpected;
    };
    // Names match in full, namespace included, so "Window" is no ancestor of the check box.
    // Without the recursive flag only the object's own class counts, and null or empty text
    // matches nothing.
    const Case cases[] = {
        {&check, "ObjectTest::CheckBox", false, true},
        {&check, "ObjectTest::Window", false, false},
        {&check, "ObjectTest::Window", true, true},
        {&check, "Object", true, true},
        {&check, "Object", false, false},
        {&probe, "Object", true, true},
        {&probe, "ObjectTest::Window", true, false},
        {&check, "Window", true, false},
        {&check, nullptr, true, false},
        {&check, "", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.szClass ? c.szClass : "(null)") + (c.bRecursive ? " recursive" : ""));
        EXPECT_EQ(c.pObject->Inherits(c.szClass, c.bRecursive), c.bExpected);
    }
}

TEST(MetaObject, InvokeByIndexReachesTheDeclaringClassAndChecksArgumentCount)
{
    // Declared before the probe so that it is destroyed after it: the probe's destructor still
    // appends "~probe" to it.
    std::vector<std::string> log;
    CheckBox check("check");
    Probe probe("probe", log);
    ASSERT_TRUE(Object::Connect(&check, "2sigValue(uint,bool)", &probe, "1slotValue(uint,bool)"));
    ASSERT_TRUE(Object::Connect(&check, "2sigToolTipShowing(ObjectTest::Window*)", &probe, "1slotNone()"));

    uint uValue = 9;
    bool bFinal = true;
    // A pointer parameter is passed like the others, by the address of a variable of the declared
    // type, so the check box's address is first converted to ObjectTest::Window*.
    ObjectTest::Window* pWindow = &check;
    EXPECT_TRUE(check.InvokeSignal(5, {&uValue, &bFinal}));
    EXPECT_TRUE(check.InvokeSignal(0, {&pWindow}));
    EXPECT_FALSE(check.InvokeSignal(5, {&uValue}));
    EXPECT_FALSE(check.InvokeSignal(0, {}));
    // Index 6 equals CheckBox's signal count, one past the last signal, so the call is refused
    // although the arguments would fit sigValue.
    EXPECT_FALSE(check.InvokeSignal(6, {&uValue, &bFinal}));
    EXPECT_EQ(log, (std::vector<std::string>{"probe:value9f", "probe:none"}));

    EXPECT_TRUE(check.InvokeSlot(0, {}));
    EXPECT_TRUE(check.InvokeSlot(1, {}));
    EXPECT_TRUE(check.InvokeSlot(2, {&bFinal}));
    EXPECT_FALSE(check.InvokeSlot(2, {}));
    EXPECT_FALSE(check.InvokeSlot(3, {&bFinal}));
    EXPECT_EQ(check.m_uFocus, 1u);
    EXPECT_EQ(check.m_uUpdates, 1u);
    EXPECT_TRUE(check.m_bChecked);

    // Object declares no entries, so even index 0 is out of range.
    Object plain("plain");
    EXPECT_FALSE(plain.InvokeSignal(0, {&uValue}));
    EXPECT_FALSE(plain.InvokeSlot(0, {&uValue}));
}
