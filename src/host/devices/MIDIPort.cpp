/*
 * Moves MIDI events between a PortMidi stream and the host's event type. Input is read in batches
 * that several readers share, tracked by the ids already served; output is converted and written
 * in chunks. Both directions go through the same scratch buffer, and a port without a stream reads
 * and writes nothing.
 */
#include "host/devices/MIDIPort.h"

#include <algorithm>
#include <cmath>

namespace Travik
{
MIDIPort::MIDIPort(MIDIBackend& backend, bool bInput, int32_t iDeviceId)
    : m_backend(backend)
    , m_bInput(bInput)
    , m_iDeviceId(iDeviceId)
    , m_scratch(size_t(kMaxBatch))
{
    m_readerIds.reserve(kReservedReaders);
    m_batch.reserve(size_t(kMaxBatch));
}

MIDIPort::~MIDIPort()
{
    Close();
}

bool MIDIPort::Open()
{
    // A second open would overwrite the stream pointer, and the first stream could no longer be
    // closed.
    if (m_pStream != nullptr)
        return false;
    PortMidiStream* pStream = nullptr;
    const PmError error =
        m_bInput ? m_backend.OpenInput(&pStream, m_iDeviceId) : m_backend.OpenOutput(&pStream, m_iDeviceId);
    if (error != pmNoError)
        return false;
    m_pStream = pStream;
    return m_pStream != nullptr;
}

void MIDIPort::Close()
{
    if (m_pStream == nullptr)
        return;
    m_backend.Close(m_pStream);
    m_pStream = nullptr;
}

// The status is the lowest byte: 0x643C91 gives command 0x90, channel 1, data 0x3C and 0x64.
MIDIEvent MIDIPort::FromPortMidi(PmMessage message)
{
    MIDIEvent event;
    event.uChannel = uint8_t(message & 0x0F);
    event.uCommand = uint8_t(message & 0xF0);
    event.uData1 = uint8_t((message >> 8) & 0xFF);
    event.uData2 = uint8_t((message >> 16) & 0xFF);
    return event;
}

PmEvent MIDIPort::ToPortMidi(const MIDIEvent& event)
{
    PmEvent out{};
    out.message = Pm_Message(event.uCommand | event.uChannel, event.uData1, event.uData2);
    // Rounded half away from zero, within the range of a PortMidi time stamp.
    const double dTime = std::clamp(std::round(event.dTime), double(INT32_MIN), double(INT32_MAX));
    // A NaN passes through round and clamp, and converting it to an integer is undefined, so it
    // becomes 0.
    out.timestamp = std::isnan(dTime) ? 0 : PmTimestamp(dTime);
    return out;
}

void MIDIPort::ReadEvents(std::vector<MIDIEvent>& out, int32_t iReaderId)
{
    if (!m_bInput || m_pStream == nullptr)
        return;
    // An empty id list means that no batch is current; an id already listed means this reader has
    // had the batch.
    if (m_readerIds.empty() || std::find(m_readerIds.begin(), m_readerIds.end(), iReaderId) != m_readerIds.end())
    {
        m_readerIds.clear();
        m_batch.clear();
        // A read error counts as no events, so this round's readers get an empty batch.
        const int iRead = std::max(0, m_backend.Read(m_pStream, m_scratch.data(), kMaxBatch));
        for (int i = 0; i < std::min(iRead, kMaxBatch); ++i)
            m_batch.push_back(FromPortMidi(m_scratch[size_t(i)].message));
    }
    out.assign(m_batch.begin(), m_batch.end());
    m_readerIds.push_back(iReaderId);
}

void MIDIPort::WriteEvents(const std::vector<MIDIEvent>& events)
{
    if (m_bInput || m_pStream == nullptr)
        return;
    // 2500 events go out as writes of 1024, 1024 and 452.
    for (size_t uFirst = 0; uFirst < events.size(); uFirst += size_t(kMaxBatch))
    {
        const size_t uCount = std::min(events.size() - uFirst, size_t(kMaxBatch));
        for (size_t i = 0; i < uCount; ++i)
            m_scratch[i] = ToPortMidi(events[uFirst + i]);
        m_backend.Write(m_pStream, m_scratch.data(), int32_t(uCount));
    }
}

int32_t MIDIPort::Flush()
{
    // With no ids left, the next ReadEvents reads afresh, whoever asks.
    m_readerIds.clear();
    m_batch.clear();
    // PortMidi's answer for a stream that is not there.
    if (m_pStream == nullptr)
        return pmBadPtr;
    return m_backend.Read(m_pStream, m_scratch.data(), kMaxBatch);
}
} // namespace Travik
