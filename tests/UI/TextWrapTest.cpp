// Word wrap of multi-line text blocks and tooltips: the wrap on a fixed 6 px per character
// measure (so the expected lines can be read off), then the block and the tooltip windows
// in the context's real font.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/MultiText.h"
#include "UI/Text.h"
#include "UI/TextWrap.h"
#include "UI/ToolTip.h"

namespace
{
using HeadlessUI::HeadlessTest;

int32_t SixPerCharacter(const String& str)
{
    return 6 * int32_t(str.GetLength());
}

struct Line
{
    std::string text;
    int32_t iOffset;
};

struct WrapCase
{
    const char* pszName;
    const char* pszText;
    int32_t iWidth;
    std::vector<Line> expected;
};

class ParagraphWrap : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(ParagraphWrap, LinesFitTheWidthAndBreakAtBlanksFeedsAndTabs)
{
    const WrapCase& c = GetParam();
    const std::vector<UI::WrappedLine> lines = UI::WrapParagraphs(c.pszText, c.iWidth, SixPerCharacter);
    std::vector<std::string> texts, expectedTexts;
    std::vector<int32_t> offsets, expectedOffsets;
    for (const UI::WrappedLine& line : lines)
    {
        texts.emplace_back(line.strText.GetCString());
        offsets.push_back(line.iOffset);
    }
    for (const Line& line : c.expected)
    {
        expectedTexts.push_back(line.text);
        expectedOffsets.push_back(line.iOffset);
    }
    EXPECT_EQ(texts, expectedTexts);
    EXPECT_EQ(offsets, expectedOffsets);
}

INSTANTIATE_TEST_SUITE_P(
    UI, ParagraphWrap,
    ::testing::Values(
        WrapCase{"EmptyIsOneEmptyLine", "", 60, {{"", 0}}},
        WrapCase{"FitsOnOneLine", "kick snare", 60, {{"kick snare", 0}}},
        WrapCase{"OneBlankIsDropped", "kick snare", 36, {{"kick", 0}, {"snare", 0}}},
        // "kick" + first blank fits in 30 px: the break falls on the second blank.
        WrapCase{"TwoBlanksBreakOnTheSecond", "kick  snare", 30, {{"kick ", 0}, {"snare", 0}}},
        // 24 px: "kick" alone; the break falls on the first blank, the second begins line 1.
        WrapCase{"TwoBlanksBreakOnTheFirst", "kick  snare", 24, {{"kick", 0}, {" sna", 0}, {"re", 0}}},
        WrapCase{"ALongWordIsCut", "tambourine", 30, {{"tambo", 0}, {"urine", 0}}},
        WrapCase{"AFeedAlwaysBreaks", "hat\ntom", 600, {{"hat", 0}, {"tom", 0}}},
        WrapCase{"AFinalFeedGivesAnEmptyLine", "hat\n", 600, {{"hat", 0}, {"", 0}}},
        WrapCase{"TheTabHangsTheWrappedLines", "1.\tone two three", 42, {{"1.one", 0}, {"two", 12}, {"three", 12}}},
        WrapCase{"AFeedEndsTheHangingIndent",
                 "1.\tone two\nthree four",
                 42,
                 {{"1.one", 0}, {"two", 12}, {"three", 0}, {"four", 0}}},
        // Mended: a block narrower than one character still takes one a line.
        WrapCase{"NarrowerThanACharacter", "abc", 4, {{"a", 0}, {"b", 0}, {"c", 0}}},
        WrapCase{"ZeroWidth", "ab", 0, {{"a", 0}, {"b", 0}}},
        // Mended: a hanging indent that leaves no room for a character is dropped, the words still wrap.
        WrapCase{"TooWideAHangingIndentIsDropped", "12345678\tab cd", 48, {{"12345678", 0}, {"ab cd", 0}}},
        // The no-break blank is a break character and is dropped like a blank.
        WrapCase{"ANoBreakBlankBreaks",
                 "aaaa\xC2\xA0"
                 "bbbb",
                 40,
                 {{"aaaa", 0}, {"bbbb", 0}}},
        WrapCase{"TheLastFittingNoBreakBlankBreaks",
                 "ab\xC2\xA0"
                 "cd\xC2\xA0"
                 "efgh",
                 54,
                 {{"ab\xC2\xA0"
                   "cd",
                   0},
                  {"efgh", 0}}},
        // A two-byte character is never split by a cut.
        WrapCase{"ACutKeepsUtf8Whole", "a\xC3\xA9\xC3\xA9", 12, {{"a", 0}, {"\xC3\xA9", 0}, {"\xC3\xA9", 0}}}),
    [](const auto& testCase) { return std::string(testCase.param.pszName); });

struct BreakCase
{
    const char* pszName;
    const char* pszText;
    int32_t iMaxWidth;
    std::vector<uint32_t> expected;
};

class ToolTipBreaks : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(ToolTipBreaks, BreaksFallAfterTheLastBlankOrHyphenThatFits)
{
    const BreakCase& c = GetParam();
    EXPECT_EQ(UI::FindToolTipBreaks(c.pszText, c.iMaxWidth, SixPerCharacter), c.expected);
}

INSTANTIATE_TEST_SUITE_P(UI, ToolTipBreaks,
                         ::testing::Values(BreakCase{"Fits", "open kit", 48, {}},
                                           BreakCase{"AfterTheBlank", "open kit", 30, {5}},
                                           BreakCase{"AfterTheHyphen", "pre-roll", 30, {4}},
                                           // No candidate: one character fewer than would have fitted.
                                           BreakCase{"ALongWord", "tambourine", 36, {5}},
                                           BreakCase{"AfterAFeedTheWideLineWrapsAlone", "ok\nopen kit", 30, {8}},
                                           // Mended: fewer than two characters fit; each line still takes one.
                                           BreakCase{"OneCharacterFits", "abc", 8, {1, 2}},
                                           BreakCase{"NothingFits", "ab", 3, {1}},
                                           BreakCase{"ZeroWidthDoesNotWrap", "open kit", 0, {}}),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

// ---- The windows, in the context's font

class TextBlockTest : public HeadlessTest
{
protected:
    TextBlockTest() { panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300))); }
    int32_t Width(const char* psz) const { return UI::Text::MeasureText(Frame(), psz, UI::FontRef()).width; }
    int32_t LineHeight() const { return UI::Text::MeasureText(Frame(), "Xg", UI::FontRef()).height; }
    HeadlessUI::LogWindow* panel;
};

