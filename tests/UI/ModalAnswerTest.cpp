// Alerts and the in-place editor answered through the scripted-answer seam, and their rules
// (buttons, keys, filter, length) on the models their windows share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessUI.h"
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/Utf8Text.h"

using UI::Native::InPlaceEditState;
using UI::Native::ModalAnswer;
using UI::Native::ModalKind;
using UI::Native::ModalScript;

namespace
{
// Copies into standard strings, which GoogleTest can compare with a plain list and print when they
// differ.
std::vector<std::string> Texts(const std::vector<String>& strings)
{
    std::vector<std::string> texts;
    for (const String& str : strings)
        texts.emplace_back(str.GetCString());
    return texts;
}

constexpr uint32_t kReturn = UI::Native::kKeyReturn;
constexpr uint32_t kEnter = UI::Native::kKeyKeypadEnter;
constexpr uint32_t kEscape = UI::Native::kKeyEscape;
} // namespace

// The result alone cannot tell No from Cancel, as both are false; the flag does. Return and keypad
// Enter answer Yes, Escape answers Cancel.
TEST(Alerts, YesNoCancelAnswersByReturnNoAndEscape)
{
    const struct
    {
        ModalAnswer answer;
        bool bResult;
        bool bCancelled;
    } cases[] = {
        {ModalAnswer::Press(kReturn), true, false},   {ModalAnswer::Press(kEnter), true, false},
        {ModalAnswer::Choose("No"), false, false},    {ModalAnswer::Press(kEscape), false, true},
        {ModalAnswer::Choose("Cancel"), false, true}, {ModalAnswer::Choose("Yes"), true, false},
    };
    for (const auto& c : cases)
    {
        ModalScript script{c.answer};
        // Starts as the opposite of the expected value, so a call that leaves the flag alone fails
        // the check.
        bool bCancelled = !c.bCancelled;
        EXPECT_EQ(UI::Native::AskYesNoCancel(&bCancelled, nullptr, "Caption", "Save the kit?"), c.bResult)
            << c.answer.strText.GetCString() << c.answer.uKey;
        EXPECT_EQ(bCancelled, c.bCancelled) << c.answer.strText.GetCString() << c.answer.uKey;
        ASSERT_EQ(script.GetQuestions().size(), 1u);
        EXPECT_EQ(script.GetQuestions()[0].eKind, ModalKind::Alert);
        EXPECT_EQ(std::string(script.GetQuestions()[0].strText.GetCString()), "Save the kit?")
            << "the message alone, never the caption";
        // The buttons come in this order, with Cancel between Yes and No, not in the order of the
        // function's name.
        EXPECT_EQ(Texts(script.GetQuestions()[0].choices), (std::vector<std::string>{"Yes", "Cancel", "No"}));
    }
}

TEST(Alerts, EachKindHasItsButtonsAndAnswers)
{
    // The six answers are used one by one by the six calls below, so adding or moving a call means
    // changing this list and the expected buttons with it.
    ModalScript script{ModalAnswer::Press(kEscape),  ModalAnswer::Press(kReturn), ModalAnswer::Press(kEscape),
                       ModalAnswer::Choose("Retry"), ModalAnswer::Press(kEscape), ModalAnswer::Press(kEscape)};
    EXPECT_TRUE(UI::Native::ShowMessage(nullptr, "c", "Done.")) << "Escape dismisses a message";
    EXPECT_TRUE(UI::Native::AskOkCancel(nullptr, "c", "Go?"));
    EXPECT_FALSE(UI::Native::AskYesNo(nullptr, "c", "Sure?")) << "Escape answers No";
    EXPECT_TRUE(UI::Native::AskRetryCancel(nullptr, "c", "Again?"));
    EXPECT_FALSE(UI::Native::AskRetryCancel(nullptr, "c", "Again?"));
    bool bCancelled = false;
    // Passing null for the flag removes the Cancel button, which is why the last expected row is
    // Yes and No. Escape then answers No.
    EXPECT_FALSE(UI::Native::AskYesNoCancel(nullptr, nullptr, "c", "Plain?")) << "no flag: a Yes/No question";
    (void)bCancelled;

    const std::vector<std::vector<std::string>> expected = {
        {"OK"}, {"OK", "Cancel"}, {"Yes", "No"}, {"Retry", "Cancel"}, {"Retry", "Cancel"}, {"Yes", "No"}};
    // An ASSERT, because the loop below indexes the questions by the length of the expected list.
    ASSERT_EQ(script.GetQuestions().size(), expected.size());
    for (size_t u = 0; u < expected.size(); ++u)
        EXPECT_EQ(Texts(script.GetQuestions()[u].choices), expected[u]) << u;
    EXPECT_EQ(script.GetUnansweredCount(), 0u);
}

