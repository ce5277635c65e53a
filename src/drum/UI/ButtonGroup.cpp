#include "drum/UI/ButtonGroup.h"

#include <algorithm>

#include "UI/Button.h"
#include "UI/RadioButton.h"
#include "object/SignalProxy.h"

namespace UI
{
// A proxy that tells its group when it dies with its button, so that the group never
// deletes a proxy twice. It keeps the proxy's class name.
class ButtonGroup::Proxy : public Util::SignalProxy
{
public:
    Proxy(ButtonGroup* pGroup, const Button* pButton, uint32_t uId)
        : Util::SignalProxy("SignalProxy", uId, false, nullptr)
        , m_pGroup(pGroup)
        , m_pButton(pButton)
    {
    }
    ~Proxy() override
    {
        if (m_pGroup)
            m_pGroup->ForgetProxy(this);
    }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    const Button* GetButton() const noexcept { return m_pButton; }
    void DetachGroup() noexcept { m_pGroup = nullptr; }

private:
    ButtonGroup* m_pGroup;
    const Button* m_pButton;
};

ButtonGroup::ButtonGroup(Frame*, Object* pParent, const String& strName, bool bExclusive)
    : Object(strName)
    , m_bExclusive(bExclusive)
{
    if (pParent)
        pParent->TakeOwnership(this);
}

ButtonGroup::~ButtonGroup()
{
    for (Proxy* pProxy : m_Proxies)
        pProxy->DetachGroup();
}

bool ButtonGroup::IsRadio(const Button* pButton)
{
    return pButton->Inherits("UI::RadioButton", true);
}

bool ButtonGroup::IsOn(const Button* pButton)
{
    return IsRadio(pButton) ? static_cast<const RadioButton*>(pButton)->m_bChecked : pButton->m_bDown;
}

ButtonGroup::Proxy* ButtonGroup::MakeProxy(Button* pButton, uint32_t uId, const char* szSignal, const char* szSlot)
{
    auto* pProxy = new Proxy(this, pButton, uId);
    pButton->TakeOwnership(pProxy);
    Connect(pButton, szSignal, pProxy, "1slotProxyUInt()");
    Connect(pProxy, "2sigProxy(uint)", this, szSlot);
    m_Proxies.push_back(pProxy);
    return pProxy;
}

void ButtonGroup::AddButton(Button* pButton, const checked_uint& uGiven)
{
    if (!pButton)
        return;
    uint32_t uId = 0;
    if (uGiven)
        uId = uGiven.uValue;
    else if (!m_Buttons.empty())
        uId = m_Buttons.rbegin()->first + 1;
    if (m_Buttons.count(uId))
        return;
    if (IsRadio(pButton))
    {
        MakeProxy(pButton, uId, "2sigToggled()", "1slotRadioButtonToggled(uint)");
        MakeProxy(pButton, uId, "2sigUserToggled()", "1slotRadioButtonUserToggled(uint)");
    }
    else
    {
        pButton->m_iMode = Button::ClickOnPress;
        MakeProxy(pButton, uId, "2sigClicked()", "1slotButtonClicked(uint)");
    }
    m_Buttons[uId] = pButton;
}

void ButtonGroup::DeleteProxies(const Button* pButton)
{
    std::vector<Proxy*> doomed;
    for (Proxy* pProxy : m_Proxies)
        if (pProxy->GetButton() == pButton)
            doomed.push_back(pProxy);
    for (Proxy* pProxy : doomed)
        delete pProxy; // leaves m_Proxies and its owner's list through the destructors
}

void ButtonGroup::ForgetProxy(const Proxy* pProxy)
{
    m_Proxies.erase(std::remove(m_Proxies.begin(), m_Proxies.end(), pProxy), m_Proxies.end());
    // A button's proxies go with it: once the last one is gone, so is the button, and the
    // group must not keep its address (a later Select would reach freed memory).
    const Button* pButton = pProxy->GetButton();
    const bool bOthers = std::any_of(m_Proxies.begin(), m_Proxies.end(),
                                     [pButton](const Proxy* p) { return p->GetButton() == pButton; });
    if (!bOthers)
        std::erase_if(m_Buttons, [pButton](const auto& entry) { return entry.second == pButton; });
}

void ButtonGroup::RemoveButton(Button* pButton)
{
    for (auto it = m_Buttons.begin(); it != m_Buttons.end(); ++it)
        if (it->second == pButton)
        {
            m_Buttons.erase(it);
            // The same button under another id keeps its proxies.
            if (!GetId(pButton))
                DeleteProxies(pButton);
            return;
        }
}

void ButtonGroup::Clear()
{
    m_Buttons.clear();
    while (!m_Proxies.empty())
        delete m_Proxies.back();
}

void ButtonGroup::Select(Button* pSelected)
{
    for (const auto& [uId, pButton] : m_Buttons)
    {
        if (!m_bExclusive && pButton != pSelected)
            continue;
        const bool bOn = pButton == pSelected;
        if (IsRadio(pButton))
            static_cast<RadioButton*>(pButton)->SetChecked(bOn);
        else
            pButton->SetDown(bOn);
    }
}

void ButtonGroup::SelectId(uint32_t uId)
{
    Select(GetButton(uId));
}

checked_uint ButtonGroup::GetSelectedId() const
{
    for (const auto& [uId, pButton] : m_Buttons)
        if (IsOn(pButton))
            return uId;
    return checked_uint();
}

Button* ButtonGroup::GetSelectedButton() const
{
    const checked_uint uId = GetSelectedId();
    return uId ? GetButton(uId.uValue) : nullptr;
}

Button* ButtonGroup::GetButton(uint32_t uId) const
{
    const auto it = m_Buttons.find(uId);
    return it == m_Buttons.end() ? nullptr : it->second;
}

void ButtonGroup::GetButtons(std::vector<Button*>& buttons) const
{
    for (const auto& entry : m_Buttons)
        buttons.push_back(entry.second);
}

checked_uint ButtonGroup::GetId(const Button* pButton) const
{
    for (const auto& [uId, pEntry] : m_Buttons)
        if (pEntry == pButton)
            return uId;
    return checked_uint();
}

void ButtonGroup::SetVisible(bool bVisible)
{
    for (const auto& entry : m_Buttons)
    {
        if (bVisible)
            entry.second->Show();
        else
            entry.second->Hide();
    }
}

void ButtonGroup::SetEnabled(bool bEnabled)
{
    for (const auto& entry : m_Buttons)
        entry.second->SetEnabled(bEnabled);
}

void ButtonGroup::SetTransparency(uint8_t uLevel)
{
    for (const auto& entry : m_Buttons)
        entry.second->SetTransparency(uLevel);
}

void ButtonGroup::slotButtonClicked(uint32_t uId)
{
    ActivateId(uId, true);
}

void ButtonGroup::slotRadioButtonToggled(uint32_t uId)
{
    OnRadioToggled(uId, false);
}

void ButtonGroup::slotRadioButtonUserToggled(uint32_t uId)
{
    OnRadioToggled(uId, true);
}

void ButtonGroup::ActivateId(uint32_t uId, bool bEmit)
{
    if (m_bExclusive)
        for (const auto& [uEntry, pButton] : m_Buttons)
        {
            if (uEntry == uId)
                pButton->SetDown(true);
            else if (IsRadio(pButton))
                static_cast<RadioButton*>(pButton)->SetChecked(false);
            else
                pButton->SetDown(false);
        }
    if (bEmit)
        sigClicked(uId);
}

void ButtonGroup::OnRadioToggled(uint32_t uId, bool bEmit)
{
    const Button* pButton = GetButton(uId);
    if (pButton && IsRadio(pButton) && static_cast<const RadioButton*>(pButton)->m_bChecked)
        ActivateId(uId, bEmit);
}
} // namespace UI
