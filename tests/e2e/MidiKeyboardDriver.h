#pragma once

// A MIDI keyboard played into the program from outside: the test brings the only MIDI input the
// program finds, a library preloaded in place of PortMidi (tests/e2e/peer/MidiKeyboard.c) whose
// one device, "E2E Keyboard", reads the messages the test writes into a FIFO. The program opens
// every input at start; until it has opened this one, a writer's open of the FIFO fails, so
// the test knows when its notes can be heard.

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

namespace E2E
{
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

    // A note-on and a note-off on MIDI channel 1 (0 to 15).
    bool NoteOn(int iNote, int iVelocity, int iChannel = 0) const { return Send(0x90 | iChannel, iNote, iVelocity); }
    bool NoteOff(int iNote, int iChannel = 0) const { return Send(0x80 | iChannel, iNote, 0); }
    // A note struck and let go, as a key is: held for the moment a finger holds it.
    bool Strike(int iNote, int iVelocity = 100) const
    {
        if (!NoteOn(iNote, iVelocity))
            return false;
        std::this_thread::sleep_for(30ms);
        return NoteOff(iNote);
    }

    // One message of three bytes, written whole. A program that has ended has closed the FIFO:
    // the write then fails, and the signal it raises is taken here rather than ending the test.
    bool Send(int iStatus, int iData1, int iData2) const
    {
        if (m_iFd < 0)
            return false;
        const unsigned char acMessage[3] = {static_cast<unsigned char>(iStatus), static_cast<unsigned char>(iData1),
                                            static_cast<unsigned char>(iData2)};
        sigset_t pipe, before;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before);
        const bool bWritten = write(m_iFd, acMessage, sizeof acMessage) == ssize_t(sizeof acMessage);
        if (!bWritten && errno == EPIPE)
        {
            const timespec none{};
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return bWritten;
    }

private:
    fs::path m_fifo;
    int m_iFd = -1;
};
} // namespace E2E