// The script made last answers. The inner one has no answers, so its question is cancelled and not
// passed to the outer one, whose Return would have given true. When the inner script goes out of
// scope, the outer one takes over again with its answer still unused.
TEST(Alerts, ScriptsNestAndAUsedUpScriptCancels)
{
    ModalScript outer{ModalAnswer::Press(kReturn)};
    {
        ModalScript inner;
        bool bCancelled = false;
        EXPECT_FALSE(UI::Native::AskYesNoCancel(&bCancelled, nullptr, "c", "q"));
        EXPECT_TRUE(bCancelled);
        EXPECT_EQ(inner.GetUnansweredCount(), 1u);
    }
    EXPECT_TRUE(UI::Native::AskYesNo(nullptr, "c", "q"));
    EXPECT_EQ(outer.GetUnusedAnswerCount(), 0u);
}

// Here the flag keeps its value, unlike with a used-up script, which sets it to true. It is tried
// with both values, since one alone could pass by chance. A caller therefore has to set the flag
// before asking.
TEST(Alerts, WithoutADisplayAnAlertAnswersFalseAndLeavesTheFlag)
{
    if (getenv("DISPLAY") && *getenv("DISPLAY"))
        GTEST_SKIP() << "a display is set; the alert would be shown";
    bool bCancelled = true;
    EXPECT_FALSE(UI::Native::AskYesNoCancel(&bCancelled, nullptr, "c", "q"));
    EXPECT_TRUE(bCancelled);
    bCancelled = false;
    EXPECT_FALSE(UI::Native::AskYesNoCancel(&bCancelled, nullptr, "c", "q"));
    EXPECT_FALSE(bCancelled);
}

TEST(Alerts, LongTextsWrapAtBlanksAndLongWordsBetweenCharacters)
{
    UI::Font font(UI::FontSpec{"DejaVu Sans", 12.0f, 1});
    const int32_t iWidth = 120;
    // The line feed forces a break, so "Try again" must be a line by itself even if it would have
    // fitted behind the previous words.
    const std::vector<String> lines =
        UI::Native::WrapText(&font, "The kit could not be saved because the folder is read-only.\nTry again", iWidth);
    ASSERT_GE(lines.size(), 4u);
    std::string strJoined;
    for (const String& line : lines)
    {
        // Measured with the same font that did the wrapping; another font or size would give other
        // widths.
        EXPECT_LE(font.GetTextWidth(line), iWidth) << line.GetCString();
        strJoined += std::string(line.GetCString()) + "|";
    }
    EXPECT_EQ(std::string(lines.back().GetCString()), "Try again") << strJoined;

    // A word wider than the line is cut, never inside a character.
    const std::vector<String> pieces = UI::Native::WrapText(&font, "ééééééééééééééééééééééééééééé", 60);
    ASSERT_GE(pieces.size(), 2u);
    std::string strAll;
    for (const String& piece : pieces)
    {
        EXPECT_LE(font.GetTextWidth(piece), 60);
        EXPECT_EQ(std::string(piece.GetCString()).size() % 2, 0u) << "whole two-byte characters";
        strAll += piece.GetCString();
    }
    EXPECT_EQ(strAll, "ééééééééééééééééééééééééééééé");
}

// ---- In-place editing

TEST(InPlaceEditing, TheFieldCoversItsScreenRectangle)
{
    // The field is centred on the sum of the two points, (250, 160). Without a width it is 100
    // wide, so it starts at 250 - 50 = 200 and ends at 299. Its height is 18, from 160 - 9 = 151
    // to 168. A width of 61 starts at 250 - 30 = 220 and ends at 280.
    EXPECT_EQ(UI::Native::InPlaceEditorRect(Point(50, 60), Point(200, 100), std::nullopt), Rect(200, 299, 151, 168));
    EXPECT_EQ(UI::Native::InPlaceEditorRect(Point(50, 60), Point(200, 100), 61), Rect(220, 280, 151, 168));
}

// Provides Frame() to the tests that need a real frame. It has its own name because GoogleTest
// does not let TEST and TEST_F share a suite, and InPlaceEditing is used with TEST.
class InPlaceEditingScripted : public HeadlessUI::HeadlessTest
{
};

