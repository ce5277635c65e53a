/*
 * Passes the message to the base exception and defines the destructor out of line.
 */
#include "drum/UI/InvalidSkin.h"

namespace UI::Exception
{
InvalidSkin::InvalidSkin(const String& strMessage) : ::Exception::Base(strMessage) {}

InvalidSkin::~InvalidSkin() = default;
} // namespace UI::Exception
