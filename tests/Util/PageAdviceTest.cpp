#include "Util/PageAdvice.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <vector>

namespace
{
struct SpanCase
{
    uintptr_t uStart;
    size_t uBytes;
    uintptr_t uBegin;
    uintptr_t uEnd;
};

// A range is cut to the whole pages inside it, never widened.
TEST(PageAdvice, WholePagesWithinRoundTheStartUpAndTheEndDown)
{
    constexpr uintptr_t kPage = 4096;
    const SpanCase cases[] = {
        {0x10000, 3 * kPage, 0x10000, 0x13000}, // aligned both ends
        {0x10001, 3 * kPage, 0x11000, 0x13000}, // start inside the first page
        {0x10000, 3 * kPage - 1, 0x10000, 0x12000},
        {0x10001, kPage, 0x11000, 0x11000}, // no whole page inside: empty
        {0x10800, 100, 0x11000, 0x11000},   // a few bytes inside one page: empty, not reversed
        {0x10000, 0, 0x10000, 0x10000},
    };
    for (const SpanCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.uStart << " + " << c.uBytes);
        const Util::PageSpan span = Util::WholePagesWithin(reinterpret_cast<const void*>(c.uStart), c.uBytes, kPage);
        EXPECT_EQ(span.uBegin, c.uBegin);
        EXPECT_EQ(span.uEnd, c.uEnd);
        EXPECT_EQ(span.GetBytes(), size_t(c.uEnd - c.uBegin));
        EXPECT_EQ(span.IsEmpty(), c.uEnd == c.uBegin);
    }
}

// Judged by the kernel's own record of resident pages (mincore): the whole pages inside the
// range are mapped, the partial pages at its ends and the pages outside it are not.
TEST(PageAdvice, PopulatingMapsTheWholePagesOfTheRangeAndNothingElse)
{
    const size_t uPage = Util::GetPageBytes();
    constexpr size_t kPages = 8;
    void* pMapping = mmap(nullptr, kPages * uPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pMapping, MAP_FAILED);
    auto* pBase = static_cast<uint8_t*>(pMapping);
    // From inside page 1 to inside page 5: pages 2, 3 and 4 are whole.
    if (!Util::PopulatePagesForWriting(pBase + uPage + 1, 4 * uPage + 10))
    {
        munmap(pMapping, kPages * uPage);
        GTEST_SKIP() << "the kernel does not populate on advice";
    }
    std::vector<unsigned char> resident(kPages);
    ASSERT_EQ(mincore(pMapping, kPages * uPage, resident.data()), 0);
    for (size_t i = 0; i < kPages; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((resident[i] & 1) != 0, i >= 2 && i <= 4);
    }
    munmap(pMapping, kPages * uPage);
}
} // namespace
