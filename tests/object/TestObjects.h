#pragma once

// Small signalling classes shared by the object tests: a three-class widget chain and a
// probe that records what reaches it.

#include <functional>
#include <string>
#include <vector>

#include "object/Object.h"

namespace ObjectTest
{
class Window : public Object
{
    TAMBORO_OBJECT(ObjectTest::Window, Object, SIGNALS((sigToolTipShowing, (ObjectTest::Window*, pWindow))),
                   SLOTS((slotSetFocus), (slotUpdate)))

public:
    explicit Window(const String& strName) : Object(strName) {}
    void slotSetFocus() { ++m_uFocus; }
    void slotUpdate() { ++m_uUpdates; }

    uint32_t m_uFocus = 0;
    uint32_t m_uUpdates = 0;
};

class Button : public Window
{
    TAMBORO_OBJECT(ObjectTest::Button, ObjectTest::Window,
                   SIGNALS((sigClicked), (sigToggled), (sigUserToggled), (sigMouseRelease),
                           (sigValue, (uint, uValue), (bool, bFinal))))

public:
    using Window::Window;
};

// No signals of its own.
class CheckBox : public Button
{
    TAMBORO_OBJECT(ObjectTest::CheckBox, ObjectTest::Button, SLOTS((slotCheck, (bool, bChecked))))

public:
    using Button::Button;
    void slotCheck(bool bChecked) { m_bChecked = bChecked; }

    bool m_bChecked = false;
};

// Declares nothing of its own, yet has its own meta object and class name.
class PushButton : public Button
{
    TAMBORO_OBJECT(ObjectTest::PushButton, ObjectTest::Button)

public:
    using Button::Button;
};

// Records every call as "name:slot(args)" into a shared log and may run an action when
// slotPing is reached.
class Probe : public Object
{
    TAMBORO_OBJECT(ObjectTest::Probe, Object,
                   SIGNALS((sigPing, (uint, uDepth)), (sigText, (const String&, str)), (sigAnswer, (bool&, bAnswer))),
                   SLOTS((slotPing, (uint, uDepth)), (slotNone), (slotValue, (uint, uValue), (bool, bFinal)),
                         (slotValue, (uint, uValue)), (slotText, (const String&, str)), (slotAnswer, (bool&, bAnswer))))

public:
    using Action = std::function<void(Probe&, uint32_t uDepth)>;

    Probe(const char* szName, std::vector<std::string>& log) : Object(szName), m_log(log) {}
    ~Probe() override { m_log.push_back(std::string("~") + GetName().GetCString()); }

    void slotPing(uint uDepth)
    {
        Log("ping" + std::to_string(uDepth));
        // A copy: the action may destroy this probe, and with it m_action.
        if (Action action = m_action)
            action(*this, uDepth);
    }
    void slotNone() { Log("none"); }
    void slotValue(uint uValue, bool bFinal) { Log("value" + std::to_string(uValue) + (bFinal ? "f" : "")); }
    void slotValue(uint uValue) { Log("value" + std::to_string(uValue)); }
    void slotText(const String& str)
    {
        m_pLastText = &str;
        Log(std::string("text ") + str.GetCString());
    }
    void slotAnswer(bool& bAnswer) { bAnswer = true; }

    Action m_action;
    const String* m_pLastText = nullptr;

private:
    void Log(const std::string& str) { m_log.push_back(std::string(GetName().GetCString()) + ":" + str); }

    std::vector<std::string>& m_log;
};
} // namespace ObjectTest
