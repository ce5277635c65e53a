#include "UI/XmlLimits.h"

#include <string>
#include <vector>

#include <tinyxml.h>

namespace UI
{
namespace
{
// TinyXML's lexical routines are protected members of its base class: a scanner derived
// from it reads exactly as the parser does. The structure (elements inside elements) is
// followed here with a stack of end tags instead of the parser's recursion; every node that
// holds no elements is read by TinyXML's own class for it.
class Scanner : public TiXmlBase
{
public:
    Scanner(const char* pszText, const XmlLimits& limits) : m_pszStart(pszText), m_limits(limits) {}

    String Run(TiXmlEncoding encoding);

    // The counter only reads; it is never printed, and TinyXML asks every node for this.
    void Print(FILE*, int) const override {}
    const char* Parse(const char*, TiXmlParsingData*, TiXmlEncoding) override { return nullptr; }

private:
    enum class Kind
    {
        None,
        Declaration,
        Comment,
        Data,
        Unknown,
        Element,
    };

    // TiXmlNode::Identify: what the '<' at p begins.
    static Kind Identify(const char* p, TiXmlEncoding encoding);
    // A node that holds no elements, read by TinyXML's class for it; null where the parser
    // fails.
    static const char* ReadLeaf(Kind kind, const char* p, TiXmlEncoding encoding);
    // TiXmlElement::Parse and ReadValue for the element at p and everything inside it;
    // null where the parser fails or a limit is passed (m_strRefusal then says which).
    const char* ReadElement(const char* p, TiXmlEncoding encoding);
    // The start tag at p: its name pushed as the end tag to find, its attributes counted.
    // Past the tag's '>' (bOpen: content follows) or "/>"; null on failure.
    const char* ReadStartTag(const char* p, TiXmlEncoding encoding, bool& bOpen);
    // Records the refusal, with the line of p; null, for the caller to return.
    const char* Refuse(const char* p, const String& strWhat);

