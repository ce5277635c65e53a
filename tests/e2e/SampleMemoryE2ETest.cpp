// A kit of long samples opened by the shipped tamborohost with little memory (its address space
// limited by prlimit, as a user's `ulimit -v` does): the samples that do not fit cannot be
// loaded, and their channels must not pass for missing files, neither for Save nor for Save As
// with copies of the samples. The tests judge the one alert's text, standard error, the kit
// files a save writes (read by python3) and the bundle's copies byte for byte.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"
#include "LifecycleDriver.h"
#include "OpeningDriver.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>

namespace
{
using namespace E2E;

constexpr const char* kAlertTitle = "Samples not loaded";
constexpr int kChannels = 128;
// The address space the program is given, in bytes: room for the program and a few of the
// kit's samples, not for all of them (each takes about 19 MB decoded).
constexpr long kAddressSpace = 400000L * 1024;

class SampleMemoryE2ETest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        E2E_REQUIRE_FULL_ADDRESS_SPACE();
        LifecycleTest::SetUp();
    }

    // A kit bundle whose channels each name their own file: hard links of one long stereo
    // sample, so that the disk holds it once while the program loads each path on its own.
    // A sample at a low rate takes far more memory as the program plays it than on disk.
    fs::path LongSampleKit(std::vector<std::string>& names, int iChannels = kChannels, int iRate = 44100) const
    {
        const fs::path samples = Home() / "long-samples";
        fs::create_directories(samples);
        const fs::path first = samples / "long-001.wav";
        if (!MakeSample(first, 110.0, 55.0, -12.0, iRate, 2))
            return {};
        std::vector<KitChannelWrite> channels;
        for (int i = 1; i <= iChannels; ++i)
        {
            char acName[32];
            std::snprintf(acName, sizeof acName, "long-%03d.wav", i);
            names.emplace_back(acName);
            if (i > 1)
                fs::create_hard_link(first, samples / acName);
            channels.push_back({(samples / acName).string(), 36});
        }
        const fs::path bundle = Home() / "Long.tamboro";
        if (!WriteKitFile(KitFileOf(bundle), channels))
            return {};
        return bundle;
    }

    // Starts the program on the bundle in the limited address space and waits for its alert
    // about the samples that did not fit; the alert's text as standard error has it too ("" and
    // a failure when none came). The program is m_pProgram, the alert m_alert.
    std::string StartShortOfMemory(const fs::path& bundle, int iRun)
    {
        m_pProgram = std::make_unique<Program>(
            "/usr/bin/prlimit",
            std::vector<std::string>{"--as=" + std::to_string(kAddressSpace), HostProgram().string(), bundle.string()},
            RunEnvironment(iRun), Root() / ("run" + std::to_string(iRun)));
        Program& program = *m_pProgram;
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<::Window> alerts = WindowsTitled(kAlertTitle);
                m_alert = alerts.empty() ? 0 : alerts.front();
                return m_alert != 0 || !program.IsRunning();
            },
            60000ms));
        if (!m_alert)
        {
            ADD_FAILURE() << "no alert\n" << program.Err();
            return std::string();
        }
        const std::string strErr = program.Err();
        const size_t uAt = strErr.find(kAlertMark);
        if (uAt == std::string::npos)
        {
            ADD_FAILURE() << "standard error does not tell\n" << strErr;
            return std::string();
        }
        return strErr.substr(uAt + std::strlen(kAlertMark), strErr.find('\n', uAt) - uAt - std::strlen(kAlertMark));
    }

    // The count of channels and their numbers in the alert's text (0 when it says neither).
    static int CountOfChannels(const std::string& strText, std::string& strList)
    {
        std::smatch match;
        if (!std::regex_search(strText, match,
                               std::regex(R"(^There was not enough memory to load the samples of (\d+) channels )"
                                          R"(\(([0-9, -]+)\)\. Their sample files are there)")))
            return 0;
        strList = match[2];
        return std::stoi(match[1]);
    }

    // Dismisses the alert; the program's main window, once painted (0 when it did not come).
    ::Window DismissAndWaitForMainWindow(int iRun)
    {
        const ScreenRect rect = m_screen.Rect(m_alert);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(XK_Return);
        EXPECT_TRUE(m_screen.WaitUntilGone(m_alert));
        const ::Window window = WaitForMainWindow(iRun);
        if (window != 0 && !WaitForPainted(window))
            return 0;
        return window;
    }

    // Whether the alert shows the message as the alerts lay it out, glyph by glyph
    // (AlertDriver::TextDifferences).
    static bool ShowsMessage(const Shot& shot, const std::string& strMessage)
    {
        return AlertDriver::TextDifferences(shot, strMessage).empty();
    }

    // How many channels a list such as "3, 9-128" names.
    static int CountNumbers(const std::string& strList)
    {
        int iCount = 0;
        const std::regex item(R"((\d+)(?:-(\d+))?)");
        for (auto it = std::sregex_iterator(strList.begin(), strList.end(), item); it != std::sregex_iterator(); ++it)
            iCount += (*it)[2].matched ? std::stoi((*it)[2]) - std::stoi((*it)[1]) + 1 : 1;
        return iCount;
    }

    static constexpr const char* kAlertMark = "Samples not loaded: ";
    std::unique_ptr<Program> m_pProgram;
    ::Window m_alert = 0;
};
} // namespace

