/*
 * Serves a clip's audio to the display through one edit-list reader, which holds the position and
 * the chosen version. The four read methods all lead to ReadInterleaved, which calls the clip; the
 * per-channel ones go there by way of ReadChannels, which reads into a buffer and then splits the
 * frames by channel. Seek and SelectVersion set where the next read starts.
 */
#include "host/display/AudioDisplayEditListSource.h"

#include "host/display/AudioCanvas.h"
#include "host/engine/Clip.h"

#include "dsp/Vec.h"

#include <limits>
#include <type_traits>

namespace UI
{
AudioDisplayEditListSource::AudioDisplayEditListSource(AudioCanvas* pCanvas, const String& strName, Travik::Clip* pClip,
                                                       std::unique_ptr<Travik::EditList::Reader> pReader)
    : AudioDisplaySource(strName)
    , m_pCanvas(pCanvas)
    , m_pClip(pClip)
    , m_pReader(std::move(pReader))
{
}

// The reader unregisters from its edit list as it goes.
AudioDisplayEditListSource::~AudioDisplayEditListSource() = default;

float AudioDisplayEditListSource::GetSamplingRate()
{
    return m_pCanvas->GetSamplingRate();
}

int32_t AudioDisplayEditListSource::GetChannelCount()
{
    // Without a reader the count is 0, which also makes ReadChannels ask for an empty buffer.
    return m_pReader ? int32_t(m_pReader->pList->GetChannelCount()) : 0;
}

uint32_t AudioDisplayEditListSource::GetLength()
{
    if (!m_pReader)
        return 0;
    const uint64_t uLength = m_pReader->pList->GetLength(m_pReader->uVersion);
    return uint32_t(std::min<uint64_t>(uLength, std::numeric_limits<uint32_t>::max()));
}

Travik::SampleIndex AudioDisplayEditListSource::GetPosition()
{
    return m_pReader ? m_pReader->uPosition : 0;
}

void AudioDisplayEditListSource::Seek(Travik::SampleIndex position)
{
    if (m_pReader)
        m_pReader->Seek(position);
}

// Succeeds only when all n frames arrive: with n = 512, a clip that delivers just 300 leaves 300
// in *puRead and the result is false. The count is zeroed first so that a source without a reader
// reports 0 frames.
template <typename Sample>
bool AudioDisplayEditListSource::ReadInterleaved(uint32_t n, Sample* pDestination, uint32_t* puRead)
{
    *puRead = 0;
    if (!m_pReader)
        return false;
    bool bOk = false;
    if constexpr (std::is_same_v<Sample, float>)
        bOk = m_pClip->ReadFloat(*m_pReader, n, pDestination, puRead, nullptr);
    else
        bOk = m_pClip->ReadDouble(*m_pReader, n, pDestination, puRead, nullptr);
    return bOk && *puRead >= n;
}

bool AudioDisplayEditListSource::ReadInterleavedFloat(uint32_t n, float* pDestination)
{
    uint32_t uRead = 0;
    return ReadInterleaved(n, pDestination, &uRead);
}

bool AudioDisplayEditListSource::ReadInterleavedDouble(uint32_t n, double* pDestination)
{
    uint32_t uRead = 0;
    return ReadInterleaved(n, pDestination, &uRead);
}

template <typename Sample>
bool AudioDisplayEditListSource::ReadChannels(uint32_t n, Sample** ppChannels)
{
    const uint32_t uChannels = uint32_t(GetChannelCount());
    // Multiplied as size_t from the first factor on, not in 32 bits. 512 stereo frames take 4096
    // bytes as float and 8192 as double; both types use the same byte buffer.
    const std::size_t uBytes = std::size_t(n) * uChannels * sizeof(Sample);
    if (m_buffer.size() < uBytes)
        m_buffer.resize(uBytes);
    // The vector's storage comes from operator new, aligned for any sample type.
    Sample* pInterleaved = reinterpret_cast<Sample*>(m_buffer.data());
    uint32_t uRead = 0;
    const bool bOk = ReadInterleaved(n, pInterleaved, &uRead);
    // Exactly the frames that arrived, also after a failed read.
    if constexpr (std::is_same_v<Sample, float>)
        DSP::Vec::DeinterleaveFloat(uChannels, uRead, pInterleaved, ppChannels);
    else
        DSP::Vec::DeinterleaveDouble(uChannels, uRead, pInterleaved, ppChannels);
    return bOk;
}

bool AudioDisplayEditListSource::ReadFloat(uint32_t n, float** ppChannels)
{
    return ReadChannels(n, ppChannels);
}

bool AudioDisplayEditListSource::ReadDouble(uint32_t n, double** ppChannels)
{
    return ReadChannels(n, ppChannels);
}

void AudioDisplayEditListSource::SelectVersion(const checked_uint& version)
{
    if (m_pReader)
        m_pReader->SelectVersion(version);
}

SharedPtr<AudioDisplaySource> AudioDisplayEditListSource::Clone()
{
    // A source without a reader gives a clone without one, whose reads fail in the same way.
    std::unique_ptr<Travik::EditList::Reader> pReader = m_pReader ? m_pReader->CreateReader() : nullptr;
    return SharedPtr<AudioDisplaySource>(
        new AudioDisplayEditListSource(m_pCanvas, GetName(), m_pClip, std::move(pReader)));
}
} // namespace UI
