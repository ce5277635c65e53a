// Layout files: what is written (full, bare, left out), what a load applies, and what it
// refuses; the files are read back with python's XML parser as well as with our loader.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessUI.h"
#include "UI/Dialog/Base.h"
#include "UI/Layout.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

namespace LayoutFakes
{
// Stand-ins that carry the class names the writer looks for.
namespace UI
{
// The nested namespace lets the macro receive the name UI::PushButton, which is the text expected
// in the Type attribute. Inside it a plain UI means this namespace, so the real classes need the
// leading colons.
class PushButton : public ::UI::Window
{
    TAMBORO_OBJECT(UI::PushButton, ::UI::Window)
public:
    PushButton(::UI::Frame* pFrame, ::UI::Window* pParent, const char* sz) : ::UI::Window(pFrame, pParent, sz) {}
};
// Written in full even inside a container, but its own children are left out of the file.
class ComboBox : public ::UI::Window
{
    TAMBORO_OBJECT(UI::ComboBox, ::UI::Window)
public:
    ComboBox(::UI::Frame* pFrame, ::UI::Window* pParent, const char* sz) : ::UI::Window(pFrame, pParent, sz) {}
};
// Written when it sits directly below the saved root; deeper down it is left out unless a design
// role asks for it.
class Slider : public ::UI::Window
{
    TAMBORO_OBJECT(UI::Slider, ::UI::Window)
public:
    Slider(::UI::Frame* pFrame, ::UI::Window* pParent, const char* sz) : ::UI::Window(pFrame, pParent, sz) {}
};
} // namespace UI
} // namespace LayoutFakes

namespace
{
using HeadlessUI::HeadlessTest;
using LayoutFakes::UI::ComboBox;
using LayoutFakes::UI::PushButton;
using LayoutFakes::UI::Slider;
using Window = UI::Window;

// Returns the whole file. A file that can't be opened gives an empty string, so the failure shows
// in the caller's comparison.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds one window tree that covers the writer's cases: a button and a slider directly below the
// dialog, a container with a combo box and a second slider, a child inside the combo box, and a
// popup with its own button. The tests save it, or load hand-written text onto it, in a temporary
// folder.
class Layouts : public HeadlessTest
{
protected:
    Layouts()
    {
        // Saving by layout name depends on this variable, so each test starts without it, whatever
        // the calling environment has set.
        env.Unset("VIDARA");
        dialog = new Window(Frame(), nullptr, "dialog");
        dialog->SetGeometry(5, 6, 300, 200);
        dialog->SetMetric(0, 7, false);
        button = new PushButton(Frame(), dialog, "ok");
        button->SetGeometry(10, 20, 80, 24);
        container = new Window(Frame(), dialog, "box");
        container->SetGeometry(0, 50, 200, 100);
        combo = new ComboBox(Frame(), container, "type");
        combo->SetGeometry(1, 2, 60, 18);
        // Metrics are numbered from 0 without a gap, since a load stops at the first missing
        // index. The negative one checks that the sign survives.
        combo->SetMetric(0, 4, false);
        combo->SetMetric(1, -3, false);
        // Expected to be missing from a saved file, because the writer does not go below a combo
        // box.
        inner = new Window(Frame(), combo, "text");
        inner->SetGeometry(0, 0, 10, 10);
        deepSlider = new Slider(Frame(), container, "deep slider");
        deepSlider->SetGeometry(3, 3, 30, 10);
        topSlider = new Slider(Frame(), dialog, "top slider");
        topSlider->SetGeometry(100, 100, 30, 10);
        // The popup is a child of the dialog, yet neither it nor the button inside it may appear
        // in a saved layout.
        popup = new UI::Dialog::Base(Frame(), dialog, "popup", "", UI::Dialog::Base::SlideUp, false, true);
        new PushButton(Frame(), popup, "inside popup");
    }
    std::filesystem::path File(const char* sz) const { return dir.Path() / sz; }
    bool SaveTo(const char* sz, Window* pRoot, bool bRootGeometry)
    {
        return UI::Layout::Save(FolderPath(dir.Str().c_str()), sz, Frame(), pRoot, bRootGeometry);
    }
    bool LoadFrom(const char* sz, Window* pRoot)
    {
        return UI::Layout::Load(FolderPath(dir.Str().c_str()), sz, Frame(), pRoot);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is completely
    // on disk before a load reads it.
    void Write(const char* sz, const std::string& text) { std::ofstream(File(sz)) << text; }
    // The element tree as python's XML parser sees it: "tag[text](attributes)" nested.
    std::string Parsed(const char* sz)
    {
        const std::string text = ReadText(File(sz));
        // The script imports neither sys nor the input; it relies on PythonReads to supply sys and
        // the file's bytes as b. Attributes are joined in the order they are parsed, so the
        // expected strings also fix the order in which the writer puts them.
        return TestSupport::PythonReads(
            std::vector<uint8_t>(text.begin(), text.end()),
            "import xml.etree.ElementTree as E\n"
            "def f(e):\n"
            "  a=','.join(k+'='+v for k,v in e.attrib.items())\n"
            "  return e.tag+'['+(e.text or '').strip()+']('+a+')'+''.join('{'+f(c)+'}' for c in e)\n"
            "sys.stdout.write(f(E.fromstring(b)))\n");
    }

    TestSupport::TempDir dir;
    TestSupport::EnvironmentGuard env;
    Window* dialog;
    Window* button;
    Window* container;
    Window* combo;
    Window* inner;
    Window* deepSlider;
    Window* topSlider;
    Window* popup;
};

TEST_F(Layouts, TheWriterPutsFullBareAndMissingElementsWhereTheRulesSay)
{
    ASSERT_TRUE(SaveTo("a.layout", dialog, true));
    const std::string text = ReadText(File("a.layout"));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"yes\" ?>", 0), 0u) << text;
    // The root carries geometry and metrics but no Type, unlike its children. "text", "deep
    // slider" and the popup are missing: the first lies inside a combo box, the second is a slider
    // below the top level.
    EXPECT_EQ(Parsed("a.layout"), "KvCanvasLayout-1[](X=5,Y=6,Width=300,Height=200,Metric0=7)"
                                  "{Child[ok](X=10,Y=20,Width=80,Height=24,Type=UI::PushButton)}"
                                  "{Child[box](X=0,Y=50,Width=200,Height=100,Type=UI::Window)"
                                  "{Child[type](X=1,Y=2,Width=60,Height=18,Metric0=4,Metric1=-3,Type=UI::ComboBox)}}"
                                  "{Child[top slider](X=100,Y=100,Width=30,Height=10,Type=UI::Slider)}");

