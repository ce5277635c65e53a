#pragma once

#include <cstdint>

namespace UI
{
// Receives the keys of a host window before or after its frame (the plug-in editor installs
// itself as the pre-handler). True when it consumed the key. UI thread only.
class KeyboardMessageHandler
{
public:
    virtual ~KeyboardMessageHandler() = default;
    virtual bool HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char cChar, uint32_t uModifiers, bool bRepeat) = 0;
};
} // namespace UI
