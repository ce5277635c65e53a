/*
 * Checks how a signal of one object is linked to a slot or signal of another by text signatures,
 * and how such links end. A leading 1 names a slot and a leading 2 a signal; the rest is brought
 * to a normal form, looked up and compared by parameters. A link is kept at both ends, in a list
 * per signal at the sender and as a sender entry at the receiver, so the tests look at both after
 * connecting, disconnecting or destroying. The last tests cover ownership, where deleting one
 * object deletes others that may still be connected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestObjects.h"

using namespace ObjectTest;

namespace
{
// A receiver lists a sender once for each connection, not once per sender, so this gives the
// number of connections between the two.
uint32_t SenderCount(const Object& receiver, const Object* pSender)
{
    const auto& senders = receiver.GetSenders();
    return uint32_t(std::count(senders.begin(), senders.end(), pSender));
}

// Goes by whether a list exists, not by what it holds. A false answer therefore also shows that
// lists were freed along with their last connection.
bool HasAnyList(const Object& sender)
{
    for (uint32_t i = 0; i < sender.GetMetaObject()->GetSignalCount(true); ++i)
        if (sender.GetConnections(i))
            return true;
    return false;
}
} // namespace

// ---- Normal form

struct NormalizeCase
{
    const char* szText;
    const char* szExpected;
};

class NormalizeSignature : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(NormalizeSignature, GivesTheNormalForm)
{
    // EXPECT_STREQ tells a null pointer from "", so a refused text has to come back as an empty
    // string and not as null.
    EXPECT_STREQ(Object::NormalizeSignature(GetParam().szText).GetCString(), GetParam().szExpected);
}

// The digit must be the very first character, so " 2sig()" gives an empty result just as "3sig()"
// does. One space after a comma goes, but of two spaces one stays, which leaves a text that
// differs from the form without spaces. The space in "String &" stays too, while those around the
// star in "char * p" go. Tabs count as blanks, a newline does not.
INSTANTIATE_TEST_SUITE_P(Object, NormalizeSignature,
                         ::testing::Values(NormalizeCase{"2sigData(const vector<uint8>&, const vector<uint8>&)",
                                                         "2sigData(const vector<uint8>&,const vector<uint8>&)"},
                                           NormalizeCase{"1slotX( uint , bool )", "1slotX(uint,bool)"},
                                           NormalizeCase{"1slotX(uint,  bool)", "1slotX(uint, bool)"},
                                           NormalizeCase{"1slotX(const String &)", "1slotX(const String &)"},
                                           NormalizeCase{"1 \t slotX(char * p)  \t", "1slotX(char*p)"},
                                           NormalizeCase{"1slotX(unsigned   int)", "1slotX(unsigned int)"},
                                           NormalizeCase{"2sig(\tuint\t)", "2sig(uint)"},
                                           NormalizeCase{"2sig(a\nb)", "2sig(a\nb)"}, NormalizeCase{"2   ", "2"},
                                           NormalizeCase{"1", "1"}, NormalizeCase{"3sig()", ""},
                                           NormalizeCase{" 2sig()", ""}, NormalizeCase{"", ""},
                                           NormalizeCase{nullptr, ""}));

// ---- Argument matching

struct MatchCase
{
    const char* szSignal;
    const char* szMethod;
    bool bMatch;
};

class ArgumentsMatch : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(ArgumentsMatch, AcceptsNoneAllOrALeadingRun)
{
    EXPECT_EQ(Object::ArgumentsMatch(GetParam().szSignal, GetParam().szMethod), GetParam().bMatch);
}

// The texts carry no leading digit here, and the names before the brackets play no part. A method
// may take fewer parameters than the signal offers but not more, and those it takes must be the
// first ones in the same order. Types are compared whole, so "uin" does not pass for "uint"
// although its letters are a leading run. Without brackets there is nothing to compare, and even
// "sigY" with "slotY" is refused.
INSTANTIATE_TEST_SUITE_P(Object, ArgumentsMatch,
                         ::testing::Values(MatchCase{"sigX(uint,bool)", "slotX()", true},
                                           MatchCase{"sigX(uint,bool)", "slotX(uint)", true},
                                           MatchCase{"sigX(uint,bool)", "slotX(uint,bool)", true},
                                           MatchCase{"sigX(uint,bool)", "slotX(bool)", false},
                                           MatchCase{"sigX(uint,bool)", "slotX(int)", false},
                                           MatchCase{"sigX(uint,bool)", "slotX(uint,bool,int)", false},
                                           MatchCase{"sigY(uint)", "slotY(uin)", false},
                                           MatchCase{"sigY()", "slotY(uint)", false},
                                           MatchCase{"sigY()", "slotY()", true}, MatchCase{nullptr, "slotY()", false},
                                           MatchCase{"sigY()", nullptr, false}, MatchCase{"sigY", "slotY", false}));

// ---- Connect

struct ConnectCase
{
    const char* szSignal;
    const char* szMethod;
    bool bConnects;
};

class Connect : public ::testing::TestWithParam<ConnectCase>
{
};

TEST_P(Connect, ConnectsOnlyWhatTheTablesAndParametersAllow)
{
    // Declared before the probes because their destructors write to it; locals are destroyed in
    // reverse order, so the log outlives them.
    std::vector<std::string> log;
    Button button("button");
    Probe probe("probe", log);
    // The refused cases are asked as a probe: outside one they end the test build (below).
    Object::ConnectProbe asking;
    EXPECT_EQ(Object::Connect(&button, GetParam().szSignal, &probe, GetParam().szMethod), GetParam().bConnects);
    // A refused connection must leave both ends untouched: no list at the sender and no entry at
    // the receiver. Half a connection would leave one end pointing at an object that knows nothing
    // of it.
    EXPECT_EQ(HasAnyList(button), GetParam().bConnects);
    EXPECT_EQ(SenderCount(probe, &button), GetParam().bConnects ? 1u : 0u);
}

// The second text may name a signal, which is then emitted in turn: sigValue(uint,bool) can pass
// its uint on to sigPing(uint), but sigClicked() has none to give. The first text must name a
// signal, so "1sigClicked()" is refused. Spacing need not match the tables as long as the normal
// form does; the two spaces in "2sigValue(uint,  bool)" leave one behind, and that text finds no
// signal.
INSTANTIATE_TEST_SUITE_P(Object, Connect,
                         ::testing::Values(ConnectCase{"2sigValue(uint,bool)", "1slotValue(uint,bool)", true},
                                           ConnectCase{"2 sigValue( uint , bool ) ", "1slotValue(uint)", true},
                                           ConnectCase{"2sigValue(uint,bool)", "1slotNone()", true},
                                           ConnectCase{"2sigClicked()", "2sigPing(uint)", false},
                                           ConnectCase{"2sigValue(uint,bool)", "2sigPing(uint)", true},
                                           ConnectCase{"2sigToolTipShowing(ObjectTest::Window*)", "1slotNone()", true},
                                           ConnectCase{"2sigValue(uint,  bool)", "1slotNone()", false},
                                           ConnectCase{"2sigClicked()", "1slotText(const String &)", false},
                                           ConnectCase{"2sigClicked()", "1slotText(const String&)", false},
                                           ConnectCase{"1sigClicked()", "1slotNone()", false},
                                           ConnectCase{"3sigClicked()", "1slotNone()", false},
                                           ConnectCase{" 2sigClicked()", "1slotNone()", false},
                                           ConnectCase{"2sigClicked()", "slotNone()", false},
                                           ConnectCase{"2sigClicked()", "3slotNone()", false},
                                           ConnectCase{"2sigClicked()", "1slotMissing()", false},
                                           ConnectCase{"2sigMissing()", "1slotNone()", false},
                                           ConnectCase{"2sigClicked()", "1slotPing(uint)", false}));

TEST(Object, AConnectionThatNamesNoMethodIsReportedWithItsTextsAndEndsTheTestBuild)
{
    std::vector<std::string> log;
    Button button("button");
    Probe probe("probe", log);
    const struct
    {
        const char* szSignal;
        const char* szMethod;
        const char* szReason;
    } cases[] = {
        {"2sigClicked()", "1slotMissing()", "no such slot"},
        {"2sigMissing()", "1slotNone()", "no such signal"},
        {"2sigClicked()", "1slotPing(uint)", "does not offer the method's parameters"},
        {"2sigClicked()", "slotNone()", "does not begin with 1 or 2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szMethod);
        if (Object::FailedConnectionsAreFatal())
        {
            // In this style the child process runs the test program again from its start instead
            // of going on from a fork, which is more reliable when other threads exist.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            // The call runs in a child process, so the button here gains no connection and the
            // counter here does not move. The reason is matched as a regular expression against
            // what the child writes to stderr, so a reason with special characters would need
            // escaping.
            EXPECT_DEATH(Object::Connect(&button, c.szSignal, &probe, c.szMethod), c.szReason);
        }
        else
        {
            // The counter belongs to the class and the cases before this one have raised it, so
            // only the difference says anything.
            const uint64_t uBefore = Object::GetFailedConnectionCount();
            testing::internal::CaptureStderr();
            EXPECT_FALSE(Object::Connect(&button, c.szSignal, &probe, c.szMethod));
            const std::string strError = testing::internal::GetCapturedStderr();
            EXPECT_NE(strError.find(c.szReason), std::string::npos) << strError;
            EXPECT_NE(strError.find(c.szMethod), std::string::npos) << strError;
            EXPECT_EQ(Object::GetFailedConnectionCount(), uBefore + 1);
        }
    }
    // Asked as a probe, the same connections only answer false.
    const uint64_t uBefore = Object::GetFailedConnectionCount();
    {
        // The probe works by being alive, not by being passed to the call, so it must be declared
        // before the connections are tried and end with this block.
        Object::ConnectProbe asking;
        for (const auto& c : cases)
            EXPECT_FALSE(Object::Connect(&button, c.szSignal, &probe, c.szMethod));
    }
    EXPECT_EQ(Object::GetFailedConnectionCount(), uBefore);
    EXPECT_FALSE(HasAnyList(button));
}

// No ConnectProbe is alive here. A null argument is answered with a plain false and does not end
// the program, unlike a text that names no method. Each call has one null among valid arguments,
// so the refusal can only come from that one.
TEST(Object, ConnectRefusesNullArguments)
{
    std::vector<std::string> log;
    Button button("button");
    Probe probe("probe", log);
    EXPECT_FALSE(Object::Connect(nullptr, "2sigClicked()", &probe, "1slotNone()"));
    EXPECT_FALSE(Object::Connect(&button, nullptr, &probe, "1slotNone()"));
    EXPECT_FALSE(Object::Connect(&button, "2sigClicked()", nullptr, "1slotNone()"));
    EXPECT_FALSE(Object::Connect(&button, "2sigClicked()", &probe, nullptr));
    EXPECT_FALSE(HasAnyList(button));
}

TEST(Object, AnObjectThatNeverConnectedHasNoLists)
{
    Button button("button");
    EXPECT_FALSE(HasAnyList(button));
    // An index with no signal behind it is answered with null, so a caller may ask without
    // checking the range first.
    EXPECT_EQ(button.GetConnections(1000), nullptr);
    EXPECT_EQ(button.FindConnections("2sigClicked()"), nullptr);
}

TEST(Object, ConnectingAPairTwiceCallsTwiceAndOneDisconnectRemovesBoth)
{
    std::vector<std::string> log;
    Button button("button");
    Probe probe("probe", log);
    ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", &probe, "1slotNone()"));
    ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", &probe, "1slotNone()"));
    EXPECT_EQ(SenderCount(probe, &button), 2u);
    button.sigClicked();
    EXPECT_EQ(log, (std::vector<std::string>{"probe:none", "probe:none"}));

    // Takes out every connection that matches, not just the first one found. With both gone the
    // list goes too, and FindConnections answers null as it did before the first Connect.
    Object::Disconnect(&button, "2sigClicked()", &probe, "1slotNone()");
    EXPECT_EQ(SenderCount(probe, &button), 0u);
    EXPECT_EQ(button.FindConnections("2sigClicked()"), nullptr);
}

TEST(Object, DisconnectRemovesOnlyWhatItNames)
{
    std::vector<std::string> log;
    Button button("button");
    Probe a("a", log), b("b", log);
    // The order made here is the order in the expected logs: a before b for both signals, and
    // slotValue before slotNone under sigValue. With nothing removed, sigClicked() logs "a:none
    // b:none" and sigValue(1,false) then logs "a:value1 a:none b:value1 b:none". A failed
    // ASSERT_TRUE leaves only this lambda, not the test.
    const auto connectAll = [&] {
        for (Probe* p : {&a, &b})
        {
            ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", p, "1slotNone()"));
            ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", p, "1slotValue(uint)"));
            ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", p, "1slotNone()"));
        }
    };
    struct Case
    {
        const char* szSignal;
        bool bReceiverA;
        const char* szMethod;
        const char* szExpected; // the log of sigClicked() then sigValue(1,false)
    };
    // A null signal, receiver or method stands for any. Naming a's slotNone() under sigValue drops
    // one entry, the "a:none" after "a:value1"; with a null signal the "a:none" of sigClicked goes
    // as well. A method without a receiver matches nothing, because a slot name means something
    // only for a given object. The texts are normalized as in Connect, so extra single spaces do
    // no harm.
    const Case cases[] = {
        {nullptr, false, nullptr, ""},
        {nullptr, true, nullptr, "b:none b:value1 b:none "},
        {"2sigClicked()", false, nullptr, "a:value1 a:none b:value1 b:none "},
        {"2sigValue(uint,bool)", true, nullptr, "a:none b:none b:value1 b:none "},
        {"2sigValue( uint, bool )", true, "1slotNone( )", "a:none b:none a:value1 b:value1 b:none "},
        {nullptr, true, "1slotNone()", "b:none a:value1 b:value1 b:none "},
        // These name nothing and change nothing.
        {nullptr, false, "1slotNone()", "a:none b:none a:value1 a:none b:value1 b:none "},
        {"2sigMissing()", false, nullptr, "a:none b:none a:value1 a:none b:value1 b:none "},
        {"1sigClicked()", false, nullptr, "a:none b:none a:value1 a:none b:value1 b:none "},
        {nullptr, true, "1slotMissing()", "a:none b:none a:value1 a:none b:value1 b:none "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.szSignal ? c.szSignal : "(all)") + " " + (c.szMethod ? c.szMethod : "(all)"));
        // Clears what the case before left, since connecting a pair again adds a second connection
        // and would double its calls in the log.
        Object::Disconnect(&button, nullptr, nullptr, nullptr);
        connectAll();
        Object::Disconnect(&button, c.szSignal, c.bReceiverA ? &a : nullptr, c.szMethod);
        log.clear();
        button.sigClicked();
        button.sigValue(1, false);
        std::string strLog;
        for (const std::string& s : log)
            strLog += s + " ";
        EXPECT_EQ(strLog, c.szExpected);
    }

    // Disconnecting every receiver frees every list and leaves no receiver listing the sender.
    Object::Disconnect(&button, nullptr, nullptr, nullptr);
    EXPECT_FALSE(HasAnyList(button));
    EXPECT_EQ(SenderCount(a, &button) + SenderCount(b, &button), 0u);
}

TEST(Object, DestroyingEitherEndRemovesTheConnections)
{
    std::vector<std::string> log;
    Button button("button");
    {
        // The receiver goes first here and is in the lists of two signals. Its destructor has to
        // take it out of both, or the emission after the block would call a destroyed object.
        Probe probe("probe", log);
        ASSERT_TRUE(Object::Connect(&button, "2sigClicked()", &probe, "1slotNone()"));
        ASSERT_TRUE(Object::Connect(&button, "2sigToggled()", &probe, "1slotNone()"));
    }
    EXPECT_FALSE(HasAnyList(button));
    button.sigClicked();

    Probe probe("probe", log);
    {
        // Now the sender goes first, with two receivers of different classes. Both must drop it
        // from their sender lists, or they would keep a pointer to a destroyed object and use it
        // when they end themselves.
        Button sender("sender");
        ASSERT_TRUE(Object::Connect(&sender, "2sigClicked()", &probe, "1slotNone()"));
        ASSERT_TRUE(Object::Connect(&sender, "2sigClicked()", &button, "1slotUpdate()"));
        EXPECT_EQ(SenderCount(probe, &sender), 1u);
    }
    EXPECT_TRUE(probe.GetSenders().empty());
    EXPECT_TRUE(button.GetSenders().empty());
}

TEST(Object, FindConnectionsTakesPrefixedOrPlainText)
{
    std::vector<std::string> log;
    Button button("button");
    Probe probe("probe", log);
    ASSERT_TRUE(Object::Connect(&button, "2sigValue(uint,bool)", &probe, "1slotNone()"));
    // The list reached by index must be the very one found by text below. This holds only while
    // sigValue has index 5 among the button's signals, so a signal added ahead of it means
    // changing the number.
    ConnectionList* pList = button.GetConnections(5);
    ASSERT_NE(pList, nullptr);
    // Text with a leading digit is normalized before the lookup, so the space does no harm. Plain
    // text is compared as written, so the same space makes the lookup two lines below fail.
    EXPECT_EQ(button.FindConnections("2sigValue(uint, bool)"), pList);
    EXPECT_EQ(button.FindConnections("sigValue(uint,bool)"), pList);
    EXPECT_EQ(button.FindConnections("sigValue(uint, bool)"), nullptr);
    EXPECT_EQ(button.FindConnections("2sigClicked()"), nullptr);
    EXPECT_EQ(button.FindConnections(""), nullptr);
    EXPECT_EQ(button.FindConnections(nullptr), nullptr);

    ASSERT_EQ(pList->GetCount(), 1u);
    const SignalConnection* pConnection = pList->GetFirstLive();
    ASSERT_NE(pConnection, nullptr);
    EXPECT_EQ(pConnection->pReceiver, &probe);
    // The stored signature is without its digit, which is kept apart in cKind. The slot itself is
    // held as a number, the same one that a lookup in the receiver's class table gives.
    EXPECT_STREQ(pConnection->szSignature, "slotNone()");
    EXPECT_EQ(pConnection->cKind, '1');
    EXPECT_EQ(pConnection->uMethod, Probe::StaticMetaObject()->FindSlot("slotNone()", false).uValue);
}

// ---- Ownership

TEST(Object, AnOwnerDeletesWhatItOwnsBeforeDisconnecting)
{
    std::vector<std::string> log;
    Probe* pReceiver = new Probe("receiver", log);
    {
        Probe owner("owner", log);
        Probe* pOwned = new Probe("owned", log);
        owner.TakeOwnership(pOwned);
        // Taking the same object again must not enter it a second time, or the owner would delete
        // it twice.
        owner.TakeOwnership(pOwned);
        // Has to be ignored: an object that owned itself would be deleted from within its own
        // destructor.
        owner.TakeOwnership(&owner);
        EXPECT_EQ(pOwned->GetOwner(), &owner);
        // The connections run from owner to owned, from owned to an outside receiver and from
        // owned back to the owner. Deleting the owned object thus has to undo links to an owner
        // that is itself halfway through its destruction.
        ASSERT_TRUE(Object::Connect(&owner, "2sigPing(uint)", pOwned, "1slotPing(uint)"));
        ASSERT_TRUE(Object::Connect(pOwned, "2sigPing(uint)", pReceiver, "1slotPing(uint)"));
        ASSERT_TRUE(Object::Connect(pOwned, "2sigPing(uint)", &owner, "1slotNone()"));
    }
    // The owner's own destructor logs first and the owned object is deleted after that. A second
    // "~owned" would show a double delete.
    EXPECT_EQ(log, (std::vector<std::string>{"~owner", "~owned"}));
    EXPECT_TRUE(pReceiver->GetSenders().empty());
    delete pReceiver;
}

TEST(Object, OwnershipMovesAndAnOwnedObjectMayGoFirst)
{
    std::vector<std::string> log;
    Probe first("first", log);
    {
        Probe second("second", log);
        Probe* pOwned = new Probe("owned", log);
        first.TakeOwnership(pOwned);
        // The move has to take the object away from first. If first kept it, the object would be
        // deleted with second and once more when first ends.
        second.TakeOwnership(pOwned);
        EXPECT_EQ(pOwned->GetOwner(), &second);
        // An owner may not be owned by what it owns.
        pOwned->TakeOwnership(&second);
        // A ring of owners would have each one delete the other without end, so the request is
        // dropped and second stays without an owner.
        EXPECT_EQ(second.GetOwner(), nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~second", "~owned"}));

    log.clear();
    Probe* pEarly = new Probe("early", log);
    first.TakeOwnership(pEarly);
    // An owned object that is deleted directly has to leave its owner's keeping, because first
    // lives to the end of the test and would otherwise delete it again.
    delete pEarly;
    EXPECT_EQ(log, (std::vector<std::string>{"~early"}));
}
