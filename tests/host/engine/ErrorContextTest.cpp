/*
 * Checks the text an error context builds from its name, its current steps and its first failure,
 * joined by colons. Steps are pushed and popped like a stack until an error is set, after which
 * the text no longer changes.
 */
#include "host/engine/ErrorContext.h"

#include <gtest/gtest.h>

#include <string>

using Travik::ErrorContext;

TEST(ErrorContext, KeepsOnlyTheFirstErrorAndFreezesTheBreadcrumb)
{
    ErrorContext context("");
    context.PushStep("CP");
    context.PushStep("Decode");
    // Code 0 is a real code: HasCode answers true and the text ends in 0x0.
    context.SetError("Decode error", 0);
    context.SetError("Later error", 7);
    // Neither this pop nor the push after it may alter the text, which must still name the step
    // where the error arose.
    context.PopStep("Decode");
    context.PushStep("Other");

    EXPECT_TRUE(context.IsFailed());
    EXPECT_TRUE(context.HasCode());
    EXPECT_EQ(context.GetCode(), 0);
    EXPECT_EQ(std::string(context.GetText().GetCString()), "CP:Decode:Decode error:0x0");
}

TEST(ErrorContext, PopsOnlyTheMatchingLastStep)
{
    ErrorContext context("Load");
    context.PushStep("A");
    context.PushStep("B");
    // A is not the last step, so the pop is ignored and both steps stay.
    context.PopStep("A");
    EXPECT_EQ(std::string(context.GetText().GetCString()), "Load:A:B");
    context.PopStep("B");
    context.PopStep("A");
    // No step is left here, and the extra pop does nothing.
    context.PopStep("A");
    EXPECT_FALSE(context.IsFailed());
    EXPECT_FALSE(context.HasCode());
    EXPECT_EQ(std::string(context.GetText().GetCString()), "Load");
}

struct ErrorTextCase
{
    const char* pszName;
    const char* pszStep;    // null: no step
    const char* pszMessage; // null: no failure
    int iCode;
    const char* pszExpected;
};

class ErrorContextText : public ::testing::TestWithParam<ErrorTextCase>
{
};

TEST_P(ErrorContextText, JoinsNameStepsAndFailure)
{
    const ErrorTextCase& c = GetParam();
    ErrorContext context(c.pszName);
    if (c.pszStep)
        context.PushStep(c.pszStep);
    if (c.pszMessage)
        context.SetError(c.pszMessage, c.iCode);
    EXPECT_EQ(std::string(context.GetText().GetCString()), c.pszExpected);
}

// Empty parts add no colon, so an empty name with the step CP gives just CP. Codes print as
// unsigned 32-bit hexadecimal, which turns -1 into 0xFFFFFFFF. The message with %1 must come out
// unchanged and not be used as a format.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorContextText,
                         ::testing::Values(ErrorTextCase{"Load", nullptr, "Invalid file", 3, "Load:Invalid file:0x3"},
                                           ErrorTextCase{"", nullptr, "MaxClip", 4, "MaxClip:0x4"},
                                           ErrorTextCase{"", "CP", nullptr, 0, "CP"},
                                           ErrorTextCase{"", nullptr, nullptr, 0, ""},
                                           ErrorTextCase{"", "CP", "Code", -1, "CP:Code:0xFFFFFFFF"},
                                           ErrorTextCase{"", nullptr, "100%1 odd", 255, "100%1 odd:0xFF"}));
