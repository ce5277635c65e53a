#include "drum/state/ErrorDetail.h"

#include <gtest/gtest.h>

using DSP::Drum::ErrorDetail;

// What the view splits is what the drum state joined: a subject with line feeds of its own (a
// file's name may hold them) comes back whole, a reason's line feeds come back as blanks, and a
// text that was never joined (a kit's name alone) is a subject without a reason.
TEST(ErrorDetail, TheViewSplitsWhatTheStateJoined)
{
    const struct
    {
        const char* pszSubject;
        const char* pszReason;
        const char* pszJoined;
        const char* pszReasonSplit;
    } cases[] = {
        {"Drums.tamboro", "the disk is full", "Drums.tamboro\nthe disk is full", "the disk is full"},
        {"two\nlines.wav", "No such file or directory", "two\nlines.wav\nNo such file or directory",
         "No such file or directory"},
        {"Kit.tamboro", "channel 2 (a\nb.wav), channel 3 (c.wav)",
         "Kit.tamboro\nchannel 2 (a b.wav), channel 3 (c.wav)", "channel 2 (a b.wav), channel 3 (c.wav)"},
        {"3", "", "3\n", ""},
        {"", "", "\n", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszJoined);
        const String strJoined = ErrorDetail{c.pszSubject, c.pszReason}.Join();
        EXPECT_STREQ(strJoined.GetCString(), c.pszJoined);
        const ErrorDetail split = ErrorDetail::Split(strJoined);
        EXPECT_STREQ(split.strSubject.GetCString(), c.pszSubject);
        EXPECT_STREQ(split.strReason.GetCString(), c.pszReasonSplit);
    }
    const ErrorDetail alone = ErrorDetail::Split("Broken.tamboro");
    EXPECT_STREQ(alone.strSubject.GetCString(), "Broken.tamboro");
    EXPECT_TRUE(alone.strReason.IsEmpty());
}
