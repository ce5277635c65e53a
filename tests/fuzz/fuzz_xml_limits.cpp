// Any text through UI::CheckXmlLimits, judged by TinyXML itself: whenever the check lets a
// text through, the tree the parser builds stays within the limits (the check never counts
// less than the parser nests, whatever hides the tags), and a text the parser reads whole
// passes at exactly the counts of its tree.
#include "UI/XmlLimits.h"
#include "../support/XmlShape.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace
{
using Shape = TestSupport::XmlShape;
using TestSupport::XmlShapeOf;

// Small limits, so that the fuzzer reaches them with small inputs.
constexpr UI::XmlLimits kLimits{12, 200, 8, 400};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    std::string text(reinterpret_cast<const char*>(pData), uSize);
    text.append(4, '\0');
    for (const UI::XmlEncoding encoding : {UI::XmlEncoding::Detect, UI::XmlEncoding::Utf8})
    {
        if (!UI::CheckXmlLimits(text.c_str(), encoding, kLimits).IsEmpty())
            continue;
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr,
                       encoding == UI::XmlEncoding::Utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN);
        const Shape shape = XmlShapeOf(document);
        if (shape.uDepth > kLimits.uMaxDepth || shape.uElements > kLimits.uMaxElements ||
            shape.uMostAttributes > kLimits.uMaxAttributesPerElement || shape.uAttributes > kLimits.uMaxAttributes)
            std::abort();
        if (document.Error() || shape.uDepth == 0)
            continue;
        const UI::XmlLimits exact{shape.uDepth, shape.uElements, std::max(shape.uMostAttributes, 1u),
                                  std::max(shape.uAttributes, 1u)};
        if (!UI::CheckXmlLimits(text.c_str(), encoding, exact).IsEmpty())
            std::abort();
    }
    return 0;
}