    // Without root geometry the root element has no attributes; a role-1 window deep down
    // is written in full, and a bare container leads to it.
    container->SetDesignRole(0);
    // The same slider was left out of the first file; the role alone brings it into this one.
    deepSlider->SetDesignRole(1);
    auto* pWrap = new Window(Frame(), container, "wrap");
    auto* pUnit = new Window(Frame(), pWrap, "unit");
    // The role makes "unit" appear in full, and "wrap" is written without attributes just to keep
    // the path to it. "unit" never had its geometry set, so its 0, 0, 1, 1 is what a new window
    // starts with.
    pUnit->SetDesignRole(2);
    ASSERT_TRUE(SaveTo("b.layout", dialog, false));
    const std::string b = Parsed("b.layout");
    EXPECT_EQ(b.rfind("KvCanvasLayout-1[](){", 0), 0u) << b;
    EXPECT_NE(b.find("{Child[deep slider](X=3,Y=3,Width=30,Height=10,Type=UI::Slider)}"), std::string::npos) << b;
    EXPECT_NE(b.find("{Child[wrap](){Child[unit](X=0,Y=0,Width=1,Height=1,Type=UI::Window)}}"), std::string::npos) << b;
}

TEST_F(Layouts, WithoutARootEveryTopLevelWindowButRoleThreeIsWritten)
{
    auto* pIndicator = new Window(Frame(), nullptr, "indicator");
    // Role 3 keeps a top-level window out of the file.
    pIndicator->SetDesignRole(3);
    auto* pOther = new Window(Frame(), nullptr, "other");
    pOther->SetGeometry(1, 1, 2, 2);
    ASSERT_TRUE(SaveTo("frame.layout", nullptr, true));
    const std::string s = Parsed("frame.layout");
    // The root element has no attributes; the designer's hidden proxy window is a top-level
    // window like any other and comes first.
    EXPECT_EQ(s.rfind("KvCanvasLayout-1[](){Child[Runtime Design Mouse Proxy Window]", 0), 0u) << s;
    // Here the dialog is a child element and so gets a Type, which it lacks when it is the root of
    // the file.
    EXPECT_NE(s.find("{Child[dialog](X=5,Y=6,Width=300,Height=200,Metric0=7,Type=UI::Window)"), std::string::npos) << s;
    EXPECT_NE(s.find("{Child[other](X=1,Y=1,Width=2,Height=2,Type=UI::Window)}"), std::string::npos);
    EXPECT_EQ(s.find("indicator"), std::string::npos);
    EXPECT_EQ(s.find("popup"), std::string::npos);
}

