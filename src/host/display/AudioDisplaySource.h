#pragma once

#include "Util/String.h"
#include "host/engine/SampleRange.h"

#include <cstdint>

namespace UI
{
// What a calculator reads its audio through: the rate, the channel count, the length, a
// read position and four forms of reading. Held by SharedPtr (the display keeps one, a
// clone is another); a calculator keeps a plain pointer, and its display removes the
// calculator's job before it lets go of the source.
//
// A source has no lock: it is read by one calculator at a time, on the updater thread or
// the UI thread (or a worker of the calculator's while that thread waits for it), never on
// two at once.
class AudioDisplaySource
{
public:
    explicit AudioDisplaySource(const String& strName) : m_strName(strName) {}
    virtual ~AudioDisplaySource() = default;

    AudioDisplaySource(const AudioDisplaySource&) = delete;
    AudioDisplaySource& operator=(const AudioDisplaySource&) = delete;

    const String& GetName() const { return m_strName; }

    // Hz of the samples delivered.
    virtual float GetSamplingRate() = 0;
    virtual int32_t GetChannelCount() = 0;
    // Frames that can be read in all.
    virtual uint32_t GetLength() = 0;
    // The frame at which the next read starts.
    virtual Travik::SampleIndex GetPosition() = 0;
    virtual void Seek(Travik::SampleIndex position) = 0;
    // n frames, interleaved; the position advances by the frames delivered. True only when
    // all n arrived.
    virtual bool ReadInterleavedFloat(uint32_t n, float* pDestination) = 0;
    virtual bool ReadInterleavedDouble(uint32_t n, double* pDestination) = 0;
    // n frames, channel c into ppChannels[c]; the frames that did arrive are there even
    // when the result is false. True only when all n arrived.
    virtual bool ReadFloat(uint32_t n, float** ppChannels) = 0;
    virtual bool ReadDouble(uint32_t n, double** ppChannels) = 0;

private:
    String m_strName;
};
} // namespace UI
