/*
 * Checks that Invoke calls one method, named by its prefixed signature, on a given object, with no
 * value or with one. The call is complete when Invoke returns and runs on the calling thread; the
 * result tells whether the method could be reached. Target records what arrives, and an empty
 * sender list afterwards shows that no connection outlives the call. The last test drives the
 * invoker's own signals by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TestObjects.h"
#include "object/ObjectInvokeImpl.h"

using namespace ObjectTest;

namespace ObjectTest
{
// slotX() and slotText() share the call counter, while slotValue() only stores its argument, so
// m_uCalls does not count value calls.
class Target : public Object
{
    TAMBORO_OBJECT(ObjectTest::Target, Object, SIGNALS((sigDone)),
                   SLOTS((slotX), (slotValue, (uint, uValue)), (slotText, (const String&, str))))

public:
    Target() : Object("target") {}
    void slotX()
    {
        ++m_uCalls;
        m_thread = std::this_thread::get_id();
    }
    void slotValue(uint uValue) { m_uValue = uValue; }
    void slotText(const String&) { ++m_uCalls; }

    uint32_t m_uCalls = 0;
    uint32_t m_uValue = 0;
    std::thread::id m_thread;
};
} // namespace ObjectTest

TEST(ObjectInvokeImpl, CallsTheMethodOnceBeforeReturning)
{
    Target target;
    EXPECT_TRUE(Util::ObjectInvokeImpl::Invoke(&target, "1slotX()"));
    EXPECT_EQ(target.m_uCalls, 1u);
    EXPECT_EQ(target.m_thread, std::this_thread::get_id());
    // The invoker is gone and left nothing behind.
    EXPECT_TRUE(target.GetSenders().empty());

    EXPECT_TRUE(Util::ObjectInvokeImpl::Invoke(&target, "1slotValue(uint)", 5));
    EXPECT_EQ(target.m_uValue, 5u);
    // A method without parameters takes the call with a value too.
    EXPECT_TRUE(Util::ObjectInvokeImpl::Invoke(&target, "1slotX()", 9));
    EXPECT_EQ(target.m_uCalls, 2u);
}

TEST(ObjectInvokeImpl, CallsNothingForAMethodItCannotReach)
{
    Target target;
    // The second and third slots exist but need an argument this call does not supply, and none of
    // the invoker's signals carries a String. The fourth lacks the leading 1 that marks a slot.
    const char* const methods[] = {"1slotMissing()", "1slotText(const String&)", "1slotValue(uint)", "slotX()", "",
                                   nullptr};
    for (const char* szMethod : methods)
    {
        SCOPED_TRACE(szMethod ? szMethod : "(null)");
        EXPECT_FALSE(Util::ObjectInvokeImpl::Invoke(&target, szMethod));
    }
    EXPECT_FALSE(Util::ObjectInvokeImpl::Invoke(nullptr, "1slotX()"));
    EXPECT_EQ(target.m_uCalls, 0u);
    EXPECT_EQ(target.m_uValue, 0u);
    EXPECT_TRUE(target.GetSenders().empty());
}

TEST(ObjectInvokeImpl, ASignalTextMakesTheTargetReEmit)
{
    std::vector<std::string> log;
    Target target;
    Probe probe("probe", log);
    ASSERT_TRUE(Object::Connect(&target, "2sigDone()", &probe, "1slotNone()"));
    // The prefix 2 names a signal, so the target emits sigDone() itself and the probe connected to
    // it logs the call.
    EXPECT_TRUE(Util::ObjectInvokeImpl::Invoke(&target, "2sigDone()"));
    EXPECT_EQ(log, (std::vector<std::string>{"probe:none"}));
}

TEST(ObjectInvokeImpl, RunsOnTheCallingThread)
{
    Target target;
    // Build the meta objects here: their first use belongs to one thread at a time.
    Util::ObjectInvokeImpl::StaticMetaObject();
    Target::StaticMetaObject();
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        Util::ObjectInvokeImpl::Invoke(&target, "1slotX()");
    });
    // The join orders the thread's writes before the reads below, so worker and target need no
    // lock.
    thread.join();
    EXPECT_EQ(target.m_uCalls, 1u);
    EXPECT_EQ(target.m_thread, worker);
}

TEST(ObjectInvokeImpl, SignalTableReadsAsDeclared)
{
    const MetaObject* pMeta = Util::ObjectInvokeImpl::StaticMetaObject();
    EXPECT_STREQ(pMeta->GetClassName(), "Util::ObjectInvokeImpl");
    ASSERT_EQ(pMeta->GetSignalCount(false), 3u);
    EXPECT_STREQ(pMeta->GetSignalTable()[0].szSignature, "sig()");
    EXPECT_STREQ(pMeta->GetSignalTable()[1].szSignature, "sig(uint)");
    EXPECT_STREQ(pMeta->GetSignalTable()[2].szSignature, "sig(uint,uint)");
    EXPECT_STREQ(pMeta->GetSignalTable()[2].pInfo->pParams[1].szName, "uVal2");
    EXPECT_EQ(pMeta->GetSlotCount(false), 0u);

    Util::ObjectInvokeImpl invoker("ObjectInvokeImpl");
    uint uValue = 1;
    // True means that the index exists and enough argument pointers came, not that a slot ran:
    // this invoker has no connections.
    EXPECT_TRUE(invoker.InvokeSignal(0, {}));
    EXPECT_FALSE(invoker.InvokeSignal(2, {&uValue}));
    EXPECT_TRUE(invoker.InvokeSignal(2, {&uValue, &uValue}));
    EXPECT_FALSE(invoker.InvokeSlot(0, {}));
}
