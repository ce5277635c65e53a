// The shipped core in a host that is not ours, handed sample rates that no audio uses: a rate of
// 1 Hz had it convert the start-up kit's samples for minutes and gigabytes. The C host
// (peer/RateHost.c) runs as a child of the test, with a deadline, judged from outside by its
// exit, its output and the largest memory it held.

#include "PeerHostDriver.h"

#include "RateHostPath.h"

namespace
{
using namespace E2E;

class HostileRates : public PeerHostTest
{
protected:
    void SetUp() override
    {
        PeerHostTest::SetUp();
        InstallFactoryKit(); // the kit whose samples a rate is applied to
    }

    // Runs the rate host with the arguments, and waits for it at most until the deadline.
    HostRun RunHost(const std::vector<std::string>& rates, std::chrono::seconds deadline = 60s) const
    {
        std::vector<std::string> arguments = {TAMBORO_RATE_HOST, CoreModule()};
        arguments.insert(arguments.end(), rates.begin(), rates.end());
        return RunPeerHost(arguments, deadline, "rate-host.txt");
    }

    // The output's line that begins with the word ("onsets", "output").
    static std::string Line(const std::string& strOut, const std::string& strWord)
    {
        const size_t uAt = strOut.find("\n" + strWord);
        return uAt == std::string::npos ? std::string() : strOut.substr(uAt + 1, strOut.find('\n', uAt + 1) - uAt - 1);
    }
};
} // namespace

// An instance asked for at a rate outside 1 kHz to 768 kHz, or at none, is refused at once: the
// host gets 6 and no instance, and the process holds no more memory than one that plays the
// kit at 44.1 kHz.
TEST_F(HostileRates, AnInstanceAtAnUnusableRateIsRefusedAtOnceAndCostsNothing)
{
    const HostRun usual = RunHost({"44100"});
    ASSERT_EQ(usual.iStatus, 0) << usual.strOut;
    ASSERT_NE(usual.strOut.find("create 0 instance"), std::string::npos) << usual.strOut;
    std::printf("[ memory   ] at 44100 Hz the host held %ld KiB\n", usual.lPeakKb);

    for (const char* pszRate : {"1", "50", "999", "0", "-44100", "nan", "768001", "1e9", "inf"})
    {
        SCOPED_TRACE(pszRate);
        const HostRun run = RunHost({pszRate});
        ASSERT_EQ(run.iStatus, 0) << "still running at the deadline, or failed\n" << run.strOut;
        EXPECT_EQ(run.strOut, "create 6 none\n");
        EXPECT_LT(run.lPeakKb, usual.lPeakKb + 64 * 1024) << "the refusal cost memory";
    }
}

// A format change to an unusable rate is refused with 6 and changes nothing: the instance
// plays the kit at the rate it had, sample for sample as one that was never asked. A usable
// rate is taken (and changes what it plays), so the refusals are seen where they would show.
TEST_F(HostileRates, AnUnusableRateChangeIsRefusedAndTheInstancePlaysOnAtItsRate)
{
    const HostRun usual = RunHost({"44100"});
    ASSERT_EQ(usual.iStatus, 0) << usual.strOut;
    const std::string strPlayed = Line(usual.strOut, "output");
    ASSERT_FALSE(strPlayed.empty()) << usual.strOut;
    ASSERT_GT(Line(usual.strOut, "onsets").size(), std::string("onsets").size()) << "the start-up kit plays\n"
                                                                                 << usual.strOut;

    const std::vector<std::string> refused = {"1", "50", "0", "nan", "-48000", "768001"};
    std::vector<std::string> arguments = {"44100"};
    arguments.insert(arguments.end(), refused.begin(), refused.end());
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(run.iStatus, 0) << "still running at the deadline, or failed\n" << run.strOut;
    for (const std::string& strRate : refused)
        EXPECT_NE(run.strOut.find("format " + strRate + " 6\n"), std::string::npos) << strRate << "\n" << run.strOut;
    EXPECT_EQ(Line(run.strOut, "output"), strPlayed) << "played at its rate\n" << run.strOut;
    EXPECT_LT(run.lPeakKb, usual.lPeakKb + 64 * 1024) << "the refusals cost memory";

    const HostRun taken = RunHost({"44100", "48000"});
    ASSERT_EQ(taken.iStatus, 0) << taken.strOut;
    EXPECT_NE(taken.strOut.find("format 48000 0\n"), std::string::npos) << taken.strOut;
    EXPECT_NE(Line(taken.strOut, "output"), strPlayed) << "a rate that is taken changes what is played";
}

// Interfaces run at 705.6 kHz and 768 kHz: an instance is made at those rates and a format change
// to them is taken, and the instance plays the kit there; just above 768 kHz is refused.
TEST_F(HostileRates, TheFastestInterfaceRatesAreTaken)
{
    for (const char* pszRate : {"705600", "768000"})
    {
        SCOPED_TRACE(pszRate);
        const HostRun run = RunHost({pszRate});
        ASSERT_EQ(run.iStatus, 0) << "still running at the deadline, or failed\n" << run.strOut;
        EXPECT_NE(run.strOut.find("create 0 instance\n"), std::string::npos) << run.strOut;
        EXPECT_GT(Line(run.strOut, "onsets").size(), std::string("onsets").size()) << "the kit plays\n" << run.strOut;
    }
    const HostRun run = RunHost({"44100", "705600", "768000", "768001"});
    ASSERT_EQ(run.iStatus, 0) << "still running at the deadline, or failed\n" << run.strOut;
    EXPECT_NE(run.strOut.find("format 705600 0\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("format 768000 0\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("format 768001 6\n"), std::string::npos) << run.strOut;
}
