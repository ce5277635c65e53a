#pragma once

#include "Util/checked_bool.h"
#include "Util/checked_float.h"
#include "drum/state/ChannelID.h"
#include "drum/state/DrumEdit.h"

namespace DSP::Drum
{
// The change of a channel's mute, solo, pan and volume, each optional: a component whose
// value is not valid is left alone, and its old value is not valid either.
class SetChannelParametersEdit : public DrumEdit
{
public:
    struct Values
    {
        checked_bool mute;
        checked_bool solo;
        checked_float pan;
        checked_float volume;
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
