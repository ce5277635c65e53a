#pragma once

namespace DSP::Drum
{
// A location the drum state may lack (a folder, a file name): the value and whether it is
// set. An unset value is empty.
template <class T>
struct FlaggedValue
{
    T value{};
    bool bSet = false;

    bool operator==(const FlaggedValue& other) const { return bSet == other.bSet && value == other.value; }
};
} // namespace DSP::Drum
