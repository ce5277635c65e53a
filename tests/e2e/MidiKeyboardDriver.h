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
#include <utility>
#include <vector>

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
    // A note struck and let go, as a key is, on MIDI channel iChannel (0 to 15).
    bool Strike(int iNote, int iVelocity = 100, int iChannel = 0) const
    {
        if (!NoteOn(iNote, iVelocity, iChannel))
            return false;
        std::this_thread::sleep_for(30ms);
        return NoteOff(iNote, iChannel);
    }
    // Notes struck together, as two pads at once: their note-ons come in one write, so that the
    // program reads them at once; then their note-offs.
    bool StrikeTogether(const std::vector<std::pair<int, int>>& notesAndVelocities) const
    {
        std::vector<unsigned char> ons, offs;
        for (const auto& [iNote, iVelocity] : notesAndVelocities)
        {
            ons.insert(ons.end(), {0x90, static_cast<unsigned char>(iNote), static_cast<unsigned char>(iVelocity)});
            offs.insert(offs.end(), {0x80, static_cast<unsigned char>(iNote), 0});
        }
        if (!Write(ons))
            return false;
        std::this_thread::sleep_for(30ms);
        return Write(offs);
    }

    // One message of three bytes, written whole.
    bool Send(int iStatus, int iData1, int iData2) const
    {
        return Write({static_cast<unsigned char>(iStatus), static_cast<unsigned char>(iData1),
                      static_cast<unsigned char>(iData2)});
    }

private:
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
};
} // namespace E2E
