#pragma once

#include "Util/String.h"
#include "dsp/element/BlockAdapter.h"
#include "dsp/element/CommandFifo.h"
#include "dsp/element/Element.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP
{
class DataTail;
class ElementCommand;
class ElementHost;
class ElementMetadataImpl;

// The base of every element: keeps the host, the name, the audio format and the metadata,
// owns the two command FIFOs and a block adapter, and turns the host-facing operations
// into a few hooks for the derived element (OnProcess, OnProcessMidi, OnReset, the latency
// and tail hooks, OnAudioFormatChanged).
//
// Process drains the commands, then hands the host block through the block adapter and
// cuts every adapter block into pieces of at most GetMaxBlockSize frames for OnProcess,
// in place. In pass-through mode it allocates nothing.
//
// Commands: PostCommand (user-interface thread) queues a command for the processing side
// while the host is processing, or runs it at once under the host's processing lock while
// it is not. Process runs the queued commands' Execute and hands them to the UI FIFO;
// RunUICommands completes them (ExecuteUI, another pass, or OnCommandDone and delete).
class ElementImpl : public Element
{
public:
    // A null host gives the element a standalone host of its own, which never processes:
    // commands then run at once on the posting thread.
    ElementImpl(ElementHost* pHost, const String& strName, float fSampleRate, uint32_t uChannelConfig);

    void Release() override;
    void GetName(uint32_t uMaxLength, char* szName) override;
    bool SupportsRealtime() override { return true; }
    bool SupportsOffline() override { return true; }
    ElementMetadata* GetMetadata() override;
    // User-interface thread.
    void RunUICommands() override;
    bool CanChangeAudioFormat() override { return false; }
    void SetAudioFormat(float fSampleRate, uint32_t uChannelConfig) override;
    float GetSampleRate() override { return m_fSampleRate; }
    uint32_t GetChannelConfig() override { return m_uChannelConfig; }
    uint32_t GetChannelCount() override { return m_uChannelCount; }
    // Unused, as the host's.
    void ReservedHook() override {}
    uint32_t GetLatency() override;
    uint32_t GetSecondaryLatency() override;
    uint32_t GetTail() override;
    // Processing thread.
    void Reset() override;
    // Processing thread, with the host's processing lock held. Never allocates in
    // pass-through mode and never throws.
    void Process(uint32_t uFrames, float** ppBuffers) noexcept override;
    bool RunOffline(ElementOfflineHost* pHost) override;
    // Every command still queued is reported done to the host, then deleted.
    ~ElementImpl() override;

    // Copies the processing-side parameter values to the user-interface side.
    // User-interface thread.
    virtual void SyncParameters() = 0;
    virtual float GetSamplePeriod() { return m_fSamplePeriod; }
    // Where valid input lies in the coming host blocks: from uFirst (when set), uCount
    // frames (when set); an unset value sets no limit.
    virtual void SetValidRange(uint32_t uFirst, bool bFirstSet, uint32_t uCount, bool bCountSet);
    // MIDI events of the current block: one word each (status in bits 24-31, data bytes in
    // bits 16-23 and 8-15) and one frame offset each. Processing thread.
    virtual void ProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept;
    // The largest piece handed to OnProcess (0: no limit).
    virtual uint32_t GetMaxBlockSize() { return 8192; }
    virtual uint32_t GetElementLatency() { return 0; }
    virtual uint32_t GetElementSecondaryLatency() { return GetElementLatency(); }
    virtual uint32_t GetElementTail() { return 0; }
    // Hooks of a derived element; nothing by default.
    virtual void OnReset() {}
    // One piece of audio, processed in place; a channel the host did not supply is null.
    virtual void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept;
    virtual void OnProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept;
    // Whether the offline render writes its result back.
    virtual bool ProducesOfflineOutput() { return true; }
    // True when Process leaves the queued processing-side commands alone (the element
    // calls RunProcessCommands itself).
    virtual bool ProcessesCommandsItself() { return false; }
    virtual void GetOfflineBlockSize(uint32_t* puFrames, bool* pbFixed);
    virtual bool RenderOffline(ElementOfflineHost* pHost);
    virtual void OnAudioFormatChanged(float fSampleRate, uint32_t uChannelConfig);
    // After SyncParameters; nothing by default.
    virtual void OnParametersSynced() {}

    // Hands a command created with new to the element, which owns it from now on.
    // User-interface thread (or any thread that is not the processing thread).
    void PostCommand(ElementCommand* pCommand);
    // The processing-side drain: Execute of every queued command, then to the UI FIFO,
    // which grows as needed. The user-interface thread under the processing lock, or the
    // offline render's thread.
    void RunProcessCommands();
    // The same without ever growing the UI FIFO or waiting for its lock: commands that find
    // it full or busy stay queued for the next call. Processing thread; never allocates.
    void RunProcessCommands(bool bMayGrowReplies) noexcept;

    // A fixed adapter block of uBlockSize frames (0: pass-through); adds uBlockSize - 1
    // frames of latency. Not while Process runs.
    void SetFixedBlockSize(uint32_t uBlockSize);
    // The valid range [*puFirst, *puEnd) of the adapter block being processed; meaningful
    // inside OnProcess.
    void GetBlockValidRange(uint32_t* puFirst, uint32_t* puEnd) const;

    // For derived offline renders: fetches the selection into uStart and uLength and reads
    // it with uMargin frames on each side into tail (channel count, L + 2 * uMargin frames,
    // cleared; frames outside the source stay zero). False when the read fails.
    bool ReadOfflineRange(uint32_t uMargin, DataTail& tail, ElementOfflineHost* pHost, uint64_t& uStart,
                          uint64_t& uLength);
    // Writes buffers of uLength + 2 * uMargin frames whose selection starts uMargin frames
    // in, clipped to the destination. False when the write fails.
    bool WriteOfflineRange(uint64_t uStart, uint64_t uLength, uint32_t uMargin, float** ppBuffers,
                           ElementOfflineHost* pHost);

    ElementHost* GetHost() const { return m_pHost; }
    const String& GetNameString() const { return m_strName; }

protected:
    ElementMetadataImpl* GetMetadataImpl() const { return m_pMetadata.get(); }
    // Children are pumped by RunUICommands and synchronised by SyncParameters; not owned.
    std::vector<ElementImpl*> m_children;

private:
    friend class OfflineRender;

    // Execute and ExecuteUI under the processing lock; true when the command wants
    // another pass, otherwise it has been reported done and deleted.
    bool RunBothSides(ElementCommand* pCommand);
    void Finish(ElementCommand* pCommand);
    void DiscardQueued(CommandFifo& fifo);

    // The host made for an element constructed without one; null otherwise.
    std::unique_ptr<ElementHost> m_pOwnHost;
    ElementHost* const m_pHost;
    std::unique_ptr<ElementMetadataImpl> m_pMetadata;
    String m_strName;
    float m_fSampleRate;
    float m_fSamplePeriod;
    uint32_t m_uChannelConfig;
    uint32_t m_uChannelCount;
    CommandFifo m_processFifo;
    CommandFifo m_uiFifo;
    BlockAdapter m_blockAdapter;
    std::vector<float*> m_channelPointers;
    uint32_t m_uPieceOffset = 0;
    uint32_t m_uValidFirst = 0;
    bool m_bValidFirstSet = false;
    uint32_t m_uValidCount = 0;
    bool m_bValidCountSet = false;
    uint32_t m_uBlockFirstValid = 0;
    uint32_t m_uBlockValidEnd = 0;
    std::vector<ElementCommand*> m_continuing; // RunUICommands' list of commands for another pass
    // Commands posted and not yet reported done: the room the UI FIFO keeps for them.
    // User-interface thread (PostCommand, Finish).
    uint32_t m_uOutstanding = 0;
};
} // namespace DSP
