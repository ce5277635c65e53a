#pragma once

#include <cstdint>
#include <map>

#include "UI/Color.h"
#include "Util/String.h"

namespace UI
{
// Named colours and named 8-bit values, one palette per UI context (which makes it and
// deletes it with itself). Names are compared byte by byte, with regard to case; colours
// and values are separate tables, so one name may be in both. Entries are never removed.
// UI thread only.
class Palette
{
public:
    Palette() = default;
    virtual ~Palette() = default;
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    // 0 for a name never set.
    Color GetColor(const String& strName) const;
    uint8_t GetValue(const String& strName) const;
    // Insert the name or replace what it holds.
    void SetColor(const String& strName, Color colour);
    void SetValue(const String& strName, uint8_t uValue);

private:
    std::map<String, Color> m_colors;
    std::map<String, uint8_t> m_values;
};
} // namespace UI
