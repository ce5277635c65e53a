#include "UI/XmlLimits.h"
#include "support/XmlShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace
{
// What TinyXML itself builds from the text: the oracle the check must agree with.
using Shape = TestSupport::XmlShape;
using TestSupport::XmlShapeOf;

std::string Padded(const std::string& strText)
{
    return strText + std::string(4, '\0');
}

String Check(const std::string& strText, const UI::XmlLimits& limits,
             UI::XmlEncoding encoding = UI::XmlEncoding::Detect)
{
    return UI::CheckXmlLimits(Padded(strText).c_str(), encoding, limits);
}

std::string Repeat(const std::string& strPart, int iCount)
{
    std::string str;
    for (int i = 0; i < iCount; ++i)
        str += strPart;
    return str;
}

struct Document
{
    const char* pszWhat;
    std::string strText;
    UI::XmlEncoding encoding;
};

class XmlLimitsAgreeWithTheParser : public ::testing::TestWithParam<Document>
{
};
} // namespace

// Every construct that could hide a level or an element from a count that does not read as
// the parser reads: the check passes exactly at the counts of the tree TinyXML builds and
// refuses one below each of them.
TEST_P(XmlLimitsAgreeWithTheParser, AtTheParsersOwnCountsAndNotOneBelow)
{
    const Document& document = GetParam();
    TiXmlDocument parsed;
    parsed.Parse(Padded(document.strText).c_str(), nullptr,
                 document.encoding == UI::XmlEncoding::Utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN);
    ASSERT_FALSE(parsed.Error()) << parsed.ErrorDesc();
    const Shape shape = XmlShapeOf(parsed);
    ASSERT_GT(shape.uDepth, 1u);

    const UI::XmlLimits exact{shape.uDepth, shape.uElements, std::max(shape.uMostAttributes, 1u),
                              std::max(shape.uAttributes, 1u)};
    EXPECT_EQ(std::string(Check(document.strText, exact, document.encoding).GetCString()), "");

    UI::XmlLimits shallower = exact;
    --shallower.uMaxDepth;
    EXPECT_NE(std::string(Check(document.strText, shallower, document.encoding).GetCString()).find("nest deeper"),
              std::string::npos);
    UI::XmlLimits fewer = exact;
    --fewer.uMaxElements;
    EXPECT_NE(std::string(Check(document.strText, fewer, document.encoding).GetCString()).find("elements"),
              std::string::npos);
    if (shape.uMostAttributes > 0)
    {
        UI::XmlLimits narrower = exact;
        --narrower.uMaxAttributesPerElement;
        EXPECT_NE(std::string(Check(document.strText, narrower, document.encoding).GetCString()).find("attributes"),
                  std::string::npos);
        UI::XmlLimits sparser = exact;
        --sparser.uMaxAttributes;
        EXPECT_NE(std::string(Check(document.strText, sparser, document.encoding).GetCString()).find("attributes"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlLimitsAgreeWithTheParser,
    ::testing::Values(
        Document{"Plain", "<?xml version='1.0'?><a x='1'><b y='2' z='3'/><b><c/></b></a>", UI::XmlEncoding::Detect},
        // End tags, start tags and "/>" inside comments, data, quoted values and unknowns.
        Document{"HiddenTags",
                 "<?xml version=\"1.0\"?>\n<!-- <a><a> --><a q='</a><a>' r=\"/>\">"
                 "<!-- </a> --><![CDATA[</a>]]><!DOCTYPE </a> ><b/><?pi </a> ?><c>text &lt;/a&gt;</c></a>",
                 UI::XmlEncoding::Detect},
        // A declaration whose quoted version holds a '>'.
        Document{"QuotedDeclaration", "<?xml version=\"1.0>\" standalone='yes'?><a><b><c/></b></a>",
                 UI::XmlEncoding::Detect},
        // In UTF-8 a lead byte takes the bytes after it as one character, "</a" included: the
        // parser stays inside every <a> although the text shows an end tag after it.
        Document{"LeadBytesSwallowEndTags", "<r>" + Repeat("<a>\xF0</a>", 40) + Repeat("</a>", 40) + "</r>",
                 UI::XmlEncoding::Utf8},
        Document{"LeadBytesAfterADeclaration",
                 "<?xml version='1.0'?><r>" + Repeat("<a>\xE0</a>", 30) + Repeat("</a>", 30) + "</r>",
                 UI::XmlEncoding::Detect},
        // Without a declaration the encoding stays unknown: one byte per character.
        Document{"LeadBytesWithoutUtf8", "<r>" + Repeat("<a>\xF0</a>", 10) + "</r>", UI::XmlEncoding::Detect},
        Document{"ByteOrderMark", "\xEF\xBB\xBF<r>" + Repeat("<a>\xF0</a>", 12) + Repeat("</a>", 12) + "</r>",
                 UI::XmlEncoding::Detect},
        Document{"LegacyEncodingNamed",
                 "<?xml version='1.0' encoding='ISO-8859-1'?><r>" + Repeat("<a>\xF0</a>", 7) + "</r>",
                 UI::XmlEncoding::Detect},
        // Blanks inside tags and end tags, unquoted values, entities, names with odd characters.
        Document{"LooseSyntax", "<a  x = 1 y='&amp;&#x41;'  >\n <b_c.d-e:f/> <g></g  >  </a >", UI::XmlEncoding::Utf8},
        // Several top-level elements.
        Document{"TwoRoots", "<a><b/></a><c d='1'><e><f/></e></c>", UI::XmlEncoding::Detect}),
    [](const ::testing::TestParamInfo<Document>& document) { return std::string(document.param.pszWhat); });

// The hostile documents that once crashed or stalled the skin: refused at once, linearly.
TEST(XmlLimits, AMillionNestedElementsAndTwoHundredThousandAttributesAreRefusedWithTheirLine)
{
    const UI::XmlLimits limits{32, 100000, 32, 500000};
    const std::string strDeep = "<?xml version=\"1.0\"?>\n<Skin SkinVersion=\"1\">\n" + Repeat("<a>", 1000000);
    EXPECT_EQ(std::string(Check(strDeep, limits).GetCString()), "elements nest deeper than 32 levels (line 3)");

    std::string strWide = "<?xml version=\"1.0\"?>\n<Skin SkinVersion=\"1\">\n<Int";
    for (int i = 0; i < 200000; ++i)
        strWide += " a" + std::to_string(i) + "=''";
    strWide += "/></Skin>";
    EXPECT_EQ(std::string(Check(strWide, limits).GetCString()), "an element with more than 32 attributes (line 3)");

    std::string strMany = "<Skin>\n";
    for (int i = 0; i < 20000; ++i)
        strMany += "<Int a='' b='' c='' d=''/>\n";
    EXPECT_EQ(std::string(Check(strMany, UI::XmlLimits{32, 100000, 32, 50000}).GetCString()),
              "more than 50000 attributes (line 12502)");
    EXPECT_EQ(std::string(Check(strMany, UI::XmlLimits{32, 10000, 32, 500000}).GetCString()),
              "more than 10000 elements (line 10001)");
}

TEST(XmlLimits, TextThatIsNoDocumentPassesForTheParserToRefuse)
{
    const UI::XmlLimits limits{2, 2, 1, 1};
    for (const char* psz : {"", "just words", "<", "<a", "<a b", "<a b=", "<a></b>", "<!--", "<![CDATA[", "</a>"})
        EXPECT_EQ(std::string(Check(psz, limits).GetCString()), "") << psz;
}
