#pragma once

#include <cstdint>

// What the standalone main window asks of the core it shows. The program implements it over
// its plug-in hook; tests put a recording stand-in here. UI thread, except Process, which
// also runs on the audio thread while the engine plays (never both at once: file processing
// stops the engine first).
class StandaloneCore
{
public:
    // The host message that asks the core to open a document: a path of at most 1023 bytes,
    // NUL-terminated, in a 1024-byte buffer.
    static constexpr uint32_t kOpenDocumentMessage = 0x800680a2;
    static constexpr uint32_t kDocumentBufferSize = 1024;
    // The host messages of the recovery copy, without data: the program ends without its
    // display (a changed kit is kept); the program has started (a kept kit is offered).
    // The first answers 0 when a copy was written.
    static constexpr uint32_t kKeepRecoverableMessage = 0x800680a3;
    static constexpr uint32_t kOfferRecoveryMessage = 0x800680a4;

    StandaloneCore() = default;
    StandaloneCore(const StandaloneCore&) = delete;
    StandaloneCore& operator=(const StandaloneCore&) = delete;
    virtual ~StandaloneCore() = default;

    // The core's editor is asked whether the window may close (it may offer to save a
    // changed document); false keeps the window open.
    virtual bool ConfirmClose() = 0;
    // Hands a document to the core to open.
    virtual void OpenDocument(const char (&acPath)[kDocumentBufferSize]) = 0;
    // The core's editor, a child of the main window, closes: called before the main window
    // goes, so the editor takes its own window down while its parent still exists.
    virtual void CloseEditor() {}
    // The rate of the audio the core will process from now on.
    virtual void SetSampleRate(float fRate) = 0;
    // One block of two channels, processed in place.
    virtual void Process(uint32_t uFrames, float** ppBuffers) = 0;
};
