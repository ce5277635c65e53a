#include "UI/Native/NamedCursor.h"

#include "UI/Native/X11WindowSystem.h"

namespace UI::Native
{
namespace
{
// A cursor value of the named kind (the value type keeps its fields for its subclasses).
class NamedCursorValue : public Cursor
{
public:
    explicit NamedCursorValue(const String& strName)
    {
        m_uType = Named;
        m_strName = strName;
    }
};
} // namespace

Cursor MakeNamedCursor(const String& strName, const Size& size, const Point& hotSpot, const uint8_t* pTransparencyBits,
                       const uint8_t* pGreyBits)
{
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    if (!pSystem || !pSystem->RegisterNamedCursor(strName, size, hotSpot, pTransparencyBits, pGreyBits))
        return Cursor();
    return NamedCursorValue(strName);
}
} // namespace UI::Native
