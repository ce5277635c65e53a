/*
 * Writes the geometry and metrics of a window tree as XML and puts them back onto windows that
 * already exist; loading creates none. Save descends through WriteChildren, which appends an
 * element for a window, visits its children and removes the element again if it carries nothing.
 * Load fetches its text from a file or the resource archive; from there it shares with Apply the
 * path through Parse, which checks the limits before TinyXML sees the text, and ApplyDocument,
 * which finds windows by name, parents before children. The Window and Frame methods at the end
 * supply the path and the starting point.
 */
#include "UI/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Window.h"
#include "UI/XmlLimits.h"
#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/ResourceArchive.h"

namespace UI
{
namespace Layout
{
namespace
{
constexpr const char* kChild = "Child";
constexpr const char* kDialogClass = "UI::Dialog::Base";

bool IsDialog(const Window* pWindow)
{
    return pWindow->Inherits(kDialogClass, true);
}

void WriteGeometry(const Window* pWindow, TiXmlElement* pElement)
{
    const Rect& r = pWindow->GetRect();
    pElement->SetAttribute("X", r.left);
    pElement->SetAttribute("Y", r.top);
    pElement->SetAttribute("Width", r.Width());
    pElement->SetAttribute("Height", r.Height());
}

void WriteMetrics(const Window* pWindow, TiXmlElement* pElement)
{
    // The numbers run from 0 without a gap, which ReadMetrics relies on: it stops at the first
    // index it cannot read.
    for (uint32_t i = 0; i < pWindow->GetMetricCount(); ++i)
        pElement->SetAttribute(("Metric" + std::to_string(i)).c_str(), pWindow->GetMetric(i));
}

// The attribute's text; empty when absent.
String Attribute(const TiXmlElement* pElement, const char* szName)
{
    const char* sz = pElement->Attribute(szName);
    return String(sz ? sz : "");
}

// Absent, empty and malformed text all give 0; only pbOk tells them from a real 0. Empty text
// never reaches ToInt, so bOk keeps its false.
int32_t IntAttribute(const TiXmlElement* pElement, const char* szName, bool* pbOk)
{
    const String str = Attribute(pElement, szName);
    bool bOk = false;
    const int32_t i = str.IsEmpty() ? 0 : str.ToInt(&bOk);
    if (pbOk)
        *pbOk = bOk;
    return bOk ? i : 0;
}

int32_t Clamped(int32_t i, int32_t iLow) noexcept
{
    // For example, a width of -5 becomes 0 and an X of 20000000 becomes 16777216.
    return std::clamp(i, iLow, kMaxCoordinate);
}

void ReadGeometry(Window* pWindow, const TiXmlElement* pElement)
{
    pWindow->SetGeometry(Clamped(IntAttribute(pElement, "X", nullptr), -kMaxCoordinate),
                         Clamped(IntAttribute(pElement, "Y", nullptr), -kMaxCoordinate),
                         Clamped(IntAttribute(pElement, "Width", nullptr), 0),
                         Clamped(IntAttribute(pElement, "Height", nullptr), 0));
}

void ReadMetrics(Window* pWindow, const TiXmlElement* pElement)
{
    // The metric table grows to the highest index read: a hostile file cannot make it
    // larger than its own attribute count.
    for (uint32_t i = 0;; ++i)
    {
        bool bOk = false;
        const int32_t iValue = IntAttribute(pElement, ("Metric" + std::to_string(i)).c_str(), &bOk);
        // A malformed value ends the list just as a missing one does: with Metric0 "5" and Metric1
        // "x", only metric 0 is set.
        if (!bOk)
            break;
        pWindow->SetMetric(i, iValue, true);
    }
}

TiXmlElement* AppendChild(TiXmlElement* pParent, const Window* pWindow)
{
    // InsertEndChild stores a copy and returns it, so the local element may go out of scope and
    // callers must work on the returned pointer, which can be null. The name goes in first because
    // ApplyChildren expects it as the first node.
    TiXmlElement element(kChild);
    element.LinkEndChild(new TiXmlText(pWindow->GetName().GetCString()));
    return static_cast<TiXmlElement*>(pParent->InsertEndChild(element));
}

void WriteChildren(const Window* pWindow, TiXmlElement* pParent, bool bTopLevel)
{
    const int32_t iRole = pWindow->GetDesignRole();
    // At the top level, role 3 keeps a window from being written in full unless it is a standard
    // control. A Line there gets a bare element, which is removed below if nothing under it was
    // written.
    const bool bFull = (bTopLevel && iRole != 3) || IsStandardControl(pWindow) || iRole == 1 || iRole == 2;
    TiXmlElement* pElement = AppendChild(pParent, pWindow);
    if (!pElement)
        return;
    if (bFull)
    {
        WriteGeometry(pWindow, pElement);
        WriteMetrics(pWindow, pElement);
        pElement->SetAttribute("Type", pWindow->GetClassName());
    }
    for (const Window* pChild : pWindow->GetChildren())
        if (pChild && !IsDialog(pChild))
            WriteChildren(pChild, pElement, false);
    // This can be decided only after the recursion, once it is known whether a descendant was
    // written. "X" marks a full element, and FirstChildElement passes over the name's text node.
    // RemoveChild also deletes the element, so pElement must not be used afterwards.
    if (Attribute(pElement, "X").IsEmpty() && !pElement->FirstChildElement())
        pParent->RemoveChild(pElement);
}

// Finds the window named by the element's leading text, among pParent's children or, without a
// parent, the frame's top-level windows. An element without a name, or whose window does not
// exist, is skipped with its whole subtree; its siblings are still applied.
void ApplyChildren(Frame* pFrame, Window* pParent, const TiXmlElement* pElement)
{
    const TiXmlNode* pFirst = pElement->FirstChild();
    const TiXmlText* pName = pFirst ? pFirst->ToText() : nullptr;
    if (!pName || !pName->Value() || !*pName->Value())
        return;
    const String strName(pName->Value());
    Window* pWindow = pParent ? pParent->FindChild(strName) : pFrame->FindTopLevelWindow(strName);
    if (!pWindow)
        return;
    if (!Attribute(pElement, "X").IsEmpty())
    {
        ReadGeometry(pWindow, pElement);
        ReadMetrics(pWindow, pElement);
        // The class is compared after geometry and metrics are set, so a window of another class
        // still receives those and only its descendants are left alone. Bare elements carry no
        // "Type" and are not compared.
        if (Attribute(pElement, "Type") != String(pWindow->GetClassName()))
            return;
    }
    // Recursion follows the document's nesting, which the limit check in Parse has already
    // bounded.
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        ApplyChildren(pFrame, pWindow, pChild);
}

bool Parse(TiXmlDocument& document, const char* pText, size_t uSize)
{
    if (!pText || uSize == 0)
        return false;
    // TinyXML reads up to a NUL, and steps over a name's character by the length its lead byte
    // claims: four more NULs keep a cut-off character at the end from carrying it past the text.
    std::string text(pText, uSize);
    text.append(4, '\0');
    // A document too deep or too large for the parser is refused before it is parsed.
    if (!CheckXmlLimits(text.c_str(), XmlEncoding::Utf8, kXmlLimits).IsEmpty())
        return false;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

bool ParseResource(TiXmlDocument& document, const String& strName)
{
    // If Find leaves these untouched, Parse refuses the null text and the load fails.
    const uint8_t* pData = nullptr;
    uint32_t uSize = 0;
    Util::ResourceArchive::Get().Find(strName, pData, uSize);
    return Parse(document, reinterpret_cast<const char*>(pData), uSize);
}

// The whole file; false when it is empty, too large or cannot be read.
bool ReadFile(const FilePath& path, std::vector<uint8_t>& bytes)
{
    return Util::ReadWholeFile(path, kMaxFileSize, bytes) && !bytes.empty();
}

bool ApplyDocument(const TiXmlDocument& document, Frame* pFrame, Window* pRoot)
{
    const TiXmlElement* pRootElement = document.FirstChildElement();
    // The number is part of the name, so a root called "KvCanvasLayout-2" is refused here, before
    // any window is changed.
    if (!pRootElement || String(pRootElement->Value()) != RootElementName())
        return false;
    // Save puts "X" on the root only when asked for the root's geometry; without it the root
    // window keeps its place and metrics.
    if (pRoot && !Attribute(pRootElement, "X").IsEmpty())
    {
        ReadGeometry(pRoot, pRootElement);
        ReadMetrics(pRoot, pRootElement);
    }
    // A null pRoot is passed on as the parent, which makes ApplyChildren look among the frame's
    // top-level windows.
    for (const TiXmlElement* p = pRootElement->FirstChildElement(); p; p = p->NextSiblingElement())
        ApplyChildren(pFrame, pRoot, p);
    return true;
}

// "<layout folder>/<layout name>.layout".
String LayoutPath(const Context* pContext, const String& strLayoutName)
{
    return String("%3/%4").Arg(pContext->GetLayoutFolder()).Arg(strLayoutName + ".layout");
}

bool IsSavingAllowed()
{
    // Only the variable's presence counts; its value is not read. The SaveLayout methods ask this,
    // whereas Layout::Save itself does not.
    return std::getenv("VIDARA") != nullptr;
}
} // namespace

String RootElementName()
{
    return String("%1-%2").Arg("KvCanvasLayout").Arg(1);
}

bool IsStandardControl(const Window* pWindow)
{
    static const char* const kControls[] = {"UI::CheckBox", "UI::ComboBox",     "UI::Edit",
                                            "UI::ListBox",  "UI::PixmapButton", "UI::PushButton"};
    for (const char* sz : kControls)
        if (pWindow->Inherits(sz, true))
            return true;
    return false;
}

bool Save(const FolderPath& folder, const String& strName, Frame* pFrame, Window* pRoot, bool bRootGeometry)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
    auto* pRootElement =
        static_cast<TiXmlElement*>(document.InsertEndChild(TiXmlElement(RootElementName().GetCString())));
    if (!pRootElement)
        return false;
    if (pRoot && bRootGeometry)
    {
        WriteGeometry(pRoot, pRootElement);
        WriteMetrics(pRoot, pRootElement);
    }
    // With neither a root nor a frame the list stays empty, and the file written holds just the
    // root element.
    std::vector<Window*> entries;
    if (pRoot)
        entries = pRoot->GetChildren();
    else if (pFrame)
        for (uint32_t i = 0; i < pFrame->GetTopLevelWindowCount(); ++i)
            entries.push_back(pFrame->GetTopLevelWindow(i));
    for (const Window* pEntry : entries)
        if (pEntry && !IsDialog(pEntry))
            WriteChildren(pEntry, pRootElement, true);
    // With an empty folder strName is the whole path; the SaveLayout methods pass the result of
    // LayoutPath this way.
    const FilePath path = folder.IsEmpty() ? FilePath(strName) : folder + strName;
    return document.SaveFile(path.GetString().GetCString());
}

bool Load(const FolderPath& folder, const String& strName, Frame* pFrame, Window* pRoot)
{
    TiXmlDocument document;
    bool bParsed = false;
    const FilePath path = folder.IsEmpty() ? FilePath() : folder + strName;
    if (!folder.IsEmpty() && Util::File(path).Exists())
    {
        std::vector<uint8_t> bytes;
        bParsed = ReadFile(path, bytes) && Parse(document, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    else
        bParsed = ParseResource(document, strName);
    // Parsing is complete before the first window is touched, so a malformed document leaves the
    // tree as it was.
    return bParsed && ApplyDocument(document, pFrame, pRoot);
}

bool Apply(const char* pText, size_t uSize, Frame* pFrame, Window* pRoot)
{
    TiXmlDocument document;
    return Parse(document, pText, uSize) && ApplyDocument(document, pFrame, pRoot);
}
} // namespace Layout

// ---- The layout designer's entry points on windows and frames

bool Window::SaveLayout(bool bWithOwnGeometry)
{
    if (m_strLayoutName.IsEmpty() || !Layout::IsSavingAllowed())
        return false;
    return Layout::Save(FolderPath(), Layout::LayoutPath(GetContext(), m_strLayoutName), GetFrame(), this,
                        bWithOwnGeometry);
}

bool Window::LoadLayout()
{
    if (m_strLayoutName.IsEmpty())
        return false;
    // The empty folder makes Load take this string as the name of a resource archive entry,
    // whereas SaveLayout uses the same string as a file path.
    return Layout::Load(FolderPath(), Layout::LayoutPath(GetContext(), m_strLayoutName), GetFrame(), this);
}

bool Frame::SaveLayout()
{
    if (GetLayoutName().IsEmpty() || !Layout::IsSavingAllowed())
        return false;
    // The null root makes Save start from this frame's top-level windows, and there is then no
    // root geometry to write.
    return Layout::Save(FolderPath(), Layout::LayoutPath(GetContext(), GetLayoutName()), this, nullptr, false);
}

bool Frame::LoadLayout()
{
    if (GetLayoutName().IsEmpty())
        return false;
    return Layout::Load(FolderPath(), Layout::LayoutPath(GetContext(), GetLayoutName()), this, nullptr);
}
} // namespace UI
