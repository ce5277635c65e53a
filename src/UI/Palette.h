#pragma once

namespace UI
{
// STAND-IN until the widgets bring the palette: the UI context owns one and uses nothing of it.
class Palette
{
public:
    Palette() = default;
    virtual ~Palette() = default;
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;
};
} // namespace UI
