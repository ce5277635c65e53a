// A sound device that stops taking data, or that blocks while it opens, as a hung sound server
// or a stuck USB device does. The user's ALSA configuration (~/.asoundrc in the test's own home)
// makes the default PCM a file sink into a FIFO that the test makes: held by a reader that never
// reads, the program's writes stall once the pipe is full; held by nobody, opening it blocks.
// Judged from outside: the window's pixels, the standard output, the process's end and status.

#include "ProgramDriver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace E2E;

class StalledDevice : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InstallFactoryKit(); // a kit that plays, so that the device is written to
    }
    void TearDown() override
    {
        StopHolding();
        ProgramTest::TearDown();
    }

    // Makes the default PCM a file sink into a new FIFO of that name.
    void UseFifo(const std::string& strName)
    {
        m_fifo = Root() / strName;
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        std::ofstream(Home() / ".asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \"" << m_fifo.string() << "\" format \"raw\" }\n";
    }
    // Holds the FIFO open for reading and never reads: the device takes a pipe's worth, then
    // no more.
    void HoldFifoWithoutReading()
    {
        m_iReader = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_iReader, 0);
    }
    void StopHolding()
    {
        if (m_iReader >= 0)
            close(m_iReader);
        m_iReader = -1;
    }
    // True once the program has as good as filled the pipe: with nobody reading, its device's
    // next write waits for good.
    bool WaitForFullPipe() const
    {
        const int iCapacity = fcntl(m_iReader, F_GETPIPE_SZ);
        return WaitFor(
            [&] {
                int iQueued = 0;
                return ioctl(m_iReader, FIONREAD, &iQueued) == 0 && iQueued + 4096 >= iCapacity;
            },
            30000ms);
    }

    static constexpr auto kEndDeadline = 15000ms;

private:
    fs::path m_fifo;
    int m_iReader = -1;
};
} // namespace

// The device stops taking data while the kit plays. The window still closes, and the process
// ends with status 0 within the deadline, whether its window is closed or it is told to end.
TEST_F(StalledDevice, TheProgramEndsInTimeWhenTheDeviceStopsTakingData)
{
    E2E_REQUIRE_SCREEN();
    const struct
    {
        const char* pszHow;
        bool bSignal;
    } ways[] = {{"window closed", false}, {"SIGTERM", true}};
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.pszHow);
        UseFifo(std::string(way.bSignal ? "signalled" : "closed") + ".fifo");
        HoldFifoWithoutReading();
        Program& program = Launch();
        ASSERT_TRUE(WaitForEditor(program));
        EXPECT_NE(program.Out().find("tamborohost: playing through ALSA"), std::string::npos) << program.Out();
        ASSERT_TRUE(WaitForFullPipe()) << "the device never filled the pipe\n" << program.Err();
        if (way.bSignal)
            program.Signal(SIGTERM);
        else
            m_screen.SendDeleteWindow(EditorWindow());
        EXPECT_EQ(program.Wait(kEndDeadline), 0) << "still running, or failed\n" << program.Err();
        StopHolding();
    }
}

// Nobody holds the FIFO: the device blocks while it opens. The editor still draws itself, the
// program says it plays through the null device, and it ends when its window is closed.
TEST_F(StalledDevice, ADeviceThatBlocksWhileOpeningHoldsNeitherTheEditorNorTheEnd)
{
    E2E_REQUIRE_SCREEN();
    UseFifo("unopened.fifo");
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    EXPECT_TRUE(WaitFor([&] {
        return program.Out().find("tamborohost: no sound card: playing through the null device") != std::string::npos;
    })) << program.Out();
    m_screen.SendDeleteWindow(EditorWindow());
    EXPECT_EQ(program.Wait(kEndDeadline), 0) << "still running, or failed\n" << program.Err();
}

// The device that blocked while opening answers once the FIFO gets its reader: the program
// takes it over from the null device, says so, and its frames fill the pipe. Nobody reads
// them, so it stalls again, and still ends when its window is closed.
TEST_F(StalledDevice, ADeviceThatAnswersLateTakesOverFromTheNullDevice)
{
    E2E_REQUIRE_SCREEN();
    UseFifo("late.fifo");
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(WaitFor([&] {
        return program.Out().find("tamborohost: no sound card: playing through the null device") != std::string::npos;
    })) << program.Out();
    HoldFifoWithoutReading();
    EXPECT_TRUE(WaitFor([&] {
        return program.Out().find("tamborohost: the sound card answered: playing through ALSA") != std::string::npos;
    })) << program.Out();
    EXPECT_TRUE(WaitForFullPipe()) << "the device was never written to\n" << program.Err();
    m_screen.SendDeleteWindow(EditorWindow());
    EXPECT_EQ(program.Wait(kEndDeadline), 0) << "still running, or failed\n" << program.Err();
}