TEST_F(InPlaceEditingScripted, TypingAndReturnAcceptsEscapeKeepsTheText)
{
    UI::Frame* pFrame = Frame();
    // The text goes in as the start value and comes out as the result, and it is carried through
    // the blocks: 3.0, 12.5, still 12.5 after Escape, then 7 and 42.
    String strText("3.0");
    {
        ModalScript script{ModalAnswer::Type("12.5")};
        EXPECT_TRUE(UI::Native::EditValueInPlace(pFrame, Point(20, 20), strText, std::nullopt, {}));
        EXPECT_EQ(std::string(strText.GetCString()), "12.5");
        ASSERT_EQ(script.GetQuestions().size(), 1u);
        EXPECT_EQ(script.GetQuestions()[0].eKind, ModalKind::ValueEdit);
        // The question holds the text as it was when the editor opened, not what was typed.
        EXPECT_EQ(std::string(script.GetQuestions()[0].strText.GetCString()), "3.0");
    }
    {
        // The second argument is the key that ends the typing. The 99 is typed but thrown away, so
        // the caller's string stays as it was.
        ModalScript script{ModalAnswer::Type("99", kEscape)};
        EXPECT_FALSE(UI::Native::EditValueInPlace(pFrame, Point(20, 20), strText, std::nullopt, {}));
        EXPECT_EQ(std::string(strText.GetCString()), "12.5");
    }
    {
        ModalScript script{ModalAnswer::Type("7", kEnter)};
        EXPECT_TRUE(UI::Native::EditValueInPlace(pFrame, Point(20, 20), strText, std::nullopt, {}));
        EXPECT_EQ(std::string(strText.GetCString()), "7");
    }
    {
        // A click outside accepts what was typed, just as Return does; Escape is the way to
        // discard it.
        ModalScript script{ModalAnswer::ClickOutside("42")};
        EXPECT_TRUE(UI::Native::EditValueInPlace(pFrame, Point(20, 20), strText, std::nullopt, {}));
        EXPECT_EQ(std::string(strText.GetCString()), "42");
    }
}

TEST_F(InPlaceEditingScripted, KeyCaptureWaitsPastModifierKeysAndReportsTheKey)
{
    UI::Frame* pFrame = Frame();
    bool bControl = false, bShift = false, bOption = false, bCommand = false;
    uint32_t uKey = 0;
    // The first press is Shift alone, key 16 with bit 0x10, and does not end the capture. The
    // second, key 83 with bit 0x20, does, and only its modifiers are reported: Command set, Shift
    // not.
    ModalScript script{ModalAnswer::Press(16, 0x10), ModalAnswer::Press(83, 0x20)};
    EXPECT_TRUE(
        UI::Native::CaptureKeyInPlace(pFrame, Point(), bControl, bShift, bOption, bCommand, uKey, std::nullopt));
    EXPECT_TRUE(bCommand);
    EXPECT_FALSE(bControl || bShift || bOption);
    EXPECT_EQ(uKey, 83u);
    EXPECT_EQ(script.GetQuestions().size(), 2u) << "Shift alone kept it waiting";

    // Escape is a key like others here: it is captured as 27 and the result is true. The earlier
    // script is still alive, but the newest one answers.
    ModalScript escape{ModalAnswer::Press(kEscape)};
    EXPECT_TRUE(
        UI::Native::CaptureKeyInPlace(pFrame, Point(), bControl, bShift, bOption, bCommand, uKey, std::nullopt));
    EXPECT_EQ(uKey, 27u);

    // A click outside is the way to give up. It returns false and also clears the outputs: uKey
    // still held 27 from the capture before.
    ModalScript outside{ModalAnswer::ClickOutside()};
    EXPECT_FALSE(
        UI::Native::CaptureKeyInPlace(pFrame, Point(), bControl, bShift, bOption, bCommand, uKey, std::nullopt));
    EXPECT_EQ(uKey, 0u);
    EXPECT_FALSE(bCommand);
}

TEST(InPlaceEditing, RejectedCharactersAreNotTyped)
{
    // The list names characters to refuse, by code: 233 is é. Of "abéb" only the two b remain.
    // With an empty list everything is accepted except the character 0, which is refused either
    // way.
    InPlaceEditState state("", {'a', 233}, false);
    state.Type("abéb");
    EXPECT_EQ(state.GetRawText(), "bb");
    EXPECT_FALSE(state.AcceptsCharacter(0));
    EXPECT_TRUE(state.AcceptsCharacter(0x20AC)) << "beyond 255 nothing is in the list";

    InPlaceEditState open("", {}, false);
    open.Type("a é€");
    EXPECT_EQ(open.GetRawText(), "a é€");
    EXPECT_FALSE(open.AcceptsCharacter(0));
}

