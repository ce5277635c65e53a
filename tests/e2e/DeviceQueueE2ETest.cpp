// The shipped tamborohost plays through ALSA on a machine whose only sound card is one the
// test brings: an ALSA plug-in module (the default PCM of an ALSA configuration of the test's)
// that keeps time like a card and writes, for every period it takes, what it still had
// queued to play. The card's own log is judged against what the program says of its device:
// what waits ahead of each period the program hands over is never more than one period, it
// reaches that, and the latency the program states is exactly that period.
#include "ProgramDriver.h"

#include "AlsaClockModulePath.h"

#include <cmath>

namespace
{
using namespace E2E;

// One period the card took.
struct CardLine
{
    unsigned long uPeriod = 0, uBuffer = 0, uQueued = 0, uSize = 0;
    unsigned uRate = 0;
};

std::vector<CardLine> ReadCardLog(const fs::path& log)
{
    std::vector<CardLine> lines;
    std::istringstream in(ReadFile(log));
    for (std::string strLine; std::getline(in, strLine);)
    {
        CardLine line;
        long long iQueued = 0;
        if (std::sscanf(strLine.c_str(), "period %lu buffer %lu rate %u queued %lld size %lu", &line.uPeriod,
                        &line.uBuffer, &line.uRate, &iQueued, &line.uSize) == 5 &&
            iQueued >= 0)
        {
            line.uQueued = (unsigned long)iQueued;
            lines.push_back(line);
        }
    }
    return lines;
}

// What the program says of its device once it is open.
struct StatedDevice
{
    unsigned uFrames = 0, uLatencyMs = 0;
    double dRate = 0.0;
    bool bStated = false;
};

StatedDevice ReadStatedDevice(const std::string& strOut)
{
    StatedDevice device;
    const size_t uAt = strOut.find("tamborohost: the audio device plays ");
    if (uAt != std::string::npos)
        device.bStated = std::sscanf(strOut.c_str() + uAt,
                                     "tamborohost: the audio device plays %u frames a period at %lf Hz, %u ms ahead",
                                     &device.uFrames, &device.dRate, &device.uLatencyMs) == 3;
    return device;
}

class DeviceQueue : public ProgramTest
{
};

TEST_F(DeviceQueue, WhatTheCardHasQueuedAheadOfEachPeriodIsTheLatencyTheProgramStates)
{
    E2E_REQUIRE_SCREEN();
    const char* const pszSystemConfig = "/usr/share/alsa/alsa.conf";
    if (access(pszSystemConfig, R_OK) != 0)
        GTEST_SKIP() << pszSystemConfig << " is missing";
    // ALSA's own configuration, then the test's: no hooks (neither the machine's nor the
    // user's files are read), and the card as the default PCM.
    const fs::path cardLog = Root() / "card.log";
    const fs::path config = Root() / "asound.conf";
    std::ofstream(config) << "!@hooks []\n"
                          << "pcm_type.tamboroclock { lib \"" << TAMBORO_ALSA_CLOCK_MODULE << "\" }\n"
                          << "pcm.!default { type tamboroclock log \"" << cardLog.string() << "\" }\n";
    Program& program = Launch({}, {{"ALSA_CONFIG_PATH", std::string(pszSystemConfig) + ":" + config.string()}});
    ASSERT_TRUE(WaitFor([&] { return ReadStatedDevice(program.Out()).bStated; }, 60000ms))
        << program.Out() << program.Err();
    EXPECT_NE(program.Out().find("playing through ALSA"), std::string::npos) << program.Out();
    // A few seconds of play, as a card sees it.
    WaitFor([&] { return ReadCardLog(cardLog).size() >= 60; }, 30000ms);
    const ::Window window = m_screen.WaitForTitledWindow();
    if (window)
        m_screen.SendDeleteWindow(window);
    program.Wait(30000ms);

    const StatedDevice stated = ReadStatedDevice(program.Out());
    const std::vector<CardLine> lines = ReadCardLog(cardLog);
    ASSERT_GE(lines.size(), 60u) << program.Out() << program.Err();
    const CardLine& first = lines.front();
    std::printf("[   INFO   ] the card: %lu-frame periods, a %lu-frame ring at %u Hz; the program: %u frames, "
                "%u ms ahead\n",
                first.uPeriod, first.uBuffer, first.uRate, stated.uFrames, stated.uLatencyMs);
    EXPECT_EQ(first.uPeriod, stated.uFrames);
    EXPECT_EQ(double(first.uRate), stated.dRate);
    EXPECT_EQ(first.uBuffer, 2 * first.uPeriod);
    EXPECT_EQ(stated.uLatencyMs, unsigned(std::lround(double(first.uPeriod) * 1000.0 / first.uRate)));
    unsigned long uMaxQueued = 0;
    size_t uOther = 0, uOverAPeriod = 0;
    for (const CardLine& line : lines)
    {
        uOther += line.uPeriod != first.uPeriod || line.uSize != line.uPeriod ? 1 : 0;
        uOverAPeriod += line.uQueued > line.uPeriod ? 1 : 0;
        uMaxQueued = std::max(uMaxQueued, line.uQueued);
    }
    EXPECT_EQ(uOther, 0u) << "periods of another size";
    EXPECT_EQ(uOverAPeriod, 0u) << "of " << lines.size() << " periods, these came with more than one queued";
    EXPECT_EQ(uMaxQueued, first.uPeriod);
}
} // namespace
