// A kit of long samples opened by the shipped tamborohost with little memory (its address space
// limited by prlimit, as a user's `ulimit -v` does): the samples that do not fit cannot be
// loaded, and their channels must not pass for missing files. The test judges the one alert's
// text, standard error and the kit file a save writes (read by python3).
#include <gtest/gtest.h>

// Our headers before Xlib's, whose macros would break their names.
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/ModalWindow.h"

#include "AlertDriver.h"
#include "KitFileDriver.h"
#include "LifecycleDriver.h"
#include "OpeningDriver.h"

#include <cstdio>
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
    // A kit bundle whose channels each name their own file: hard links of one long stereo
    // sample, so that the disk holds it once while the program loads each path on its own.
    fs::path LongSampleKit(std::vector<std::string>& names) const
    {
        const fs::path samples = Home() / "long-samples";
        fs::create_directories(samples);
        const fs::path first = samples / "long-001.wav";
        if (!MakeSample(first, 110.0, 55.0, -12.0, 44100, 2))
            return {};
        std::vector<KitChannelWrite> channels;
        for (int i = 1; i <= kChannels; ++i)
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

    // Whether the alert shows the message as the alerts lay it out: every line's ink begins
    // at the margin and ends where the line's text does.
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
};
} // namespace

// 128 channels of 55-second stereo samples in 400,000 KiB of address space: the program says
// once which channels could not be loaded and why, and a save keeps every channel's file.
TEST_F(SampleMemoryE2ETest, SamplesThatDoNotFitInMemoryAreToldOnceAndKeepTheirPaths)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit gives: this test runs against "
                    "the release build";
#endif
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    std::vector<std::string> names;
    const fs::path bundle = LongSampleKit(names);
    ASSERT_FALSE(bundle.empty()) << "sox could not make the sample";
    ASSERT_EQ(Opening::KitSampleNames(KitFileOf(bundle)), names) << "the kit as written";

    const int iRun = 1;
    Program program("/usr/bin/prlimit",
                    {"--as=" + std::to_string(kAddressSpace), HostProgram().string(), bundle.string()},
                    RunEnvironment(iRun), Root() / ("run" + std::to_string(iRun)));
    ::Window alert = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<::Window> alerts = WindowsTitled(kAlertTitle);
            alert = alerts.empty() ? 0 : alerts.front();
            return alert != 0 || !program.IsRunning();
        },
        60000ms));
    ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
    const Shot shot = ShootQuestion(alert, "sample-memory-alert");

    // The alert's text, as standard error has it too: the count and the channels' numbers.
    const std::string strErr = program.Err();
    const std::string strMark = std::string(kAlertTitle) + ": ";
    const size_t uAt = strErr.find(strMark);
    ASSERT_NE(uAt, std::string::npos) << strErr;
    const std::string strText = strErr.substr(uAt + strMark.size(), strErr.find('\n', uAt) - uAt - strMark.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(strText, match,
                                  std::regex(R"(^There was not enough memory to load the samples of (\d+) channels )"
                                             R"(\(([0-9, -]+)\)\. Their sample files are there)")))
        << strText;
    const int iCount = std::stoi(match[1]);
    EXPECT_GE(iCount, 1);
    EXPECT_LE(iCount, kChannels);
    EXPECT_EQ(CountNumbers(match[2]), iCount) << strText;
    EXPECT_TRUE(ShowsMessage(shot, strText)) << "see sample-memory-alert.png\n" << strText;

    const ScreenRect rect = m_screen.Rect(alert);
    m_screen.Click(rect.x + 4, rect.y + 4);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert));
    const ::Window window = WaitForMainWindow(iRun);
    ASSERT_NE(window, 0u) << program.Err();
    ASSERT_TRUE(WaitForPainted(window));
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
    EXPECT_EQ(strAll.find(strMark, uAt + 1), std::string::npos) << "told once\n" << strAll;
}
