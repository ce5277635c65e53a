#pragma once

#include "Util/Exception/Base.h"

namespace UI::Exception
{
// Every failure of loading a skin or of looking a key up in it. The message is the text a
// caller shows to the user ("Can't find rect 'ChannelFileButtonRect'"). Thrown by value
// through TAMBORO_THROW, caught by reference.
class InvalidSkin : public ::Exception::Base
{
public:
    explicit InvalidSkin(const String& strMessage);
    InvalidSkin(const InvalidSkin&) = default;
    InvalidSkin& operator=(const InvalidSkin&) = default;
    ~InvalidSkin() override;
};
} // namespace UI::Exception
