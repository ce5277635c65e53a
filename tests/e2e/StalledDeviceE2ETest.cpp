// A sound device that stops taking data, or that blocks while it opens, as a hung sound server
// or a stuck USB device does, or whose sink goes away. The user's ALSA configuration
// (~/.asoundrc in the test's own home) makes the default PCM a file sink into a FIFO that the
// test makes: held by a reader that never reads, the program's writes stall once the pipe is
// full; held by nobody, opening it blocks; let go by its reader, the next write fails. Judged
// from outside: the window's pixels, the standard output and error, the saved kit, the
// process's end and status.

#include "KitEditDriver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace E2E;

class StalledDevice : public KitEditTest
{
protected:
    void SetUp() override
    {
        KitEditTest::SetUp();
        InstallFactoryKit(); // a kit that plays, so that the device is written to
    }
    void TearDown() override
    {
        StopHolding();
        KitEditTest::TearDown();
    }

    // Makes the default PCM a file sink into a new FIFO of that name.
    void UseFifo(const std::string& strName)
    {
        m_fifo = Root() / strName;
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        UseSink(m_fifo.string());
    }
    // Makes the default PCM a file sink into the file, or into the command of a "|command".
    void UseSink(const std::string& strFile) const
    {
        std::ofstream(Home() / ".asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \"" << strFile << "\" format \"raw\" }\n";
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

// The device's sink goes away while the program plays into it: a recorder the frames are piped
// to ends, or the reader of the FIFO leaves, and the next write raises SIGPIPE. The program
// lives on: it says that the sound card failed and that the null device plays, the step
// clicked is in the kit that Save writes, and it ends with status 0 when its window is closed.
TEST_F(StalledDevice, ADeviceWhoseSinkGoesAwayFailsAsADeviceAndTheKitIsKept)
{
    E2E_REQUIRE_SCREEN();
    const struct
    {
        const char* pszHow;
        bool bFifo;
    } ways[] = {{"a recorder that ends", false}, {"a FIFO whose reader leaves", true}};
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.pszHow);
        InstallFactoryKit();
        if (way.bFifo)
        {
            UseFifo("left.fifo");
            HoldFifoWithoutReading();
        }
        else
            UseSink("|head -c 300000 >/dev/null");
        Program& program = Launch();
        ASSERT_TRUE(WaitForReadyEditor(program));
        const Shot clean = KitName();
        if (way.bFifo)
        {
            EXPECT_NE(program.Out().find("tamborohost: playing through ALSA"), std::string::npos) << program.Out();
            ASSERT_TRUE(WaitForFullPipe()) << "the device never filled the pipe\n" << program.Err();
        }
        ASSERT_TRUE(ToggleStep(StepCell(0, 1))) << program.Err();
        StopHolding();
        const auto said = [&] {
            return program.Err().find("tamborohost: the sound card failed: playing through the null device") !=
                   std::string::npos;
        };
        WaitFor([&] { return said() || !program.IsRunning(); }, 15000ms);
        ASSERT_TRUE(program.IsRunning()) << "ended with status " << program.Wait(0ms) << "\n" << program.Err();
        ASSERT_TRUE(said()) << program.Out() << program.Err();
        ASSERT_TRUE(ShowsChangedThenSaves(clean, "a step clicked"));
        const KitRead kit = ReadKitFile(KitFile());
        ASSERT_FALSE(kit.channels.empty());
        EXPECT_EQ(kit.channels[0].steps, (std::vector<int>{0, 4, 24, 40}));
        m_screen.SendDeleteWindow(EditorWindow());
        EXPECT_EQ(program.Wait(kEndDeadline), 0) << "still running, or failed\n" << program.Err();
    }
}