// 128 channels of 55-second stereo samples in 400,000 KiB of address space: the program says
// once which channels could not be loaded and why, and a save keeps every channel's file.
TEST_F(SampleMemoryE2ETest, SamplesThatDoNotFitInMemoryAreToldOnceAndKeepTheirPaths)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    std::vector<std::string> names;
    const fs::path bundle = LongSampleKit(names);
    ASSERT_FALSE(bundle.empty()) << "sox could not make the sample";
    ASSERT_EQ(Opening::KitSampleNames(KitFileOf(bundle)), names) << "the kit as written";

    const int iRun = 1;
    const std::string strText = StartShortOfMemory(bundle, iRun);
    ASSERT_NE(m_alert, 0u);
    Program& program = *m_pProgram;
    const Shot shot = ShootQuestion(m_alert, "sample-memory-alert");

    // The alert's text, as standard error has it too: the count and the channels' numbers.
    std::string strList;
    const int iCount = CountOfChannels(strText, strList);
    EXPECT_GE(iCount, 1) << strText;
    EXPECT_LE(iCount, kChannels);
    EXPECT_EQ(CountNumbers(strList), iCount) << strText;
    EXPECT_TRUE(ShowsMessage(shot, strText)) << "see sample-memory-alert.png\n" << strText;

    const ::Window window = DismissAndWaitForMainWindow(iRun);
    ASSERT_NE(window, 0u) << program.Err();
    EXPECT_TRUE(WindowsTitled(kAlertTitle).empty()) << "told once";

    // A change, then a save on close: every channel keeps its file.
    const double dOff = StepLightness(window, 0);
    ClickIn(window, StepCell(0, 0));
    ASSERT_TRUE(WaitFor([&] { return std::abs(StepLightness(window, 0) - dOff) > 30.0; })) << "the step changes";
    SendDeleteWindow(window);
    const ::Window save = WaitForQuestion();
    ASSERT_NE(save, 0u) << program.Err();
    AnswerYes(save);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
    EXPECT_EQ(Opening::KitSampleNames(KitFileOf(bundle)), names);
    const std::string strAll = program.Err();
    EXPECT_EQ(strAll.find(kAlertMark, strAll.find(kAlertMark) + 1), std::string::npos) << "told once\n" << strAll;
}

// Save As with "Copy Samples" after some of the kit's samples did not fit in memory: the bundle
// carries every channel's sample, those that loaded and those that did not, each file byte for
// byte, and the saved kit names the copies; no channel is left pointing outside the bundle.
// Samples at 8 kHz: small on disk, large as the program plays them.
TEST_F(SampleMemoryE2ETest, SaveAsWithCopiesCarriesTheSamplesThatDidNotFitInMemory)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    constexpr int kCopiedChannels = 32;
    std::vector<std::string> names;
    const fs::path bundle = LongSampleKit(names, kCopiedChannels, 8000);
    ASSERT_FALSE(bundle.empty()) << "sox could not make the sample";
    const fs::path source = Home() / "long-samples" / names.front();
    const std::string strBytes = ReadFile(source);

    const int iRun = 1;
    const std::string strText = StartShortOfMemory(bundle, iRun);
    ASSERT_NE(m_alert, 0u);
    Program& program = *m_pProgram;
    std::string strList;
    ASSERT_GE(CountOfChannels(strText, strList), 1) << strText;
    const ::Window window = DismissAndWaitForMainWindow(iRun);
    ASSERT_NE(window, 0u) << program.Err();
    ASSERT_TRUE(WaitForEditor(program));

    // Save As, "Copy Samples to Tamboro Kit" on as for every new user.
    const fs::path out = Root() / "out";
    fs::create_directories(out);
    const fs::path copy = out / "Carried.tamboro";
    // The kit file is put in place whole, after the samples.
    const fs::path kitFile = SaveKitAs(m_screen, Editor(), copy, std::string(), 60000ms);
    ASSERT_FALSE(kitFile.empty()) << program.Err();

    const fs::path copies = SamplesOf(copy);
    std::vector<std::string> expected;
    for (const std::string& strName : names)
    {
        SCOPED_TRACE(strName);
        expected.push_back((copies / strName).string());
        EXPECT_TRUE(ReadFile(copies / strName) == strBytes) << "not carried byte for byte";
    }
    std::vector<std::string> saved;
    for (const KitChannelRead& channel : ReadKitFile(kitFile).channels)
        saved.push_back(channel.strPath);
    EXPECT_EQ(saved, expected) << "a channel still names a file outside the bundle";

    // Nothing more to say: the saved kit closes without a question or an alert.
    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
}
