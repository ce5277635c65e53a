#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "object/Object.h"
#include "Util/checked_uint.h"

namespace UI
{
class Button;
class Frame;

// Gathers buttons under unsigned ids and reports the one the user clicked as sigClicked(id).
// An exclusive group keeps at most one button down (radio buttons: checked). Plain buttons
// are switched to ClickOnPress and report at the press; radio buttons report when the user
// checks them. The group draws nothing and does not own its buttons; the signal proxies it
// makes for a button belong to that button, and removing the button from the group (or
// clearing the group) deletes them, so a removed button no longer reaches the group.
// UI thread only.
class ButtonGroup : public Object
{
    TAMBORO_OBJECT(UI::ButtonGroup, Object, SIGNALS((sigClicked, (uint, uId))),
                   SLOTS((slotButtonClicked, (uint, uId)), (slotRadioButtonToggled, (uint, uId)),
                         (slotRadioButtonUserToggled, (uint, uId))))

public:
    // The frame is not used; a parent, when given, takes ownership of the group.
    ButtonGroup(Frame* pFrame, Object* pParent, const String& strName, bool bExclusive);
    ~ButtonGroup() override;
    ButtonGroup(const ButtonGroup&) = delete;
    ButtonGroup& operator=(const ButtonGroup&) = delete;

    // Registers the button under the id, or without one under 0 for an empty group and the
    // greatest id + 1 otherwise. A taken id changes nothing at all.
    void AddButton(Button* pButton, const checked_uint& uId = checked_uint());
    // Erases the first entry holding the button and deletes the proxies the group made for it.
    void RemoveButton(Button* pButton);
    // Erases every entry and deletes the group's proxies; the buttons stay as they are.
    void Clear();

    // Exclusive: the button is the only one down or checked (null: none is). Otherwise only
    // that button is set. Emits nothing.
    void Select(Button* pButton);
    void SelectId(uint32_t uId);
    // The lowest id whose button is down (radio buttons: checked); unset when none is.
    checked_uint GetSelectedId() const;
    Button* GetSelectedButton() const;
    Button* GetButton(uint32_t uId) const;
    void GetButtons(std::vector<Button*>& buttons) const;
    checked_uint GetId(const Button* pButton) const;

    void SetVisible(bool bVisible);
    void SetEnabled(bool bEnabled);
    void SetTransparency(uint8_t uLevel);

    bool IsExclusive() const noexcept { return m_bExclusive; }

    void slotButtonClicked(uint32_t uId);
    void slotRadioButtonToggled(uint32_t uId);
    void slotRadioButtonUserToggled(uint32_t uId);

private:
    class Proxy;
    friend class Proxy;

    static bool IsRadio(const Button* pButton);
    static bool IsOn(const Button* pButton);
    Proxy* MakeProxy(Button* pButton, uint32_t uId, const char* szSignal, const char* szSlot);
    void DeleteProxies(const Button* pButton);
    void ForgetProxy(const Proxy* pProxy);
    void ActivateId(uint32_t uId, bool bEmit);
    void OnRadioToggled(uint32_t uId, bool bEmit);

    std::map<uint32_t, Button*> m_Buttons;
    bool m_bExclusive;
    std::vector<Proxy*> m_Proxies; // alive: a proxy leaves this list when its button deletes it
};
} // namespace UI
