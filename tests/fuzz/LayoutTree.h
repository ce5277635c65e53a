#pragma once

// A headless frame with a small named window tree for the layout harness and its seed: a
// root window holding a button, a container with a nested window, two windows of one name
// and a top-level sibling, so that a layout file reaches every path of the reader.

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Window.h"

#include <memory>

namespace Fuzz
{
class LayoutTree
{
public:
    LayoutTree()
        : m_host(std::make_unique<UI::Native::HeadlessHost>(m_system, &m_context, Rect(Point(0, 0), Size(640, 480))))
    {
        UI::Frame* pFrame = m_host->GetFrame();
        m_pRoot = new UI::Window(pFrame, nullptr, "root");
        m_pRoot->SetGeometry(5, 6, 300, 200);
        m_pRoot->SetMetric(0, 7, false);
        auto* pButton = new UI::Window(pFrame, m_pRoot, "ok");
        pButton->SetGeometry(10, 20, 80, 24);
        auto* pBox = new UI::Window(pFrame, m_pRoot, "box");
        pBox->SetGeometry(0, 50, 200, 100);
        auto* pInner = new UI::Window(pFrame, pBox, "inner");
        pInner->SetGeometry(1, 2, 60, 18);
        pInner->SetMetric(1, -3, false);
        pInner->SetDesignRole(1);
        new UI::Window(pFrame, pBox, "inner");
        auto* pOther = new UI::Window(pFrame, nullptr, "other");
        pOther->SetGeometry(1, 1, 2, 2);
    }

    UI::Frame* Frame() const { return m_host->GetFrame(); }
    UI::Window* Root() const { return m_pRoot; }

private:
    UI::Native::HeadlessWindowSystem m_system;
    UI::Context m_context{"Fuzz", 1, 0, "", "Layouts"};
    std::unique_ptr<UI::Native::HeadlessHost> m_host;
    UI::Window* m_pRoot = nullptr;
};
} // namespace Fuzz
