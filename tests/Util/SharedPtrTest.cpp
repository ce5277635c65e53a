/*
 * Checks that SharedPtr and SharedArray destroy what they hold once, when the last holder lets go,
 * and keep it until then. Tracked and TrackedElement count destructor calls, and the tests compare
 * those counts and GetShareCount after copies, moves, assignments and resets. The last test does
 * the same for CocoaObjectHolder, whose release goes through a replaceable function that here only
 * records pointers.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Util/SharedArray.h"
#include "Util/SharedPtr.h"
#include "UI/Native/CocoaObjectHolder.h"

namespace
{
// Counts how often objects of it were destroyed.
struct Tracked
{
    // The counter belongs to the test and must outlive the object, which writes to it while being
    // destroyed.
    explicit Tracked(int* piDeaths) : m_piDeaths(piDeaths) {}
    ~Tracked() { ++*m_piDeaths; }
    int* m_piDeaths;
};

// new[] constructs its elements without arguments, so the count is static. A test must set it to
// zero before use.
struct TrackedElement
{
    static inline int s_iDeaths = 0;
    ~TrackedElement() { ++s_iDeaths; }
};
} // namespace

TEST(SharedPtr, TheLastHolderDeletesExactlyOnce)
{
    int iDeaths = 0;
    {
        SharedPtr<Tracked> a(new Tracked(&iDeaths));
        {
            SharedPtr<Tracked> b = a;
            SharedPtr<Tracked> c;
            c = b;
            // The move hands over c's share without adding one, so a, b and d make 3.
            SharedPtr<Tracked> d(std::move(c));
            EXPECT_EQ(a.GetShareCount(), 3);
            EXPECT_TRUE(c.IsNull());
        }
        EXPECT_EQ(iDeaths, 0);
        EXPECT_EQ(a.GetShareCount(), 1);
        // Self-assignment by the sole holder must not drop the share to 0 first, which would
        // delete the object still in use.
        a = a;
        EXPECT_EQ(iDeaths, 0);
    }
    EXPECT_EQ(iDeaths, 1);
}

TEST(SharedPtr, ResetOnTheLastHolderDeletesBeforeTakingTheNew)
{
    int iOld = 0, iNew = 0;
    SharedPtr<Tracked> p(new Tracked(&iOld));
    Tracked* pSame = p.Get();
    // Resetting to the pointer already held must keep the object; deleting it would leave p with a
    // dangling pointer.
    p.Reset(pSame);
    EXPECT_EQ(iOld, 0);
    p.Reset(new Tracked(&iNew));
    EXPECT_EQ(iOld, 1);
    EXPECT_EQ(p.GetShareCount(), 1);
    p.Reset();
    EXPECT_EQ(iNew, 1);
    EXPECT_TRUE(p.IsNull());
    p.Reset();
    EXPECT_EQ(iNew, 1);
}

TEST(SharedPtr, ResetOnASharedHolderLeavesTheOldObjectToTheOthers)
{
    int iOld = 0, iNew = 0;
    SharedPtr<Tracked> a(new Tracked(&iOld));
    SharedPtr<Tracked> b = a;
    // Only b moves to the new object; the old one stays with a, so both counts are 1.
    b.Reset(new Tracked(&iNew));
    EXPECT_EQ(iOld, 0);
    EXPECT_EQ(a.GetShareCount(), 1);
    EXPECT_EQ(b.GetShareCount(), 1);
    EXPECT_NE(a.Get(), b.Get());
    a.Reset();
    EXPECT_EQ(iOld, 1);
    b = SharedPtr<Tracked>();
    EXPECT_EQ(iNew, 1);
}

TEST(SharedPtr, CopiesOnManyThreadsFreeOnce)
{
    int iDeaths = 0;
    {
        SharedPtr<Tracked> p(new Tracked(&iDeaths));
        std::vector<std::thread> threads;
        // Each thread owns a copy of p and adds and drops two more shares per pass, 160000 in all.
        // A count that was not atomic could lose updates, and the object would be freed early or
        // not at all.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([p] {
                for (int i = 0; i < 20000; ++i)
                {
                    SharedPtr<Tracked> q = p;
                    SharedPtr<Tracked> r;
                    r = q;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(p.GetShareCount(), 1);
    }
    EXPECT_EQ(iDeaths, 1);
}

TEST(SharedArray, TheLastHolderFreesTheArrayOnce)
{
    TrackedElement::s_iDeaths = 0;
    {
        SharedArray<TrackedElement> a(new TrackedElement[3]);
        SharedArray<TrackedElement> b = a;
        SharedArray<TrackedElement> c;
        c = b;
        EXPECT_EQ(a.GetShareCount(), 3);
        // With a and b gone, c alone must keep the array alive.
        a.Reset();
        b = SharedArray<TrackedElement>();
        EXPECT_EQ(TrackedElement::s_iDeaths, 0);
    }
    // Three deaths for one array: the destructor ran once for each element.
    EXPECT_EQ(TrackedElement::s_iDeaths, 3);

    SharedArray<uint16_t> empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.GetShareCount(), 0);
}

namespace
{
// Global because the releaser is a plain function pointer and carries no context.
std::vector<void*> g_released;
void RecordRelease(void* p)
{
    g_released.push_back(p);
}
} // namespace

// A cursor handle gives its platform object back once, when replaced or when its last
// holder goes.
TEST(SharedPtr, CursorHandlesReleaseTheirPlatformObjectOnce)
{
    g_released.clear();
    UI::Native::SetCocoaObjectReleaser(&RecordRelease);
    int iFirst = 0, iSecond = 0;
    {
        SharedPtr<UI::Native::CocoaObjectHolder> cursor(new UI::Native::CocoaObjectHolder(&iFirst));
        SharedPtr<UI::Native::CocoaObjectHolder> copy = cursor;
        // cursor moves on to the second object, but copy still holds the first, so nothing is
        // released yet.
        cursor.Reset(new UI::Native::CocoaObjectHolder(&iSecond));
        EXPECT_TRUE(g_released.empty());
        copy.Reset();
        EXPECT_EQ(g_released, (std::vector<void*>{&iFirst}));
        // A holder without an object must not reach the releaser: the final list has no entry for
        // it.
        SharedPtr<UI::Native::CocoaObjectHolder> none(new UI::Native::CocoaObjectHolder());
    }
    EXPECT_EQ(g_released, (std::vector<void*>{&iFirst, &iSecond}));
    // The releaser outlasts the test unless it is taken out here.
    UI::Native::SetCocoaObjectReleaser(nullptr);
}
