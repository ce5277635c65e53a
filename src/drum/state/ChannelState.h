#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"
#include "drum/engine/DrumLimits.h"
#include "drum/engine/Sample.h"
#include "drum/engine/StepWord.h"
#include "drum/state/ChannelID.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// One channel of the drum document as the UI thread mirrors it: its 100 parts of 64 step
// words, its sample and its mix and sound settings. Held in the drum state's channel list
// through shared handles; UI thread only.
// Its step words are laid out as drum/engine/StepWord.h says.
class ChannelState
{
public:
    static constexpr uint32_t kPatterns = Limits::kPatterns;
    static constexpr uint32_t kSteps = Limits::kSteps;
    // The word of a fresh or cleared step: off, velocity 127.
    static constexpr uint32_t ClearedStepWord(uint32_t uStep) { return StepWord::Cleared(uStep); }
    // What comes from outside (the clipboard, which any program may fill) is checked with it.
    static constexpr bool IsStepWord(uint32_t uWord) { return StepWord::IsWellFormed(uWord); }

    // Every part cleared, the settings at their defaults, no sample; the identifier and
    // MIDI note as given and the sample path stored through SetSamplePath.
    ChannelState(ChannelID id, int32_t iMIDINote, const FilePath& samplePath = FilePath());

    // Stores the path and takes its file name as the sample name (empty for an empty path).
    void SetSamplePath(const FilePath& path);

    std::vector<std::vector<uint32_t>> m_Parts;
    uint32_t m_uSampleFrames = 0;
    bool m_bHasSample = false;
    ChannelID m_ID = 0;
    uint32_t m_uOutputBus = 0; // 0 the main bus, 1 to 7 the auxiliary buses
    int32_t m_iMIDINote = 60;
    int32_t m_iChokeGroup = 0;
    bool m_bSelected = false;
    bool m_bMute = false;
    bool m_bSolo = false;
    float m_fPan = 0.0f;          // -1 to 1
    float m_fVolume = 0.8f;       // 0 to 1
    int32_t m_iBitDepthIndex = 0; // 0 full, 1 to 3 reduce to 12, 8, 4 bits
    int32_t m_iPitch = 0;         // cents
    float m_fHighpass = 20.0f;    // Hz
    float m_fLowpass = 19000.0f;  // Hz
    float m_fDecay = 1.0f;        // 1 is no decay
    FilePath m_SamplePath;
    String m_SampleName;
    // The file of a sample that did not fit in memory when the kit was opened, and its
    // identity then: the channel keeps the path, and a save that copies the kit's samples
    // carries the file while it is unchanged.
    FilePath m_UnloadedSamplePath;
    Sample::FileIdentity m_UnloadedSampleIdentity;
};
} // namespace DSP::Drum