TEST_F(Layouts, ASavedLayoutReloadsEveryGeometryAndMetric)
{
    ASSERT_TRUE(SaveTo("a.layout", dialog, true));
    // Overwrites the saved values first, so that the checks below can pass only if the load puts
    // them back.
    dialog->SetGeometry(0, 0, 10, 10);
    dialog->SetMetric(0, 0, false);
    button->SetGeometry(0, 0, 1, 1);
    combo->SetGeometry(0, 0, 1, 1);
    combo->SetMetric(1, 0, false);
    topSlider->SetGeometry(0, 0, 1, 1);
    ASSERT_TRUE(LoadFrom("a.layout", dialog));
    EXPECT_EQ(dialog->GetRect(), Rect(Point(5, 6), Size(300, 200)));
    EXPECT_EQ(dialog->GetMetric(0), 7);
    EXPECT_EQ(button->GetRect(), Rect(Point(10, 20), Size(80, 24)));
    EXPECT_EQ(combo->GetRect(), Rect(Point(1, 2), Size(60, 18)));
    EXPECT_EQ(combo->GetMetric(1), -3);
    EXPECT_EQ(topSlider->GetRect(), Rect(Point(100, 100), Size(30, 10)));
}

TEST_F(Layouts, TheDesignerSavesUnderVidaraOnlyAndLoadsFromTheArchive)
{
    // The layout name resolves to a path relative to the working directory, so the test moves into
    // its temporary folder and returns at the end. Use EXPECT, not ASSERT, in between: a failed
    // ASSERT returns at once and would leave later tests in the wrong directory.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // Saving does not create folders, so the target must exist beforehand.
    std::filesystem::create_directories("UI/Layout");
    dialog->SetLayoutName("panel");
    EXPECT_FALSE(dialog->SaveLayout(true));
    EXPECT_FALSE(std::filesystem::exists("UI/Layout/panel.layout"));
    env.Set("VIDARA", "");
    EXPECT_TRUE(dialog->SaveLayout(true));
    EXPECT_TRUE(std::filesystem::exists("UI/Layout/panel.layout"));
    // A changed rectangle tells the two loads apart: it stays 1 by 1 after the archive load fails
    // and goes back to 80 by 24 once the loose file is read.
    button->SetGeometry(0, 0, 1, 1);
    // The load reads the archive (which has no such entry), not the loose file.
    EXPECT_FALSE(dialog->LoadLayout());
    EXPECT_EQ(button->GetRect(), Rect(Point(0, 0), Size(1, 1)));
    EXPECT_TRUE(LoadFrom("UI/Layout/panel.layout", dialog));
    EXPECT_EQ(button->GetRect(), Rect(Point(10, 20), Size(80, 24)));

    Frame()->SetLayoutName("frame");
    EXPECT_TRUE(Frame()->SaveLayout());
    EXPECT_TRUE(std::filesystem::exists("UI/Layout/frame.layout"));
    // Without a layout name there is no file to address, so both calls fail although VIDARA is set
    // by now.
    Window unnamed(Frame(), nullptr, "unnamed");
    EXPECT_FALSE(unnamed.SaveLayout(true));
    EXPECT_FALSE(unnamed.LoadLayout());
    std::filesystem::current_path(old);
}

TEST_F(Layouts, WhatALoadRefusesChangesNothing)
{
    const struct
    {
        // Used only as the label in a failure message; the file on disk has one name for all
        // cases.
        const char* szName;
        const char* szText;
    } cases[] = {
        {"version 2", "<KvCanvasLayout-2 X='1' Y='1' Width='9' Height='9'><Child>ok<x/></Child></KvCanvasLayout-2>"},
        {"other root", "<Layout X='1' Y='1' Width='9' Height='9'/>"},
        {"not XML", "<KvCanvasLayout-1 X='1'"},
        {"empty", ""},
        {"no element", "<?xml version='1.0'?>"},
    };
    for (const auto& c : cases)
    {
        Write("bad.layout", c.szText);
        EXPECT_FALSE(LoadFrom("bad.layout", dialog)) << c.szName;
        // The first two texts hold a well-formed position and a size of 9 by 9. Had the root's
        // attributes been applied before the version or name was checked, the dialog would have
        // moved.
        EXPECT_EQ(dialog->GetRect(), Rect(Point(5, 6), Size(300, 200))) << c.szName;
    }
    EXPECT_FALSE(LoadFrom("missing.layout", dialog)); // no file, no archive entry
}

