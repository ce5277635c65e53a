/*
 * Builds small cursor values and hands them to the window system, which registers named shapes and
 * makes a cursor current.
 */
#include "UI/Cursor.h"

#include "UI/Native/WindowSystem.h"

namespace UI
{
// The strict comparison also turns 17 into the arrow, since no name comes with it: 16 stays, 17
// becomes 0.
Cursor::Cursor(uint32_t uType) noexcept : m_uType(uType < Named ? uType : uint32_t(Arrow)) {}

Cursor::Cursor(const String& strName, const Size& size, const Point& hotSpot, const uint8_t* pTransparencyBits,
               const uint8_t* pGreyBits)
{
    if (Native::GetWindowSystem()->RegisterNamedCursor(strName, size, hotSpot, pTransparencyBits, pGreyBits))
    {
        m_uType = Named;
        m_strName = strName;
    }
}

bool Cursor::operator==(const Cursor& other) const
{
    if (m_uType != other.m_uType)
        return false;
    return m_uType != Named || m_strName == other.m_strName;
}

void Cursor::Apply() const
{
    Native::GetWindowSystem()->ApplyCursor(*this);
}
} // namespace UI

namespace UI::Native
{
void SetArrowCursor()
{
    Cursor().Apply();
}
} // namespace UI::Native
