// The shipped core in a host that is not ours that makes and frees instances one after another,
// as a host does that scans its plug-ins, reloads a session or replaces the instrument on a
// track: no host thread may be held for ever by the making of the next instance. The C host
// (peer/ChurnHost.c) runs as a child of the test with a deadline and is judged from outside, by
// its exit and its output.

#include "PeerHostDriver.h"

#include "ChurnHostPath.h"

namespace
{
using namespace E2E;

class InstanceChurn : public PeerHostTest
{
};
} // namespace

// Six host threads each make, initialise, play and free instances one after another with
// pauses of 0 to 100 microseconds (or none, or a yield) between a free and the next make, so
// that a make falls at every point of the core's own thread ending after the last instance went.
// Every run ends by itself, with every instance made.
TEST_F(InstanceChurn, HostThreadsThatMakeAndFreeInstancesOneAfterAnotherAllComeBack)
{
    constexpr int kThreads = 6;
    constexpr int kInstances = 1700;
    for (int iSeed = 1; iSeed <= 10; ++iSeed)
    {
        const std::string strSeed = std::to_string(iSeed);
        SCOPED_TRACE("seed " + strSeed);
        const HostRun run = RunPeerHost(
            {TAMBORO_CHURN_HOST, CoreModule(), std::to_string(kThreads), std::to_string(kInstances), strSeed}, 60s,
            "churn-host-" + strSeed + ".txt");
        ASSERT_EQ(run.iStatus, 0) << "a host thread never came back (killed at the deadline), or the host failed\n"
                                  << run.strOut;
        for (int t = 0; t < kThreads; ++t)
            EXPECT_NE(run.strOut.find("thread " + std::to_string(t) + " made " + std::to_string(kInstances) + "\n"),
                      std::string::npos)
                << run.strOut;
        EXPECT_NE(run.strOut.find("churned " + std::to_string(kThreads * kInstances) + "\n"), std::string::npos)
            << run.strOut;
    }
}
