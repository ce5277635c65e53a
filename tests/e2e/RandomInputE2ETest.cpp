// Seeded random input against the sanitizer build of the program: clicks, double clicks, drags,
// wheel turns, keys, typed names and close requests over its editor and whatever windows it
// opens, as a user of its own who can write only into its home (RandomInputRun.h). Each seed
// runs for a bounded time, with openbox and without; every judge must pass: no sanitizer
// report and status 0 at each end, every window drawn again in time, memory flat over a long
// life, nothing owned outside the home.
//
// scripts/random-input.sh runs the same for as long as asked, replays a log and shrinks it:
// it adds a row of its own through the environment (TAMBORO_RANDOM_INPUT and the variables
// that go with it, read below).

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "RandomInputRun.h"

namespace
{
using namespace E2E;
using namespace E2E::RandomUser;

enum class Mode
{
    Draw,
    Replay,
    Shrink,
};

struct Row
{
    std::string strName;
    uint64_t uSeed = 1;
    bool bWindowManager = false;
    bool bEndings = true;
    int iSeconds = 60;
    Mode mode = Mode::Draw;
    std::string strLog; // replay and shrink: the log to read
};

// GoogleTest names a row by its name.
void PrintTo(const Row& row, std::ostream* pStream)
{
    *pStream << row.strName;
}

std::string FromEnvironment(const char* pszName, const std::string& strDefault = std::string())
{
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue ? std::string(pszValue) : strDefault;
}

// The fixed seeds CI runs, and the row that scripts/random-input.sh asks for when it sets
// TAMBORO_RANDOM_INPUT (run, replay or shrink).
std::vector<Row> Rows()
{
    std::vector<Row> rows = {
        {"seed_11", 11, false, true, 45, Mode::Draw, ""},
        {"seed_12_openbox", 12, true, true, 45, Mode::Draw, ""},
        // One life for the whole run, long enough for its memory to be judged.
        {"seed_13_one_life", 13, false, false, 150, Mode::Draw, ""},
    };
    const std::string strMode = FromEnvironment("TAMBORO_RANDOM_INPUT");
    if (!strMode.empty())
    {
        Row row;
        row.strName = "by_hand";
        row.uSeed = std::stoull(FromEnvironment("TAMBORO_RANDOM_INPUT_SEED", "1"));
        row.iSeconds = std::stoi(FromEnvironment("TAMBORO_RANDOM_INPUT_SECONDS", "300"));
        row.bWindowManager = FromEnvironment("TAMBORO_RANDOM_INPUT_WM", "0") == "1";
        row.bEndings = FromEnvironment("TAMBORO_RANDOM_INPUT_ENDINGS", "1") == "1";
        row.strLog = FromEnvironment("TAMBORO_RANDOM_INPUT_LOG");
        row.mode = strMode == "replay" ? Mode::Replay : strMode == "shrink" ? Mode::Shrink : Mode::Draw;
        rows.push_back(row);
    }
    return rows;
}

fs::path FolderOf(const std::string& strName)
{
    return fs::path(TAMBORO_BINARY_DIR) / "random-input" / strName;
}

std::string Describe(const Verdict& verdict)
{
    return verdict.strFault + "\n" + verdict.strDetails + "\nlog: " + verdict.log.string() +
           " (replay: scripts/random-input.sh --replay " + verdict.log.string() + ")";
}

// The actions without those from uFrom to uTo (excluded), the later ones moved earlier by the
// time the dropped ones took, so that the gaps between the actions kept stay as they were.
std::vector<Action> Without(const std::vector<Action>& actions, size_t uFrom, size_t uTo)
{
    std::vector<Action> kept(actions.begin(), actions.begin() + long(uFrom));
    const unsigned uShift = uTo < actions.size() ? actions[uTo].uMs - actions[uFrom].uMs : 0;
    for (size_t u = uTo; u < actions.size(); ++u)
    {
        Action later = actions[u];
        later.uMs -= uShift;
        kept.push_back(later);
    }
    return kept;
}

// Drops chunks of the log's actions, halving the chunk while none can go, as long as a replay
// still fails with the same fault; writes what is left to <folder>/shrunk.log.
Verdict Shrink(const Row& row, const Plan& base)
{
    Plan plan = base;
    plan.bReplay = true;
    plan.replay = ReadLog(row.strLog);
    plan.folder = base.folder / "try";
    const Verdict first = Session(plan).Execute();
    // Each line is flushed at once: a child started later would copy what is still buffered.
    std::printf("[ shrink   ] %zu actions: %s\n", plan.replay.size(),
                first.Passed() ? "the replay passes: nothing to shrink" : first.strFault.c_str());
    std::fflush(stdout);
    if (first.Passed())
        return first;
    std::vector<Action> actions = plan.replay;
    for (size_t uChunk = std::max<size_t>(1, actions.size() / 2); uChunk >= 1;)
    {
        bool bDropped = false;
        for (size_t uFrom = 0; uFrom < actions.size();)
        {
            plan.replay = Without(actions, uFrom, std::min(actions.size(), uFrom + uChunk));
            const Verdict verdict = Session(plan).Execute();
            const bool bSame = verdict.strFault == first.strFault;
            std::printf("[ shrink   ] without %zu from %zu: %zu actions, %s\n", uChunk, uFrom, plan.replay.size(),
                        bSame              ? "fails the same"
                        : verdict.Passed() ? "passes"
                                           : verdict.strFault.c_str());
            std::fflush(stdout);
            if (bSame)
            {
                actions = plan.replay;
                bDropped = true;
            }
            else
                uFrom += uChunk;
        }
        if (!bDropped)
        {
            if (uChunk == 1)
                break;
            uChunk /= 2;
        }
    }
    const fs::path shrunk = base.folder / "shrunk.log";
    {
        LogWriter log(shrunk);
        log.Remark(0, "shrunk from " + row.strLog + ": " + first.strFault);
        for (const Action& action : actions)
            log.Write(action);
    }
    std::printf("[ shrink   ] %zu actions left: %s\n", actions.size(), shrunk.c_str());
    std::fflush(stdout);
    plan.replay = actions;
    return Session(plan).Execute();
}

class RandomInput : public ::testing::TestWithParam<Row>
{
};

TEST_P(RandomInput, LeavesNoSanitizerReportNoHangNoGrowthAndNoFileOutsideItsHome)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the release build hides the faults random input looks for: it runs against the sanitizer build "
                    "(build/test)";
#endif
    const Row& row = GetParam();
    E2E_REQUIRE(SandboxUser::CanSwitchUser(),
                "CI runs the random input as root (setpriv starts the program as a user of its own)",
                "the random input needs root, to start the program as a user of its own (setpriv)");
    Plan plan;
    plan.uSeed = row.uSeed;
    plan.duration = std::chrono::seconds(row.iSeconds);
    plan.bWindowManager = row.bWindowManager;
    plan.bEndings = row.bEndings;
    plan.folder = FolderOf(row.strName);
    if (row.mode == Mode::Replay)
    {
        plan.bReplay = true;
        plan.replay = ReadLog(row.strLog);
        ASSERT_FALSE(plan.replay.empty()) << "no actions in " << row.strLog;
    }
    const Verdict verdict = row.mode == Mode::Shrink ? Shrink(row, plan) : Session(plan).Execute();
    std::printf("[ random   ] %u actions, %u lives of the program; log %s\n%s", verdict.uActions, verdict.uLives,
                verdict.log.c_str(), verdict.strMemory.c_str());
    std::fflush(stdout);
    if (verdict.strFault == "no X server" || verdict.strFault == "no window manager")
    {
        E2E_REQUIRE(false, "CI needs an X server and openbox", verdict.strDetails.c_str());
    }
    EXPECT_TRUE(verdict.Passed()) << Describe(verdict);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInput, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.strName; });
} // namespace