TEST_F(TextBlockTest, TheBlockStacksOneNamedLineTextPerWrappedLine)
{
    auto* pBlock = new UI::MultiText(Frame(), panel, "About Skin", "Kick drum\nsnare");
    EXPECT_EQ(pBlock->GetSize(), Size(100, 30));
    EXPECT_EQ(pBlock->GetDesignRole(), 1);
    pBlock->SetLineSpacing(3);
    pBlock->SetGeometry(10, 10, Width("Kick") + Width(" d") - 1, 100); // "Kick drum" no longer fits
    ASSERT_EQ(pBlock->GetLineCount(), 3u);
    const char* expected[] = {"Kick", "drum", "snare"};
    for (size_t k = 0; k < 3; ++k)
    {
        UI::Text* pLine = pBlock->GetLine(k);
        EXPECT_EQ(std::string(pLine->GetText().GetCString()), expected[k]);
        EXPECT_EQ(pLine->GetName(), String("Text %1").Arg(uint32_t(k)));
        EXPECT_EQ(pLine->GetDesignRole(), 3);
        EXPECT_EQ(pLine->GetRect().left, 0);
        EXPECT_EQ(pLine->GetRect().top, int32_t(k) * (pLine->GetHeight() + 3));
    }
    pBlock->FitHeightToLines();
    EXPECT_EQ(pBlock->GetHeight(), 3 * (LineHeight() + 3));
}

TEST_F(TextBlockTest, TheSameTextOrSizeKeepsTheLineTextsAndColourReachesNewOnes)
{
    auto* pBlock = new UI::MultiText(Frame(), panel, "About Skin", "one two");
    pBlock->SetColor(0x00FF8000);
    UI::Text* pFirst = pBlock->GetLine(0);
    pBlock->SetText("one two");
    pBlock->SetGeometry(40, 40, 100, 30); // moved, same size
    EXPECT_EQ(pBlock->GetLine(0), pFirst);
    pBlock->SetText("three\nfour");
    ASSERT_EQ(pBlock->GetLineCount(), 2u);
    EXPECT_EQ(pBlock->GetChildren().size(), 2u); // the old line texts are gone
    EXPECT_EQ(pBlock->GetLine(1)->GetColor(), Color(0x00FF8000));
    pBlock->SetTransparency(70);
    EXPECT_EQ(pBlock->GetLine(1)->GetTransparency(), 70);
}

class PlainToolTip : public UI::ToolTip
{
public:
    PlainToolTip(UI::Frame* pFrame, UI::Window* pParent, int32_t iMaxWidth, bool bWrap) : UI::ToolTip(pFrame, pParent)
    {
        m_iMaxWidth = iMaxWidth;
        m_bWrap = bWrap;
    }
    void Paint(UI::DrawContext*) override {}
    int uChanges = 0;

protected:
    void OnTextChanged() override
    {
        ++uChanges;
        SetSize(GetMaxLineWidth() + 8, int32_t(GetLineCount()) * 14);
    }
};

TEST_F(TextBlockTest, AToolTipSplitsAtFeedsAndWrapsAtItsWidth)
{
    PlainToolTip unwrapped(Frame(), nullptr, 10, false);
    unwrapped.SetText("");
    EXPECT_EQ(unwrapped.uChanges, 0);
    EXPECT_EQ(unwrapped.GetLineCount(), 0u);
    EXPECT_EQ(unwrapped.GetMaxLineWidth(), 0);
    unwrapped.SetText("Mute channel\nSolo channel");
    EXPECT_EQ(unwrapped.GetLineCount(), 2u);
    EXPECT_EQ(std::string(unwrapped.GetLine(1).GetCString()), "Solo channel");
    EXPECT_TRUE(unwrapped.GetLine(2).IsEmpty());
    EXPECT_EQ(unwrapped.GetWidth(), Width("Mute channel") + 8);

    PlainToolTip wrapped(Frame(), nullptr, Width("Mute chann"), true);
    wrapped.SetText("Mute channel");
    EXPECT_EQ(std::string(wrapped.GetText().GetCString()), "Mute \nchannel");
    EXPECT_EQ(std::string(wrapped.GetLine(0).GetCString()), "Mute ");
    wrapped.SetText("Mute channel"); // differs from the stored text: wrapped again, same result
    EXPECT_EQ(wrapped.uChanges, 2);
    EXPECT_EQ(std::string(wrapped.GetText().GetCString()), "Mute \nchannel");
}
} // namespace
