/*
 * Keeps named colours and 8-bit values in two maps; lookups go through find, so an unknown name
 * adds no entry and reads like a stored 0.
 */
#include "UI/Palette.h"

namespace UI
{
Color Palette::GetColor(const String& strName) const
{
    const auto it = m_colors.find(strName);
    return it == m_colors.end() ? 0 : it->second;
}

uint8_t Palette::GetValue(const String& strName) const
{
    const auto it = m_values.find(strName);
    return it == m_values.end() ? 0 : it->second;
}

void Palette::SetColor(const String& strName, Color colour)
{
    m_colors[strName] = colour;
}

void Palette::SetValue(const String& strName, uint8_t uValue)
{
    m_values[strName] = uValue;
}
} // namespace UI
