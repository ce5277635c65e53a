#include <gtest/gtest.h>

#include "TestObjects.h"
#include "support/AllocationCounter.h"

TEST(Emission, AnEmitterWithoutConnectionsAllocatesNothing)
{
    std::vector<std::string> log;
    ObjectTest::Probe sender("sender", log), other("other", log);
    ObjectTest::Button button("button");
    // The meta objects exist before counting starts.
    ObjectTest::Probe::StaticMetaObject();
    ObjectTest::Button::StaticMetaObject();
    ASSERT_TRUE(Object::Connect(&sender, "2sigPing(uint)", &other, "1slotNone()"));

    const String strText("text");
    TestSupport::AllocationCounter count;
    button.sigValue(1, true); // never connected
    sender.sigText(strText);  // connected elsewhere, not this signal
    EXPECT_EQ(count.Count(), 0u);
}
