/*
 * Checks the proxies that stand between an emitter and a receiver: a slot call goes in, and a
 * signal comes out carrying values fixed when the proxy was built. Util::SignalProxy emits just
 * those fixed values, an identifier or a flag, with or without an instance pointer; the Float,
 * Uint and String versions put the identifier in front of the value they receive. Listener turns
 * each arrival into a word of one log, so a single string comparison checks values, order and
 * number of calls. A widget can own its proxies and takes them along when destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestObjects.h"
#include "object/SignalProxy.h"
#include "object/SignalProxyFloat.h"
#include "object/SignalProxyString.h"
#include "object/SignalProxyUint.h"

using namespace ObjectTest;

namespace ObjectTest
{
// Receives every form a proxy emits.
class Listener : public Object
{
    TAMBORO_OBJECT(ObjectTest::Listener, Object,
                   SLOTS((slotID, (uint, uID)), (slotFlag, (bool, bID)),
                         (slotInstanceID, (void*, pInstance), (uint, uID)),
                         (slotInstanceFlag, (void*, pInstance), (bool, bID)),
                         (slotFloat, (void*, pInstance), (uint, uID), (float, fValue)),
                         (slotUint, (uint, uID), (uint, uValue)), (slotText, (uint, uID), (const String&, str)),
                         (slotNone)))

public:
    Listener() : Object("listener") {}
    void slotID(uint uID) { Add("id" + std::to_string(uID)); }
    void slotFlag(bool bID) { Add(bID ? "true" : "false"); }
    void slotInstanceID(void* pInstance, uint uID) { Add(Instance(pInstance) + "/" + std::to_string(uID)); }
    void slotInstanceFlag(void* pInstance, bool bID) { Add(Instance(pInstance) + (bID ? "/true" : "/false")); }
    void slotFloat(void* pInstance, uint uID, float fValue)
    {
        // Ten times the value, cut to an int, keeps one decimal place without float formatting:
        // 1.5 is logged as 15.
        Add(Instance(pInstance) + "/" + std::to_string(uID) + "/" + std::to_string(int(fValue * 10)));
    }
    void slotUint(uint uID, uint uValue) { Add(std::to_string(uID) + "=" + std::to_string(uValue)); }
    void slotText(uint uID, const String& str)
    {
        // Keeps the address, not a copy, so a test can tell the emitter's own object from an equal
        // string. It is valid only while that string lives.
        m_pText = &str;
        Add(std::to_string(uID) + "=" + str.GetCString());
    }
    void slotNone() { Add("none"); }

    std::string m_strLog;
    const String* m_pText = nullptr;

private:
    // Logs whether a pointer arrived rather than its address, which can differ between runs.
    static std::string Instance(void* p) { return p ? "inst" : "null"; }
    // The blank goes in front of every entry but the first, so the expected texts have none at
    // either end.
    void Add(const std::string& s) { m_strLog += (m_strLog.empty() ? "" : " ") + s; }
};
} // namespace ObjectTest

TEST(SignalProxy, TablesReadAsDeclared)
{
    const MetaObject* pMeta = Util::SignalProxy::StaticMetaObject();
    EXPECT_STREQ(pMeta->GetClassName(), "Util::SignalProxy");
    EXPECT_EQ(pMeta->GetParent(), Object::StaticMetaObject());
    const char* signals[] = {"sigProxy(uint)", "sigProxy(bool)", "sigProxy(void*,uint)", "sigProxy(void*,bool)"};
    const char* slots[] = {"slotProxyUInt()", "slotProxyBool()", "slotProxyInstanceUInt()", "slotProxyInstanceBool()"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Object declares no entries, so the offset is 0 and the index equals the position in the
        // table. Signals and slots stand in matching order: slot i emits signal i.
        EXPECT_EQ(pMeta->FindSignal(signals[i], false), checked_uint(i));
        EXPECT_EQ(pMeta->FindSlot(slots[i], false), checked_uint(i));
    }
    EXPECT_STREQ(pMeta->GetSignalTable()[2].pInfo->pParams[0].szName, "pInstance");

    struct Typed
    {
        const MetaObject* pMeta;
        const char* szClass;
        const char* szSignal0;
        const char* szSignal1;
        const char* szSlot0;
        const char* szValueName; // the value's name in the signals
    };
    // The value parameter is unnamed in the Float and Uint signals and so reads "(null)"; only the
    // String proxy names it.
    const Typed typed[] = {
        {Util::SignalProxyFloat::StaticMetaObject(), "Util::SignalProxyFloat", "sigProxy(uint,float)",
         "sigProxy(void*,uint,float)", "slotProxy(float)", "(null)"},
        {Util::SignalProxyUint::StaticMetaObject(), "Util::SignalProxyUint", "sigProxy(uint,uint)",
         "sigProxy(void*,uint,uint)", "slotProxy(uint)", "(null)"},
        {Util::SignalProxyString::StaticMetaObject(), "Util::SignalProxyString", "sigProxy(uint,const String&)",
         "sigProxy(void*,uint,const String&)", "slotProxy(const String&)", "str"},
    };
    for (const Typed& t : typed)
    {
        SCOPED_TRACE(t.szClass);
        EXPECT_STREQ(t.pMeta->GetClassName(), t.szClass);
        EXPECT_EQ(t.pMeta->GetParent(), Object::StaticMetaObject());
        EXPECT_STREQ(t.pMeta->GetSignalTable()[0].szSignature, t.szSignal0);
        EXPECT_STREQ(t.pMeta->GetSignalTable()[1].szSignature, t.szSignal1);
        EXPECT_STREQ(t.pMeta->GetSlotTable()[0].szSignature, t.szSlot0);
        EXPECT_STREQ(t.pMeta->GetSignalTable()[0].pInfo->pParams[1].szName, t.szValueName);
        EXPECT_STREQ(t.pMeta->GetSignalTable()[1].pInfo->pParams[0].szName, "pInstance");
    }
}

TEST(SignalProxy, ReEmitsAWidgetsSignalWithItsFixedValues)
{
    Button button("button");
    Listener listener;
    int iInstance = 0;
    auto* pProxy = new Util::SignalProxy("SignalProxy", 7, true, &iInstance);
    // From here the button destroys the proxy, so the test must not delete it.
    button.TakeOwnership(pProxy);
    ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", pProxy, "1slotProxyUInt()"));
    ASSERT_TRUE(Object::Connect(&button, "2sigToggled()", pProxy, "1slotProxyBool()"));
    ASSERT_TRUE(Object::Connect(&button, "2sigUserToggled()", pProxy, "1slotProxyInstanceUInt()"));
    ASSERT_TRUE(Object::Connect(&button, "2sigMouseRelease()", pProxy, "1slotProxyInstanceBool()"));
    ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(uint)", &listener, "1slotID(uint)"));
    ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(bool)", &listener, "1slotFlag(bool)"));
    ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(void*, uint)", &listener, "1slotInstanceID(void*,uint)"));
    // Connect accepts a blank after the comma, unlike FindSignal. This line and the next name the
    // same signal, with and without the blank, and one emission reaches both slots.
    ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(void*, bool)", &listener, "1slotInstanceFlag(void*,bool)"));
    ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(void*,bool)", &listener, "1slotNone()"));

    button.sigClicked();
    button.sigClicked();
    button.sigToggled();
    button.sigUserToggled();
    button.sigMouseRelease();
    // Identifier 7, flag true and a non-null instance come back in the forms of the four signals.
    // The mouse release reaches two slots, in the order they were connected: inst/true, then none.
    EXPECT_EQ(listener.m_strLog, "id7 id7 true inst/7 inst/true none");

    // Unconnected signals of a proxy do nothing.
    Util::SignalProxy lonely("SignalProxy", 1, false, nullptr);
    lonely.slotProxyUInt();
    lonely.slotProxyInstanceBool();
}

TEST(SignalProxy, InvokeSignalNeedsEnoughArgumentPointers)
{
    Listener listener;
    Util::SignalProxy proxy("SignalProxy", 0, false, nullptr);
    ASSERT_TRUE(Object::Connect(&proxy, "2sigProxy(void*,uint)", &listener, "1slotInstanceID(void*,uint)"));
    void* pInstance = nullptr;
    uint uID = 3;
    // The index is 2, as the table test above shows, so uIndex + 2 = 4 further down is one past
    // the last signal.
    const uint32_t uIndex = proxy.GetMetaObject()->FindSignal("sigProxy(void*,uint)", false).uValue;
    EXPECT_FALSE(proxy.InvokeSignal(uIndex, {&pInstance}));
    EXPECT_EQ(listener.m_strLog, "");
    // The values come from the argument list, not from the proxy: it was built with identifier 0,
    // yet the listener logs 3.
    EXPECT_TRUE(proxy.InvokeSignal(uIndex, {&pInstance, &uID}));
    EXPECT_EQ(listener.m_strLog, "null/3");
    EXPECT_FALSE(proxy.InvokeSignal(uIndex + 2, {&pInstance, &uID}));
    EXPECT_TRUE(proxy.InvokeSlot(0, {}));
    EXPECT_FALSE(proxy.InvokeSlot(4, {}));
}

TEST(SignalProxy, TypedProxiesPutTheIdentifierInFront)
{
    Listener listener;
    int iInstance = 0;
    Util::SignalProxyFloat floatProxy("SignalProxy", 2, &iInstance);
    Util::SignalProxyUint uintProxy("SignalProxy", 3);
    Util::SignalProxyString stringProxy("SignalProxy", 4);
    ASSERT_TRUE(Object::Connect(&floatProxy, "2sigProxy(void*,uint,float)", &listener, "1slotFloat(void*,uint,float)"));
    ASSERT_TRUE(Object::Connect(&uintProxy, "2sigProxy(uint,uint)", &listener, "1slotUint(uint,uint)"));
    ASSERT_TRUE(
        Object::Connect(&stringProxy, "2sigProxy(uint,const String&)", &listener, "1slotText(uint,const String&)"));
    // A slot may take fewer arguments than the signal carries: this one receives the identifier
    // and drops the text.
    ASSERT_TRUE(Object::Connect(&stringProxy, "2sigProxy(uint,const String&)", &listener, "1slotID(uint)"));

    // Reached by a forwarded signal, through the argument vector.
    std::vector<std::string> log;
    Probe source("source", log);
    ASSERT_TRUE(Object::Connect(&source, "2sigText(const String&)", &stringProxy, "1slotProxy(const String&)"));

    floatProxy.slotProxyInstance(1.5f);
    floatProxy.slotProxy(2.5f); // its signal has no connection
    uintProxy.slotProxy(11);
    const String strText("kick");
    source.sigText(strText);
    // 1.5 through the instance form gives inst/2/15, 11 gives 3=11, and the one text reaches both
    // connected slots as 4=kick and id4. The 2.5 leaves no trace.
    EXPECT_EQ(listener.m_strLog, "inst/2/15 3=11 4=kick id4");
    // A text value is passed on as the emitter's very object.
    EXPECT_EQ(listener.m_pText, &strText);
}

TEST(SignalProxy, DestroyingTheWidgetDestroysItsProxies)
{
    // Declared outside the inner scope, so the listener outlives the button and can show
    // afterwards that the proxies are gone.
    Listener listener;
    {
        Button button("button");
        for (uint32_t uID = 0; uID < 3; ++uID)
        {
            auto* pProxy = new Util::SignalProxy("SignalProxy", uID, false, nullptr);
            button.TakeOwnership(pProxy);
            ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", pProxy, "1slotProxyUInt()"));
            ASSERT_TRUE(Object::Connect(pProxy, "2sigProxy(uint)", &listener, "1slotID(uint)"));
        }
        // Each proxy counts as a sender of its own, although they share a class and a name.
        EXPECT_EQ(listener.GetSenders().size(), 3u);
        button.sigClicked();
    }
    EXPECT_EQ(listener.m_strLog, "id0 id1 id2");
    EXPECT_TRUE(listener.GetSenders().empty());
}
