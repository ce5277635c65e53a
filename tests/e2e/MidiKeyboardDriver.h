#pragma once

// A MIDI keyboard played into the program from outside: the test brings the only MIDI input the
// program finds, a library preloaded in place of PortMidi (tests/e2e/peer/MidiKeyboard.c) whose
// one device, "E2E Keyboard", reads the bytes the test writes into a FIFO as a keyboard puts
// them on the wire, and hands the program what PortMidi's reader would. The program opens every
// input at start; until it has opened this one, a writer's open of the FIFO fails, so the test
// knows when its notes can be heard.
//
// Keyboards differ in how they send a key: most let it go with a note-on of velocity 0 rather
// than a note-off, many send a status byte only where it changes (running status), some send
// on another MIDI channel than the first, and a clock or active sensing byte may come between
// the bytes of a message. A WireForm says which of these the keyboard does; KeyDown and KeyUp
// send a key in that form.

#include "ProgramDriver.h"

#include "MidiKeyboardPath.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace E2E
{
// How a keyboard puts a key's press and release on the wire.
struct WireForm
{
    int iChannel = 0;              // the MIDI channel, 0 to 15
    bool bRunningStatus = false;   // a status byte only where it differs from the last one sent
    bool bReleaseAsNoteOn = false; // a key let go as a note-on of velocity 0, else as a note-off
    bool bRealTimeBetween = false; // a clock byte before each data byte, active sensing after each message
};

class MidiKeyboard
{
public:
    explicit MidiKeyboard(const fs::path& folder) : m_fifo(folder / "keyboard.fifo")
    {
        fs::create_directories(folder);
        if (mkfifo(m_fifo.c_str(), 0600) != 0)
            ADD_FAILURE() << "no FIFO at " << m_fifo << ": " << std::strerror(errno);
    }
    ~MidiKeyboard()
    {
        if (m_iFd >= 0)
            close(m_iFd);
    }
    MidiKeyboard(const MidiKeyboard&) = delete;
    MidiKeyboard& operator=(const MidiKeyboard&) = delete;

    // What a program run needs to find the keyboard. A sanitizer build's run-time asks to be the
    // first library loaded, and refuses to start behind a preloaded one unless told not to check.
    Environment ProgramEnvironment() const
    {
        std::string strPreload = TAMBORO_MIDI_KEYBOARD;
        if (const char* pszPreload = std::getenv("LD_PRELOAD"); pszPreload != nullptr && *pszPreload != '\0')
            strPreload.append(":").append(pszPreload);
        std::string strAsan;
        if (const char* pszAsan = std::getenv("ASAN_OPTIONS"); pszAsan != nullptr && *pszAsan != '\0')
            strAsan.append(pszAsan).append(":");
        strAsan.append("verify_asan_link_order=0");
        return {{"LD_PRELOAD", strPreload}, {"ASAN_OPTIONS", strAsan}, {"E2E_MIDI_KEYBOARD_FIFO", m_fifo.string()}};
    }

    // The FIFO the keyboard writes into: a host that is not ours reads it as its track's notes
    // (FOREIGN_HOST_MIDI of tests/e2e/peer/ForeignHost.c).
    const fs::path& Fifo() const { return m_fifo; }

    // Waits until the program has opened the keyboard's input; true once it has.
    bool WaitForInput(std::chrono::milliseconds limit = 30000ms)
    {
        if (m_iFd < 0)
            WaitFor(
                [&] {
                    m_iFd = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (m_iFd < 0)
                        std::this_thread::sleep_for(10ms);
                    return m_iFd >= 0;
                },
                limit);
        return m_iFd >= 0;
    }

    // A note-on and a note-off on MIDI channel 1 (0 to 15), each with its status byte.
    bool NoteOn(int iNote, int iVelocity, int iChannel = 0) { return Send(0x90 | iChannel, iNote, iVelocity); }
    bool NoteOff(int iNote, int iChannel = 0) { return Send(0x80 | iChannel, iNote, 0); }

    // A key pressed and a key let go, in the form the keyboard sends them (SetForm).
    void SetForm(const WireForm& form) { m_form = form; }
    bool KeyDown(int iNote, int iVelocity) { return Write(Encode(0x90 | m_form.iChannel, iNote, iVelocity, m_form)); }
    bool KeyUp(int iNote) { return Write(Release(iNote)); }
    // A pad tapped: its press and its release in one write, so that the program reads them at
    // once, as it reads a tap quicker than its reads.
    bool Tap(int iNote, int iVelocity)
    {
        std::vector<unsigned char> bytes = Encode(0x90 | m_form.iChannel, iNote, iVelocity, m_form);
        const std::vector<unsigned char> release = Release(iNote);
        bytes.insert(bytes.end(), release.begin(), release.end());
        return Write(bytes);
    }
    // A note struck and let go, as a key is, on MIDI channel iChannel (0 to 15).
    bool Strike(int iNote, int iVelocity = 100, int iChannel = 0)
    {
        if (!NoteOn(iNote, iVelocity, iChannel))
            return false;
        std::this_thread::sleep_for(30ms);
        return NoteOff(iNote, iChannel);
    }
    // Notes struck together, as two pads at once: their note-ons come in one write, so that the
    // program reads them at once; then their note-offs.
    bool StrikeTogether(const std::vector<std::pair<int, int>>& notesAndVelocities)
    {
        std::vector<unsigned char> ons, offs;
        for (const auto& [iNote, iVelocity] : notesAndVelocities)
        {
            const std::vector<unsigned char> on = Encode(0x90, iNote, iVelocity, WireForm());
            ons.insert(ons.end(), on.begin(), on.end());
        }
        for (const auto& [iNote, iVelocity] : notesAndVelocities)
        {
            const std::vector<unsigned char> off = Encode(0x80, iNote, 0, WireForm());
            offs.insert(offs.end(), off.begin(), off.end());
        }
        if (!Write(ons))
            return false;
        std::this_thread::sleep_for(30ms);
        return Write(offs);
    }

    // One message of three bytes, written whole.
    bool Send(int iStatus, int iData1, int iData2) { return Write(Encode(iStatus, iData1, iData2, WireForm())); }

private:
    // A key let go in the keyboard's form: a note-on of velocity 0, or a note-off of the usual
    // release velocity.
    std::vector<unsigned char> Release(int iNote)
    {
        return m_form.bReleaseAsNoteOn ? Encode(0x90 | m_form.iChannel, iNote, 0, m_form)
                                       : Encode(0x80 | m_form.iChannel, iNote, 64, m_form);
    }

    // The bytes of a message of two data bytes in the form, as the keyboard sends it after
    // what it sent before.
    std::vector<unsigned char> Encode(int iStatus, int iData1, int iData2, const WireForm& form)
    {
        std::vector<unsigned char> bytes;
        if (!form.bRunningStatus || iStatus != m_iLastStatus)
            bytes.push_back(static_cast<unsigned char>(iStatus));
        m_iLastStatus = iStatus;
        for (const int iData : {iData1, iData2})
        {
            if (form.bRealTimeBetween)
                bytes.push_back(0xF8);
            bytes.push_back(static_cast<unsigned char>(iData));
        }
        if (form.bRealTimeBetween)
            bytes.push_back(0xFE);
        return bytes;
    }

    // Whole messages in one write. A program that has ended has closed the FIFO: the write then
    // fails, and the signal it raises is taken here rather than ending the test.
    bool Write(const std::vector<unsigned char>& bytes) const
    {
        if (m_iFd < 0)
            return false;
        sigset_t pipe, before;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before);
        const bool bWritten = write(m_iFd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (!bWritten && errno == EPIPE)
        {
            const timespec none{};
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return bWritten;
    }

    fs::path m_fifo;
    int m_iFd = -1;
    WireForm m_form;
    int m_iLastStatus = 0;
};
} // namespace E2E
