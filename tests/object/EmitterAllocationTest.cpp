#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "TestObjects.h"

// Counts allocations of the calling thread while a guard is active.
namespace
{
thread_local bool t_bCounting = false;
thread_local uint32_t t_uAllocations = 0;

class CountAllocations
{
public:
    CountAllocations()
    {
        t_uAllocations = 0;
        t_bCounting = true;
    }
    ~CountAllocations() { t_bCounting = false; }
    uint32_t Count() const { return t_uAllocations; }
};
} // namespace

void* operator new(std::size_t uSize)
{
    if (t_bCounting)
        ++t_uAllocations;
    if (void* p = std::malloc(uSize ? uSize : 1))
        return p;
    throw std::bad_alloc();
}

// The replaced operators pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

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
    CountAllocations count;
    button.sigValue(1, true);        // never connected
    sender.sigText(strText);         // connected elsewhere, not this signal
    EXPECT_EQ(count.Count(), 0u);
}