TEST_F(Layouts, ATypeMismatchStopsTheDescentAndUnknownNamesAreSkipped)
{
    // An element finds its window by its text. "nobody" matches none, so the "ok" nested in it is
    // skipped as well, and so is the element without text. An element without Type counts as a
    // mismatch.
    Write("t.layout", "<KvCanvasLayout-1>"
                      "<Child>nobody<Child>ok</Child></Child>"
                      "<Child><Child>ok</Child></Child>"
                      "<Child>box<Child>type<Child>text</Child></Child></Child>"
                      "<Child>ok</Child>"
                      "<Child>box<![CDATA[]]></Child>"
                      "<Child>box"
                      "  <Child>type<x/></Child>"
                      "</Child>"
                      "<Child X='7' Y='8' Width='20' Height='30' Type='UI::Slider'>box"
                      "  <Child X='1' Y='1' Width='1' Height='1' Type='UI::ComboBox'>type</Child>"
                      "</Child>"
                      "</KvCanvasLayout-1>");
    ASSERT_TRUE(LoadFrom("t.layout", dialog));
    // The container is a plain window but the file says UI::Slider. Its own geometry is taken
    // before the types are compared, and the mismatch then blocks its children.
    EXPECT_EQ(container->GetRect(), Rect(Point(7, 8), Size(20, 30))); // applied, then stopped
    // The child element has the right type and would give 1 by 1, but it is never reached.
    EXPECT_EQ(combo->GetRect(), Rect(Point(1, 2), Size(60, 18)));
    // The "ok" element at the top has no geometry attributes, and that leaves the rectangle as it
    // was instead of setting it to zero.
    EXPECT_EQ(button->GetRect(), Rect(Point(10, 20), Size(80, 24)));
}

TEST_F(Layouts, MetricsStopAtTheFirstGapAndMalformedGeometryReadsAsZero)
{
    Write("m.layout",
          "<KvCanvasLayout-1><Child X='2' Y='x' Width='' Height='12' Metric0='5' Metric1='6' Metric3='8' "
          "Type='UI::PushButton'>ok</Child>"
          "<Child X='1' Y='1' Width='5' Height='5' Metric0='3' Metric1='zz' Metric2='4' Type='UI::Window'>box</Child>"
          "</KvCanvasLayout-1>");
    ASSERT_TRUE(LoadFrom("m.layout", dialog));
    // Metric2 is missing, so reading ends after two values and Metric3='8' is ignored.
    EXPECT_EQ(button->GetMetricCount(), 2u);
    EXPECT_EQ(button->GetMetric(0), 5);
    EXPECT_EQ(button->GetMetric(1), 6);
    EXPECT_EQ(button->GetRect().left, 2);
    EXPECT_EQ(button->GetRect().top, 0);
    // A value that isn't a number ends the list just as a missing one does: 'zz' at index 1 leaves
    // only Metric0, and the valid Metric2 is dropped.
    EXPECT_EQ(container->GetMetricCount(), 1u);

    // A window with an empty metric table gets no metric attribute.
    ASSERT_TRUE(SaveTo("n.layout", dialog, true));
    EXPECT_NE(Parsed("n.layout").find("{Child[top slider](X=100,Y=100,Width=30,Height=10,Type=UI::Slider)}"),
              std::string::npos);
}

TEST_F(Layouts, GeometryFromAFileIsKeptWithinTheCoordinateRange)
{
    // A file is outside input: sizes and places that would overflow the window's rectangle
    // arithmetic are clamped; negative sizes read as 0.
    Write("g.layout", "<KvCanvasLayout-1 X='2147483647' Y='-2147483648' Width='2147483647' Height='-5'>"
                      "<Child X='-2147483648' Y='2147483647' Width='2147483647' Height='2147483647' "
                      "Type='UI::PushButton'>ok</Child>"
                      "</KvCanvasLayout-1>");
    ASSERT_TRUE(LoadFrom("g.layout", dialog));
    // The limit has to leave room for a sum of two coordinates, since the expected right edge
    // below reaches 2 * kMax - 1 in 32 bits.
    const int32_t kMax = UI::Layout::kMaxCoordinate;
    // The arguments are left, right, top and bottom, with the last pixel included: right is kMax +
    // kMax - 1, and the height of 0 puts bottom one above top.
    EXPECT_EQ(dialog->GetRect(), Rect(kMax, 2 * kMax - 1, -kMax, -kMax - 1));
    EXPECT_EQ(button->GetRect(), Rect(Point(-kMax, kMax), Size(kMax, kMax)));
}

