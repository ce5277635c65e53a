/*
 * Checks the course of an emission: receivers are called in the order they were connected, a
 * nested emission ends before the outer one goes on, and changes made by a receiver count at once.
 * Probes write their calls and their destruction to a shared log, whose text is compared with the
 * expected one. A table of scenarios lets one receiver destroy, disconnect or connect during a
 * plain or nested emission, after which both ends of the connections must agree and a further
 * emission must work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestObjects.h"

using namespace ObjectTest;

namespace
{
std::string Joined(const std::vector<std::string>& log)
{
    std::string str;
    for (const std::string& s : log)
        str += (str.empty() ? "" : " ") + s;
    return str;
}
} // namespace

TEST(Emission, CallsReceiversInOrderAndRunsReEmissionNested)
{
    std::vector<std::string> log;
    Button button("button");
    Probe first("first", log), relay("relay", log), last("last", log);
    ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", &first, "1slotValue(uint,bool)"));
    // The target is a signal with one parameter, so the 4 is passed on and the bool is dropped.
    // The relay writes nothing to the log itself.
    ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", &relay, "2sigPing(uint)"));
    ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", &last, "1slotValue(uint)"));
    ASSERT_TRUE(Object::Connect(&relay, "2sigPing(uint)", &last, "1slotPing(uint)"));
    ASSERT_TRUE(Object::Connect(&relay, "2sigPing(uint)", &first, "1slotNone()"));

    button.sigValue(4, true);
    // Both receivers of the relay's signal come before "last:value4", because the relay's emission
    // is an ordinary call that ends before the button's emission moves on.
    EXPECT_EQ(Joined(log), "first:value4f last:ping4 first:none last:value4");
}

TEST(Emission, AReceiverConnectedDuringEmissionIsCalledInThatEmissionAfterTheOthers)
{
    std::vector<std::string> log;
    Probe sender("sender", log), a("a", log), b("b", log), late("late", log);
    ASSERT_TRUE(Object::Connect(&sender, "2sigPing(uint)", &a, "1slotPing(uint)"));
    ASSERT_TRUE(Object::Connect(&sender, "2sigPing(uint)", &b, "1slotPing(uint)"));
    a.m_action = [&](Probe&, uint32_t) {
        Object::Connect(&sender, "2sigPing(uint)", &late, "1slotNone()");
        a.m_action = nullptr;
    };
    sender.sigPing(0);
    // The receiver joined after the emission had begun and is still called, so the end of the list
    // is not fixed at the start.
    EXPECT_EQ(Joined(log), "a:ping0 b:ping0 late:none");
}

TEST(Emission, ReferenceArgumentsReachTheEmittersObject)
{
    std::vector<std::string> log;
    Probe sender("sender", log), receiver("receiver", log);
    ASSERT_TRUE(Object::Connect(&sender, "2sigAnswer(bool&)", &receiver, "1slotAnswer(bool&)"));
    ASSERT_TRUE(Object::Connect(&sender, "2sigText(const String&)", &receiver, "1slotText(const String&)"));
    bool bAnswer = false;
    sender.sigAnswer(bAnswer);
    // The slot sets the emitter's own variable through the reference. Had the argument been copied
    // on the way, bAnswer would still be false.
    EXPECT_TRUE(bAnswer);
    const String strText("hello");
    sender.sigText(strText);
    // Compares addresses, not text: a copy would also read "hello" but would fail here.
    EXPECT_EQ(receiver.m_pLastText, &strText);
}

// ---- Changes made by a receiver while the signal is being emitted

enum class Act
{
    DestroySelf,
    DestroySender,
    // First is r0 and last is r2. With r1 as the actor, the one has already been called in the
    // running emission and the other has not.
    DestroyFirst,
    DestroyLast,
    DisconnectFirst,
    DisconnectLast,
    DisconnectAll,
    // Connects r0 to slotNone() and not to slotPing(uint) again, so the log tells the new
    // connection from the old one.
    ConnectFirstAgain,
};

struct Scenario
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* szName;
    bool bNested;    // the first receiver emits the signal again, nested, at depth 0
    int iActor;      // 0 to 2: the receiver that acts
    uint32_t uDepth; // the emission depth at which it acts
    Act act;
    // Holds the log as it stands after Run, before the closing sigPing(7) and TearDown add to it.
    // "r1:ping0" is a call at depth 0 and "~r1" the end of r1.
    const char* szLog;
};

class ChangeDuringEmission : public ::testing::TestWithParam<Scenario>
{
protected:
    // m_p[0] is the sender, m_p[1] to m_p[3] the receivers r0 to r2, connected in that order.
    void SetUp() override
    {
        const char* names[] = {"s", "r0", "r1", "r2"};
        // Made with new because a scenario may delete any of them in the middle of an emission; a
        // null entry then marks the one that is gone.
        for (int i = 0; i < 4; ++i)
            m_p[i] = new Probe(names[i], m_log);
        for (int i = 1; i < 4; ++i)
            ASSERT_TRUE(Object::Connect(m_p[0], "2sigPing(uint)", m_p[i], "1slotPing(uint)"));
    }
    void TearDown() override
    {
        for (Probe*& p : m_p)
        {
            // Deleting null does nothing, so objects that the scenario destroyed are passed over.
            // The log is a member of the fixture and still there for the destructors to write to.
            delete p;
            p = nullptr;
        }
    }

    void Destroy(int i)
    {
        delete m_p[i];
        m_p[i] = nullptr;
    }

    void Run(const Scenario& sc)
    {
        const int iFirst = 1, iLast = 3;
        Probe* pActor = m_p[1 + sc.iActor];
        pActor->m_action = [this, sc, iFirst, iLast, pActor](Probe&, uint32_t uDepth) {
            // The depth is the number sent with sigPing: 0 for the outer emission and 1 for the
            // nested one. It picks which of the actor's two calls acts.
            if (uDepth != sc.uDepth)
                return;
            // Comes before the act, because DestroySelf deletes pActor and its member could not be
            // written afterwards.
            pActor->m_action = nullptr;
            switch (sc.act)
            {
            case Act::DestroySelf:
                Destroy(1 + sc.iActor);
                break;
            case Act::DestroySender:
                Destroy(0);
                break;
            case Act::DestroyFirst:
                Destroy(iFirst);
                break;
            case Act::DestroyLast:
                Destroy(iLast);
                break;
            case Act::DisconnectFirst:
                Object::Disconnect(m_p[0], "2sigPing(uint)", m_p[iFirst], nullptr);
                break;
            case Act::DisconnectLast:
                Object::Disconnect(m_p[0], "2sigPing(uint)", m_p[iLast], nullptr);
                break;
            case Act::DisconnectAll:
                Object::Disconnect(m_p[0], nullptr, nullptr, nullptr);
                break;
            case Act::ConnectFirstAgain:
                Object::Connect(m_p[0], "2sigPing(uint)", m_p[iFirst], "1slotNone()");
                break;
            }
        };
        if (sc.bNested)
        {
            // Nesting needs the action of r0 for itself and would overwrite that of the actor, so
            // r0 cannot be both.
            ASSERT_NE(sc.iActor, 0);
            // Emits only at depth 0; without that test r0 would answer its own nested ping with
            // another one, without end. A scenario may destroy r0 while this action is still
            // running, so nothing may be touched once sigPing returns.
            m_p[1]->m_action = [this](Probe&, uint32_t uDepth) {
                if (uDepth == 0)
                    m_p[0]->sigPing(1);
            };
        }
        m_p[0]->sigPing(0);
    }

    // Every connection the sender still has leads to a live receiver that lists it once.
    void ExpectConsistent()
    {
        Probe* pSender = m_p[0];
        for (int i = 1; i < 4; ++i)
        {
            if (!m_p[i])
                continue;
            const auto& senders = m_p[i]->GetSenders();
            // The two counts are compared with each other and not with 1, since after
            // ConnectFirstAgain r0 has two connections and lists the sender twice.
            uint32_t uListed = uint32_t(std::count(senders.begin(), senders.end(), pSender));
            uint32_t uConnected = 0;
            if (pSender)
                if (ConnectionList* pList = pSender->FindConnections("2sigPing(uint)"))
                    for (uint32_t k = 0; k < pList->GetCount(); ++k)
                        uConnected += pList->GetAt(k)->pReceiver == m_p[i];
            EXPECT_EQ(uListed, uConnected) << m_p[i]->GetName().GetCString();
        }
        if (ConnectionList* pList = pSender ? pSender->FindConnections("2sigPing(uint)") : nullptr)
        {
            // A list that can still be found must have left the emitting state, must not be empty
            // and must hold no entry without a receiver. Entries cut during the emission have to
            // be gone by now.
            EXPECT_FALSE(pList->IsEmitting());
            EXPECT_GT(pList->GetCount(), 0u);
            for (uint32_t k = 0; k < pList->GetCount(); ++k)
                EXPECT_NE(pList->GetAt(k)->pReceiver, nullptr);
        }
    }

    std::vector<std::string> m_log;
    Probe* m_p[4] = {};
};

TEST_P(ChangeDuringEmission, CallsOnlyLiveConnectionsAndLeavesConsistentLists)
{
    const Scenario& sc = GetParam();
    Run(sc);
    EXPECT_EQ(Joined(m_log), sc.szLog);
    ExpectConsistent();

    // Whatever is left still emits and tears down cleanly.
    for (int i = 1; i < 4; ++i)
        if (m_p[i])
            m_p[i]->m_action = nullptr;
    if (m_p[0])
        m_p[0]->sigPing(7);
}

// In NestedReceiverDestroysItself r0 gets ping 0 and emits ping 1, which reaches r0 and r1. There
// r1 destroys itself, r2 still gets ping 1, and the outer emission goes on past the missing r1 to
// give r2 its ping 0. Where the sender is destroyed at depth 1, both emissions stop and the log
// ends with "~s".
INSTANTIATE_TEST_SUITE_P(
    Object, ChangeDuringEmission,
    ::testing::Values(
        Scenario{"ReceiverDestroysItself", false, 1, 0, Act::DestroySelf, "r0:ping0 r1:ping0 ~r1 r2:ping0"},
        Scenario{"ReceiverDestroysSender", false, 1, 0, Act::DestroySender, "r0:ping0 r1:ping0 ~s"},
        Scenario{"FirstReceiverDestroysSender", false, 0, 0, Act::DestroySender, "r0:ping0 ~s"},
        Scenario{"ReceiverDestroysLaterReceiver", false, 1, 0, Act::DestroyLast, "r0:ping0 r1:ping0 ~r2"},
        Scenario{"ReceiverDestroysEarlierReceiver", false, 1, 0, Act::DestroyFirst, "r0:ping0 r1:ping0 ~r0 r2:ping0"},
        Scenario{"ReceiverDisconnectsLaterReceiver", false, 1, 0, Act::DisconnectLast, "r0:ping0 r1:ping0"},
        Scenario{"ReceiverDisconnectsEarlierReceiver", false, 1, 0, Act::DisconnectFirst, "r0:ping0 r1:ping0 r2:ping0"},
        Scenario{"ReceiverDisconnectsEverything", false, 1, 0, Act::DisconnectAll, "r0:ping0 r1:ping0"},
        Scenario{"LastReceiverDisconnectsEverything", false, 2, 0, Act::DisconnectAll, "r0:ping0 r1:ping0 r2:ping0"},
        Scenario{"ReceiverConnectsAgain", false, 1, 0, Act::ConnectFirstAgain, "r0:ping0 r1:ping0 r2:ping0 r0:none"},
        Scenario{"NestedReceiverDestroysItself", true, 1, 1, Act::DestroySelf,
                 "r0:ping0 r0:ping1 r1:ping1 ~r1 r2:ping1 r2:ping0"},
        Scenario{"NestedReceiverDestroysSender", true, 1, 1, Act::DestroySender, "r0:ping0 r0:ping1 r1:ping1 ~s"},
        Scenario{"NestedReceiverDestroysLaterReceiver", true, 1, 1, Act::DestroyLast,
                 "r0:ping0 r0:ping1 r1:ping1 ~r2 r1:ping0"},
        Scenario{"NestedReceiverDestroysReEmittingReceiver", true, 1, 1, Act::DestroyFirst,
                 "r0:ping0 r0:ping1 r1:ping1 ~r0 r2:ping1 r1:ping0 r2:ping0"},
        Scenario{"NestedReceiverDisconnectsLaterReceiver", true, 1, 1, Act::DisconnectLast,
                 "r0:ping0 r0:ping1 r1:ping1 r1:ping0"},
        Scenario{"NestedReceiverDisconnectsEverything", true, 1, 1, Act::DisconnectAll, "r0:ping0 r0:ping1 r1:ping1"},
        Scenario{"NestedLastReceiverDisconnectsEarlierOne", true, 2, 1, Act::DisconnectFirst,
                 "r0:ping0 r0:ping1 r1:ping1 r2:ping1 r1:ping0 r2:ping0"},
        // After a nested emission has ended, the outer one still holds the list.
        Scenario{"OuterReceiverDisconnectsEverythingAfterNesting", true, 1, 0, Act::DisconnectAll,
                 "r0:ping0 r0:ping1 r1:ping1 r2:ping1 r1:ping0"},
        Scenario{"OuterReceiverDestroysSenderAfterNesting", true, 1, 0, Act::DestroySender,
                 "r0:ping0 r0:ping1 r1:ping1 r2:ping1 r1:ping0 ~s"},
        Scenario{"OuterReceiverDestroysLaterReceiverAfterNesting", true, 1, 0, Act::DestroyLast,
                 "r0:ping0 r0:ping1 r1:ping1 r2:ping1 r1:ping0 ~r2"}),
    [](const ::testing::TestParamInfo<Scenario>& paramInfo) { return std::string(paramInfo.param.szName); });

TEST(Emission, AThrowingReceiverLeavesTheListUsable)
{
    std::vector<std::string> log;
    Probe sender("sender", log), thrower("thrower", log), other("other", log);
    // Connected ahead of the thrower, so it has already been called when the thrower cuts its
    // connection and the exception leaves the emission early.
    ASSERT_TRUE(Object::Connect(&sender, "2sigPing(uint)", &other, "1slotPing(uint)"));
    ASSERT_TRUE(Object::Connect(&sender, "2sigPing(uint)", &thrower, "1slotPing(uint)"));
    thrower.m_action = [&](Probe&, uint32_t) {
        Object::Disconnect(&sender, nullptr, &other, nullptr);
        throw 1;
    };
    // The exception reaches the emitter, and the emission still has to tidy up on the way out.
    // Otherwise the list would go on counting as emitting, and the entry that was cut would stay
    // beside the thrower's, giving 2 and not 1.
    EXPECT_THROW(sender.sigPing(0), int);
    ConnectionList* pList = sender.FindConnections("2sigPing(uint)");
    ASSERT_NE(pList, nullptr);
    EXPECT_FALSE(pList->IsEmitting());
    EXPECT_EQ(pList->GetCount(), 1u);
    EXPECT_TRUE(other.GetSenders().empty());
}
