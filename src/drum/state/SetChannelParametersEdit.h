#pragma once

#include "drum/state/ChannelID.h"
#include "drum/state/DrumEdit.h"

#include <optional>

namespace DSP::Drum
{
// The change of a channel's mute, solo, pan and volume, each optional: a component without a
// value is left alone, and its old value has none either. The engine command carries the same
// optional values.
class SetChannelParametersEdit : public DrumEdit
{
public:
    struct Values
    {
        std::optional<bool> mute;
        std::optional<bool> solo;
        std::optional<float> pan;
        std::optional<float> volume;
    };

    SetChannelParametersEdit(DrumState* pState, const String& strText, bool bGroupStart, ChannelID idChannel,
                             const Values& newValues, const Values& oldValues);

    // The mirror stores pan as given and volume limited to its range; the engine command
    // carries the values exactly as the edit holds them (the engine limits them itself).
    void Redo() override;
    void Undo() override;

    ChannelID GetChannelID() const { return m_ChannelID; }
    const Values& GetNewValues() const { return m_New; }
    const Values& GetOldValues() const { return m_Old; }

private:
    void Apply(const Values& values);

    ChannelID m_ChannelID;
    Values m_New;
    Values m_Old;
};
} // namespace DSP::Drum