TEST_F(Layouts, ADocumentNestedDeeperThanAnyWindowTreeIsRefused)
{
    // Element nesting is bounded before the recursive parser sees the text; comments, CDATA
    // and quoted attribute values cannot hide levels from the count.
    const int iDepth = int(UI::Layout::kMaxDepth);
    std::string deep = "<KvCanvasLayout-1 X='1'>";
    // Each round opens one level and shows three false end tags, in an attribute, a comment and a
    // CDATA section. A count that believed them would never rise.
    for (int i = 0; i < 20000; ++i)
        deep += "<Child a='</Child>'><!-- </Child> --><![CDATA[</Child>]]>";
    Write("deep.layout", deep);
    EXPECT_FALSE(LoadFrom("deep.layout", dialog));
    EXPECT_EQ(dialog->GetRect(), Rect(Point(5, 6), Size(300, 200)));

    // In UTF-8 a lead byte takes "</" with it: the parser stays inside every element
    // although the text shows end tags.
    std::string swallowed = "<KvCanvasLayout-1 X='1'>";
    // 0xF0 leads a four-byte sequence in UTF-8, so the three bytes after it can be read as part of
    // the character and the end tag is lost.
    for (int i = 0; i < 200000; ++i)
        swallowed += "<Child>\xF0</Child>";
    Write("swallowed.layout", swallowed);
    EXPECT_FALSE(LoadFrom("swallowed.layout", dialog));
    EXPECT_EQ(dialog->GetRect(), Rect(Point(5, 6), Size(300, 200)));

    std::string ok = "<KvCanvasLayout-1 X='1' Y='2' Width='3' Height='4'>";
    // The root is level 1, so iDepth - 1 nested children reach exactly the permitted depth.
    for (int i = 0; i < iDepth - 1; ++i)
        ok += "<Child>x";
    // Each end tag is followed by an empty sibling on the level just closed. The document thus has
    // 2 * iDepth - 1 elements but never goes deeper than iDepth, which shows that depth is limited
    // and not the number of elements.
    for (int i = 0; i < iDepth - 1; ++i)
        ok += "</Child><Child/>";
    ok += "</KvCanvasLayout-1>";
    Write("ok.layout", ok);
    EXPECT_TRUE(LoadFrom("ok.layout", dialog));
    // No window is called "x", so the nested elements are skipped and the root's geometry is the
    // visible effect.
    EXPECT_EQ(dialog->GetRect(), Rect(Point(1, 2), Size(3, 4)));
}

TEST_F(Layouts, TwoWindowsOfOneNameTakeEveryElementOnTheFirst)
{
    auto* pTwin = new PushButton(Frame(), dialog, "ok");
    Write("d.layout", "<KvCanvasLayout-1><Child X='1' Y='1' Width='5' Height='5' Type='UI::PushButton'>ok</Child>"
                      "<Child X='2' Y='2' Width='6' Height='6' Type='UI::PushButton'>ok</Child></KvCanvasLayout-1>");
    ASSERT_TRUE(LoadFrom("d.layout", dialog));
    // The name lookup stops at the first match, so the second element overwrites the 5 by 5 of the
    // first on the same button.
    EXPECT_EQ(button->GetRect(), Rect(Point(2, 2), Size(6, 6)));
    // The twin keeps the rectangle it was created with.
    EXPECT_EQ(pTwin->GetRect(), Rect(Point(0, 0), Size(1, 1)));
}

TEST_F(Layouts, SavingIntoAMissingFolderFails)
{
    EXPECT_FALSE(UI::Layout::Save(FolderPath((dir.Str() + "/missing").c_str()), "x.layout", Frame(), dialog, true));
    // The failed save must not leave a newly created folder behind either.
    EXPECT_FALSE(std::filesystem::exists(File("missing")));
}
} // namespace
