#include "dsp/element/ElementCommand.h"
#include "dsp/element/ElementHost.h"

#include "TestElement.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records its passes into a log the test owns; asks for iPasses passes on each side.
class CountingCommand : public DSP::ElementCommand
{
public:
    CountingCommand(std::vector<char>& log, int iPasses) : m_log(log), m_iPasses(iPasses) {}
    ~CountingCommand() override { m_log.push_back('x'); }
    bool Execute() override
    {
        m_log.push_back('e');
        return true;
    }
    bool ExecuteUI() override
    {
        m_log.push_back('u');
        return --m_iPasses > 0;
    }

private:
    std::vector<char>& m_log;
    int m_iPasses;
};

TEST(StandaloneElementHost, AnElementWithoutAHostRunsCommandsAtOnceOnThePostingThread)
{
    std::vector<char> log;
    TestSupport::TestElement element(nullptr);
    ASSERT_NE(element.GetHost(), nullptr);
    EXPECT_FALSE(element.GetHost()->IsProcessing());

    element.PostCommand(new CountingCommand(log, 1));
    EXPECT_EQ(log, (std::vector<char>{'e', 'u', 'x'}));

    // A command that wants more passes waits for the next idle, which runs it again.
    log.clear();
    element.PostCommand(new CountingCommand(log, 2));
    EXPECT_EQ(log, (std::vector<char>{'e', 'u'}));
    element.RunUICommands();
    EXPECT_EQ(log, (std::vector<char>{'e', 'u', 'e', 'u', 'x'}));

    // Processing without a host works too and runs queued commands first.
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    element.Process(8, buffers);
}

TEST(StandaloneElementHost, CommandsStillQueuedGoWithTheElement)
{
    std::vector<char> log;
    {
        TestSupport::TestElement element(nullptr);
        element.PostCommand(new CountingCommand(log, 100));
    }
    EXPECT_EQ(log.back(), 'x');
}
} // namespace