TEST(InPlaceEditing, TheFieldEditsLikeAFieldAndStartsAllSelected)
{
    // The states run héllo, héll, hll, hl and hXl. Backspace and Delete each remove a whole
    // character, so é goes as one although it is two bytes.
    InPlaceEditState state("héllo", {}, false);
    EXPECT_TRUE(state.IsAllSelected());
    using Outcome = InPlaceEditState::Outcome;
    // End has to come first, because it drops the selection. With everything still selected, the
    // Backspace below would act on the whole text and not just on the final o.
    EXPECT_EQ(state.OnKey(UI::Native::kKeyEnd, String(), 0, false), Outcome::Continue);
    state.OnKey(UI::Native::kKeyBackspace, String(), 0, false);
    state.OnKey(UI::Native::kKeyHome, String(), 0, false);
    state.OnKey(UI::Native::kKeyRight, String(), 0, false);
    state.OnKey(UI::Native::kKeyRight, String(), 0, false);
    state.OnKey(UI::Native::kKeyBackspace, String(), 0, false); // the é, both bytes
    state.OnKey(UI::Native::kKeyDelete, String(), 0, false);    // the first l
    // The text argument decides what is inserted, not the key code, which is 65 for both X and Y.
    state.OnKey(65, "X", 0, false);
    state.OnKey(65, "Y", 0x08, false); // Control: a command, not text
    EXPECT_EQ(state.GetRawText(), "hXl");
    // The outcome is only reported: the state does not close itself and goes on answering, so
    // three endings can be checked on one object.
    EXPECT_EQ(state.OnKey(kEnter, String(), 0, false), Outcome::Accepted);
    EXPECT_EQ(state.OnKey(kEscape, String(), 0, false), Outcome::Cancelled);
    EXPECT_EQ(state.OnPressOutside(), Outcome::Accepted);
}

TEST(InPlaceEditing, TheTextStaysWithin1023BytesAndIsCutBetweenCharacters)
{
    // 1022 bytes of ASCII, then a two-byte character that would make 1024.
    std::string strLong(1022, '1');
    InPlaceEditState typed("", {}, false);
    typed.Type(strLong.c_str());
    typed.Type("é");
    EXPECT_EQ(typed.GetRawText().size(), 1022u) << "the field takes no character beyond the limit";
    // One byte still fits, as 1022 + 1 = 1023, so refusing the é has not closed the field to
    // shorter characters.
    typed.Type("2");
    EXPECT_EQ(typed.GetRawText().size(), 1023u);

    // A caller's text that is longer comes back cut at a character boundary.
    std::string strGiven(1022, 'x');
    // This makes 1026 bytes. A cut at exactly 1023 would fall inside the first é, so the text goes
    // back to the boundary at 1022.
    strGiven += "éé";
    InPlaceEditState given(strGiven.c_str(), {}, false);
    const std::string strBack(given.GetText().GetCString());
    EXPECT_EQ(strBack.size(), 1022u);
    EXPECT_EQ(strBack, std::string(1022, 'x'));
}

TEST(InPlaceEditing, TextIsSteppedByWholeCharactersAndStrayBytesCountAsOne)
{
    namespace Utf8 = UI::Native::Utf8;
    // One code for each length of UTF-8, from one byte to four. In the joined string they start at
    // 0, 1, 3 and 6, and the end is at 10.
    const uint32_t codes[] = {0x41, 0xE9, 0x20AC, 0x1F941};
    std::string str;
    for (uint32_t uCode : codes)
        str += Utf8::Encode(uCode);
    EXPECT_EQ(str.size(), 1u + 2u + 3u + 4u);
    size_t uPos = 0;
    for (uint32_t uCode : codes)
    {
        size_t uLength = 0;
        // DecodeAt returns the code and sets the length. NextBoundary has to agree with that
        // length, as stepping and decoding would otherwise drift apart.
        EXPECT_EQ(Utf8::DecodeAt(str, uPos, uLength), uCode);
        EXPECT_EQ(Utf8::NextBoundary(str, uPos), uPos + uLength);
        uPos += uLength;
    }
    EXPECT_EQ(Utf8::PreviousBoundary(str, str.size()), 6u);
    // The euro sign takes bytes 3 to 5, so position 5 is inside it and the nearest boundary before
    // is 3.
    EXPECT_EQ(Utf8::BoundaryAtMost(str, 5), 3u) << "the euro sign would be cut";
    // 0xD800 is a surrogate and 0x110000 lies beyond the last Unicode code point. UTF-8 has no
    // form for either, so the result is empty.
    EXPECT_TRUE(Utf8::Encode(0xD800).empty());
    EXPECT_TRUE(Utf8::Encode(0x110000).empty());

    // 0xC3 announces a two-byte character, but an A follows, so it is taken as a single character
    // with its own byte value. The literal is split because A is a hex digit and would otherwise
    // be read as part of the escape.
    const std::string strStray("\xC3"
                               "A\x80");
    size_t uLength = 0;
    EXPECT_EQ(Utf8::DecodeAt(strStray, 0, uLength), 0xC3u);
    EXPECT_EQ(uLength, 1u);
}
