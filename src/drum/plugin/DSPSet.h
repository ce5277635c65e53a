#pragma once

#include "plugin/PluginCoreDSPSet.h"

#include <cstdint>

class Plugin;

namespace DSP
{
namespace Drum
{
class Drum;
class DrumState;
} // namespace Drum

// The drum machine's DSP set: its one element, the drum element, made anew for every
// audio format. After the first CreateElements the list holds exactly that element.
class DSPSet : public PluginCoreDSPSet
{
public:
    // pPlugin may be null (then the element has no host and no plug-in core).
    explicit DSPSet(Plugin* pPlugin);
    // Deletes the drum element.
    ~DSPSet() override;

    // Builds a new drum element for the format, then deletes the old one and puts the new
    // one in its place in the list (or appends it). Called with both of the plug-in's
    // locks held, so no block is processed meanwhile.
    void CreateElements(float fSampleRate, uint32_t uChannelConfig) override;

    Drum::Drum* GetDrum() const { return m_pDrum; }

    // The drum state that the drum element of pSet owns: null when pSet is null, not the drum
    // machine's set, or has no element yet. The one way from a plug-in's set to its document.
    static Drum::DrumState* DrumStateOf(PluginCoreDSPSet* pSet);

    // The element's sample rate for a host rate: truncated, negative and NaN give 0.
    static uint32_t ElementSampleRate(float fSampleRate);

private:
    Drum::Drum* m_pDrum = nullptr;
    Plugin* m_pPlugin;
};
} // namespace DSP