    const char* m_pszStart;
    const XmlLimits& m_limits;
    std::vector<std::string> m_endTags; // "</name" of every open element, outermost first
    uint64_t m_uElements = 0;
    uint64_t m_uAttributes = 0;
    String m_strRefusal;
};

Scanner::Kind Scanner::Identify(const char* p, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return Kind::None;
    if (StringEqual(p, "<?xml", true, encoding))
        return Kind::Declaration;
    if (StringEqual(p, "<!--", false, encoding))
        return Kind::Comment;
    if (StringEqual(p, "<![CDATA[", false, encoding))
        return Kind::Data;
    if (StringEqual(p, "<!", false, encoding))
        return Kind::Unknown;
    if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
        return Kind::Element;
    return Kind::Unknown;
}

const char* Scanner::ReadLeaf(Kind kind, const char* p, TiXmlEncoding encoding)
{
    switch (kind)
    {
    case Kind::Declaration:
        return TiXmlDeclaration().Parse(p, nullptr, encoding);
    case Kind::Comment:
        return TiXmlComment().Parse(p, nullptr, encoding);
    case Kind::Data:
    {
        TiXmlText text("");
        text.SetCDATA(true);
        return text.Parse(p, nullptr, encoding);
    }
    case Kind::Unknown:
        return TiXmlUnknown().Parse(p, nullptr, encoding);
    case Kind::None:
    case Kind::Element:
        break;
    }
    return nullptr;
}

const char* Scanner::Refuse(const char* p, const String& strWhat)
{
    uint32_t uLine = 1;
    for (const char* q = m_pszStart; q < p && *q; ++q)
        uLine += *q == '\n' ? 1 : 0;
    m_strRefusal = String("%1 (line %2)").Arg(strWhat).Arg(uLine);
    return nullptr;
}

const char* Scanner::ReadStartTag(const char* p, TiXmlEncoding encoding, bool& bOpen)
{
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return nullptr;
    // Counted before its name is read: the parser keeps an element in its tree even where
    // the name fails (at the end of the text, say).
    if (++m_uElements > m_limits.uMaxElements)
        return Refuse(p, String("more than %1 elements").Arg(m_limits.uMaxElements));
    if (m_endTags.size() + 1 > m_limits.uMaxDepth)
        return Refuse(p, String("elements nest deeper than %1 levels").Arg(m_limits.uMaxDepth));
    p = SkipWhiteSpace(p + 1, encoding);
    std::string strName;
    p = ReadName(p, &strName, encoding);
    if (!p || !*p)
        return nullptr;
    m_endTags.push_back("</" + strName);

    uint32_t uAttributes = 0;
    while (p && *p)
    {
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return nullptr;
        if (*p == '/')
        {
            if (p[1] != '>')
                return nullptr;
            bOpen = false;
            m_endTags.pop_back();
            return p + 2;
        }
        if (*p == '>')
        {
            bOpen = true;
            return p + 1;
        }
        // Counted before it is read: the parser compares it with every earlier one.
        if (++uAttributes > m_limits.uMaxAttributesPerElement)
            return Refuse(p, String("an element with more than %1 attributes").Arg(m_limits.uMaxAttributesPerElement));
        if (++m_uAttributes > m_limits.uMaxAttributes)
            return Refuse(p, String("more than %1 attributes").Arg(m_limits.uMaxAttributes));
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, encoding);
        if (!p || !*p)
            return nullptr;
    }
    return nullptr;
}

const char* Scanner::ReadElement(const char* p, TiXmlEncoding encoding)
{
    bool bOpen = false;
    p = ReadStartTag(p, encoding, bOpen);
    if (!p || !bOpen)
        return p;
    // Inside the innermost open element: its content, up to its end tag.
    while (!m_endTags.empty())
    {
        const char* pWithWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return nullptr;
        if (*p != '<')
        {
            TiXmlText text("");
            p = text.Parse(IsWhiteSpaceCondensed() ? p : pWithWhiteSpace, nullptr, encoding);
            if (!p)
                return nullptr;
            continue;
        }
        if (StringEqual(p, "</", false, encoding))
        {
            // "</name", blanks, ">": anything else ends the parse.
            const std::string& strEndTag = m_endTags.back();
            if (!StringEqual(p, strEndTag.c_str(), false, encoding))
                return nullptr;
            p = SkipWhiteSpace(p + strEndTag.size(), encoding);
            if (!p || *p != '>')
                return nullptr;
            ++p;
            m_endTags.pop_back();
            continue;
        }
        const Kind kind = Identify(p, encoding);
        if (kind == Kind::None)
            return nullptr;
        if (kind == Kind::Element)
            p = ReadStartTag(p, encoding, bOpen);
        else
            p = ReadLeaf(kind, p, encoding);
        if (!p)
            return nullptr;
    }
    return p;
}

String Scanner::Run(TiXmlEncoding encoding)
{
    // TiXmlDocument::Parse: a byte order mark means UTF-8, and so does the first
    // declaration unless it names another encoding.
    const char* p = m_pszStart;
    if (!p || !*p)
        return String();
    const auto* pBytes = reinterpret_cast<const unsigned char*>(p);
    if (encoding == TIXML_ENCODING_UNKNOWN && pBytes[0] == 0xEF && pBytes[1] == 0xBB && pBytes[2] == 0xBF)
        encoding = TIXML_ENCODING_UTF8;
    p = SkipWhiteSpace(p, encoding);
    while (p && *p)
    {
        const Kind kind = Identify(p, encoding);
        if (kind == Kind::None)
            break;
        if (kind == Kind::Element)
        {
            p = ReadElement(p, encoding);
        }
        else if (kind == Kind::Declaration)
        {
            TiXmlDeclaration declaration;
            p = declaration.Parse(p, nullptr, encoding);
            if (encoding == TIXML_ENCODING_UNKNOWN)
            {
                const std::string strEncoding = declaration.Encoding();
                const bool bUtf8 = strEncoding.empty() ||
                                   StringEqual(strEncoding.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                                   StringEqual(strEncoding.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN);
                encoding = bUtf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
            }
        }
        else
        {
            p = ReadLeaf(kind, p, encoding);
        }
        if (!m_strRefusal.IsEmpty())
            return m_strRefusal;
        p = SkipWhiteSpace(p, encoding);
    }
    return m_strRefusal;
}
} // namespace

String CheckXmlLimits(const char* pszText, XmlEncoding encoding, const XmlLimits& limits)
{
    return Scanner(pszText, limits).Run(encoding == XmlEncoding::Utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN);
}
} // namespace UI
