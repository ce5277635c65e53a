#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace TestSupport
{
// The counts of the tree TinyXML built: the deepest nesting of elements (the outermost
// counting 1), the elements, the most attributes on one element and the attributes in all.
// Walked without recursion, so any depth is fine.
struct XmlShape
{
    uint32_t uDepth = 0;
    uint32_t uElements = 0;
    uint32_t uMostAttributes = 0;
    uint32_t uAttributes = 0;
};

inline XmlShape XmlShapeOf(const TiXmlNode& document)
{
    XmlShape shape;
    std::vector<std::pair<const TiXmlNode*, uint32_t>> pending{{&document, 0}};
    while (!pending.empty())
    {
        const auto [pNode, uDepth] = pending.back();
        pending.pop_back();
        for (const TiXmlNode* pChild = pNode->FirstChild(); pChild; pChild = pChild->NextSibling())
        {
            const TiXmlElement* pElement = pChild->ToElement();
            if (!pElement)
                continue;
            uint32_t uCount = 0;
            for (const TiXmlAttribute* p = pElement->FirstAttribute(); p; p = p->Next())
                ++uCount;
            shape.uDepth = std::max(shape.uDepth, uDepth + 1);
            ++shape.uElements;
            shape.uMostAttributes = std::max(shape.uMostAttributes, uCount);
            shape.uAttributes += uCount;
            pending.emplace_back(pChild, uDepth + 1);
        }
    }
    return shape;
}
} // namespace TestSupport
