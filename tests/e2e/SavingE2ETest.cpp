// Saving kits in the shipped tamborohost, through its menus and dialogs: a Save As that copies
// the samples and the bounces that follow in the same session; a save onto a full or a
// read-only disk; a sample whose file name is not UTF-8; a kit that names files that are no
// samples; and saves killed half-way. Judged from outside: the bundles' listings and bytes,
// stat of the copied files, the kits as python3 reads them, the bounces as sox reads them, and
// the alert's pixels against its text laid out in the program's font.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "BounceDriver.h"
#include "LifecycleDriver.h"
#include "OpeningDriver.h"
#include "support/ScratchDisk.h"

#include <map>
#include <sys/stat.h>

namespace
{
using namespace E2E;

// Every file and folder below the folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
    return files;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The hidden files below the bundle that have the form of a writer's temporary file
// (".<name>.<8 letters or digits>").
std::vector<std::string> Leftovers(const fs::path& bundle)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bundle))
    {
        const std::string strName = entry.path().filename().string();
        const size_t uDot = strName.size() >= 10 ? strName.size() - 9 : std::string::npos;
        if (strName[0] == '.' && uDot != std::string::npos && strName[uDot] == '.' &&
            std::all_of(strName.begin() + long(uDot) + 1, strName.end(), [](char c) { return std::isalnum(c); }))
            found.push_back(fs::relative(entry.path(), bundle).string());
    }
    return found;
}

// The bytes of each channel's sample path in a kit file, as python3 reads them
// (KitFileDriver.h): bytes that are no character come back as they were.
std::vector<std::string> KitSamplePathBytes(const fs::path& kitFile)
{
    std::vector<std::string> paths;
    for (const KitChannelRead& channel : ReadKitFile(kitFile).channels)
        paths.push_back(channel.strPath);
    return paths;
}

// Every sample of the file, channels interleaved, as sox decodes it (with the options given
// for its output: "-c 1" mixes them to one).
std::vector<float> SoxSamples(const fs::path& file, const std::string& strOptions = std::string())
{
    const std::string strRaw =
        TestSupport::CommandOutput("sox '" + file.string() + "' -t f32 " + strOptions + " - 2>/dev/null");
    std::vector<float> samples(strRaw.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), strRaw.data(), samples.size() * sizeof(float));
    return samples;
}

// The frequency of a sine over the samples from uFrom up to uTo at the rate, from their sign
// changes; 0 for fewer than two samples.
double SignChangeFrequency(const std::vector<float>& samples, size_t uFrom, size_t uTo, long lRate)
{
    size_t uChanges = 0;
    for (size_t i = uFrom + 1; i < uTo; ++i)
        uChanges += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f);
    return uTo > uFrom + 1 && lRate > 0 ? double(uChanges) / 2.0 / (double(uTo - uFrom) / double(lRate)) : 0.0;
}

// A file URI of the path, bytes that are no plain ASCII letters percent-escaped, as a file
// manager hands them over.
std::string FileUriPath(const std::string& strPath)
{
    std::string strOut;
    for (const unsigned char c : strPath)
    {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
            strOut += char(c);
        else
        {
            char acEscape[4];
            std::snprintf(acEscape, sizeof acEscape, "%%%02X", c);
            strOut += acEscape;
        }
    }
    return strOut;
}

class Saving : public FileWorkflowTest
{
protected:
    // An alert of the program, titled with the product's name (its questions) or with the
    // alert's caption ("Error").
    ::Window WaitForAlert() const { return AlertDriver(m_screen).WaitForAlert(); }
    void ExpectAlertText(::Window alert, const std::string& strText, const std::string& strShot) const
    {
        AlertDriver(m_screen).ExpectText(alert, strText, strShot);
    }

    // Dismisses the alert with Return (after a click on its corner gives it the keyboard).
    void Dismiss(::Window alert)
    {
        AlertDriver(m_screen).PressReturn(alert);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert stays";
    }

    // Save As through the command menu; true once the bundle's kit file is there and has
    // stopped changing.
    bool SaveAs(Program& program, const fs::path& bundle)
    {
        return !SaveKitAs(program, bundle, "saving-save-as-dialog", 30000ms).empty() && WaitForFinishedKit(bundle);
    }
    static bool WaitForFinishedKit(const fs::path& bundle)
    {
        std::string strLast;
        int iSteady = 0;
        return WaitFor(
            [&] {
                const std::string strNow = ReadFile(KitFileOf(bundle));
                iSteady = !strNow.empty() && strNow == strLast ? iSteady + 1 : 0;
                strLast = strNow;
                return iSteady >= 20;
            },
            30000ms);
    }

    // Bounces through the command menu's entry into the file, with the box for one file per
    // channel clicked or not (the box keeps its state between dialogs; it starts unticked), as
    // WAV; waits for the last file the bounce writes.
    void Bounce(const std::string& strEntry, const fs::path& file, bool bTickSeparate, const fs::path& last)
    {
        ASSERT_TRUE(BounceDriver(m_screen, Editor())
                        .Bounce(BounceRequest(file)
                                    .Entry(strEntry)
                                    .ClickOnePerChannel(bTickSeparate)
                                    .Format(m_bWav ? -1 : 0)
                                    .ShotAs("saving-bounce-dialog")));
        m_bWav = true;
        ASSERT_TRUE(WaitForFinishedFile(last)) << Listing(last.parent_path());
    }

    // Every sixteenth of every bar of the file: a new sound exactly where the steps are.
    static void ExpectOnsets(const fs::path& file, const std::vector<int>& steps, long lBars)
    {
        const AudioInfo info = SoxInfo(file);
        ASSERT_GT(info.lFrames, 0) << file;
        ASSERT_EQ(info.lFrames, lBars * 2 * info.lRate) << file;
        const std::vector<float> samples = SoxMagnitudes(file);
        const double dFramesPerStep = double(2 * info.lRate) / 64.0;
        for (long lBar = 0; lBar < lBars; ++lBar)
            for (int iStep = 0; iStep < 64; iStep += 4)
            {
                const long lAt = lBar * 2 * info.lRate + std::lround(iStep * dFramesPerStep);
                const float fBefore = PeakOf(samples, lAt - 400, lAt - 8);
                const float fAfter = PeakOf(samples, lAt, lAt + 400);
                if (std::find(steps.begin(), steps.end(), iStep) != steps.end())
                {
                    EXPECT_GT(fAfter, 0.02f) << file.filename() << " bar " << lBar << " step " << iStep;
                    EXPECT_GT(fAfter, 2.0f * fBefore) << file.filename() << " bar " << lBar << " step " << iStep;
                }
                else if (lAt != 0) // a file's first frames may carry the previous file's tail
                {
                    EXPECT_LT(fAfter, 1.5f * fBefore + 0.002f)
                        << file.filename() << " sounds at bar " << lBar << " step " << iStep;
                }
            }
    }

    bool m_bWav = false;
};
} // namespace

// Save As with "Copy Samples to Tamboro Kit" points every channel at its copy in the new
// bundle. The bounces that follow in the same session (the pattern one file per channel, the
// song mixed and one file per channel) have every channel's sound at its steps; before, they
// were silent until the kit was opened again.
TEST_F(Saving, BouncesRightAfterSaveAsWithCopiedSamplesHaveEveryChannelAtItsSteps)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    const fs::path bundle = Root() / "kits/Groove.tamboro";
    const fs::path out = Root() / "bounces";
    fs::create_directories(bundle.parent_path());
    fs::create_directories(out);
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // "Copy Samples to Tamboro Kit" is on for a new user.
    ASSERT_TRUE(SaveAs(program, bundle)) << program.Err();
    ASSERT_EQ(Names(SamplesOf(bundle)).size(), FactoryVoices().size()) << Listing(bundle);
    const size_t uVoices = FactoryVoices().size();
    char acName[64];

    std::snprintf(acName, sizeof acName, "Pattern_%02zu.wav", uVoices);
    ASSERT_NO_FATAL_FAILURE(Bounce("Bounce Pattern...", out / "Pattern.wav", true, out / acName));
    for (size_t v = 0; v < uVoices; ++v)
    {
        std::snprintf(acName, sizeof acName, "Pattern_%02zu.wav", v + 1);
        ExpectOnsets(out / acName, FactorySteps(v), 1);
    }

    // The song: song mode on. One file per channel (the box stays ticked), then mixed.
    ClickEditor(MasterControl("MasterSongModeButtonRect"));
    std::snprintf(acName, sizeof acName, "Song_%02zu.wav", uVoices);
    ASSERT_NO_FATAL_FAILURE(Bounce("Bounce Song...", out / "Song.wav", false, out / acName));
    const AudioInfo song = SoxInfo(out / "Song_01.wav");
    ASSERT_GT(song.lRate, 0);
    const long lBars = song.lFrames / (2 * song.lRate);
    ASSERT_GE(lBars, 1);
    for (size_t v = 0; v < uVoices; ++v)
    {
        std::snprintf(acName, sizeof acName, "Song_%02zu.wav", v + 1);
        ExpectOnsets(out / acName, FactorySteps(v), lBars);
    }
    // The song mixed: the channels' files add up to it, sample for sample (16-bit rounding of
    // each file and the mix's clipping aside), and it sounds.
    ASSERT_NO_FATAL_FAILURE(Bounce("Bounce Song...", out / "Mix.wav", true, out / "Mix.wav"));
    const std::vector<float> mix = SoxSamples(out / "Mix.wav");
    std::vector<float> sum(mix.size(), 0.0f);
    for (size_t v = 0; v < uVoices; ++v)
    {
        std::snprintf(acName, sizeof acName, "Song_%02zu.wav", v + 1);
        const std::vector<float> part = SoxSamples(out / acName);
        ASSERT_EQ(part.size(), mix.size()) << acName;
        for (size_t i = 0; i < mix.size(); ++i)
            sum[i] += part[i];
    }
    size_t uDiffering = 0;
    for (size_t i = 0; i < mix.size(); ++i)
        uDiffering += std::fabs(mix[i] - std::clamp(sum[i], -1.0f, 1.0f)) > float(uVoices + 2) / 32768.0f;
    EXPECT_EQ(uDiffering, 0u) << "the mix is not the sum of the channels' files";
    EXPECT_GT(PeakOf(SoxMagnitudes(out / "Mix.wav"), 0, long(mix.size() / 2)), 0.3f);
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

// Save onto a disk that is full, then onto one that is read-only: each time an alert names the
// kit and the reason, the bundle on the disk keeps every byte, and the kit stays changed: the
// close asks to save it, a save that fails again says why and keeps the program open, and
// only "Don't Save" ends it.
TEST_F(Saving, ASaveOntoAFullOrReadOnlyDiskSaysWhichKitAndWhyAndKeepsTheOldBundle)
{
    E2E_REQUIRE_SCREEN();
    TestSupport::ScratchDisk disk(8 * 1024 * 1024);
    E2E_REQUIRE(disk.IsMounted(), "CI runs as root and mounts a scratch disk: " << disk.WhyNot(),
                "no scratch disk: " << disk.WhyNot());
    InstallFactoryKit();
    const fs::path bundle = disk.Path() / "Stage.tamboro";
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    ASSERT_TRUE(SaveAs(program, bundle)) << program.Err();
    const auto before = Snapshot(bundle);

    const struct
    {
        const char* pszWhy;
        bool (*fnBreak)(TestSupport::ScratchDisk&);
        const char* pszShot;
    } cases[] = {{"the disk is full", [](TestSupport::ScratchDisk& d) { return d.Fill(); }, "saving-failed-full-disk"},
                 {"the disk is read-only", [](TestSupport::ScratchDisk& d) { return d.MakeReadOnly(); },
                  "saving-failed-read-only"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhy);
        ASSERT_TRUE(ToggleStep(StepCell(0, 1))); // a change, so that Save is offered
        ASSERT_TRUE(c.fnBreak(disk));
        ASSERT_TRUE(ChooseCommand("Save"));
        const ::Window alert = WaitForAlert();
        ASSERT_NE(alert, 0u) << "a failed save says nothing\n" << program.Err();
        ExpectAlertText(alert, std::string("There was an error saving the kit Stage.tamboro: ") + c.pszWhy + ".",
                        c.pszShot);
        Dismiss(alert);
        EXPECT_EQ(Snapshot(bundle), before) << Listing(bundle);
    }

    // The kit stays changed: the close asks first. Saving fails again, says why, and the
    // program stays; "Don't Save" then ends it.
    CloseWindow(EditorWindow());
    ::Window question = WaitForAlert();
    ASSERT_NE(question, 0u) << program.Err();
    AlertDriver(m_screen).ClickDefaultButton(question); // Save
    ASSERT_TRUE(m_screen.WaitUntilGone(question));
    const ::Window again = WaitForAlert();
    ASSERT_NE(again, 0u) << "the save of the close says nothing\n" << program.Err();
    ExpectAlertText(again, "There was an error saving the kit Stage.tamboro: the disk is read-only.",
                    "saving-failed-on-close");
    Dismiss(again);
    EXPECT_TRUE(program.IsRunning()) << "the changed kit was dropped";
    CloseWindow(EditorWindow());
    question = WaitForAlert();
    ASSERT_NE(question, 0u) << program.Err();
    AlertDriver(m_screen).ClickThirdButton(question); // Don't Save
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(Snapshot(bundle), before);
}

// A sample whose file name is Latin-1 ("café", é one byte) dropped from a file manager plays,
// is copied by Save As and is named by the saved kit byte for byte; in the next session the
// opened kit plays it at its step.
TEST_F(Saving, ASampleNamedInLatin1IsKeptThroughSaveAsAndTheNextSession)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    InstallFactoryKit();
    const std::string strName = "caf\xE9 hit.wav";
    const fs::path sample = Home() / "Samples" / strName;
    fs::create_directories(sample.parent_path());
    ASSERT_TRUE(MakeSample(sample, 660.0, 0.2));
    const fs::path bundle = Root() / "kits/Accents.tamboro";
    fs::create_directories(bundle.parent_path());

    Program& first = Launch();
    ASSERT_TRUE(WaitForReadyEditor(first));
    const Shot before = GrabEditor();
    {
        const int x = Editor().x + StripTopEdge(0).x, y = Editor().y + StripTopEdge(0).y;
        m_screen.MoveTo(x, y);
        Opening::FileManagerDrag drag(m_screen.Name());
        ASSERT_TRUE(drag.Hover(x, y, {FileUriPath(sample.string())}));
        ASSERT_TRUE(drag.Drop());
        ASSERT_EQ(drag.Finished().first & 1, 1) << "the drop was refused\n" << first.Err();
    }
    ASSERT_TRUE(WaitForStripName(0, before, "saving-latin1-dropped")) << first.Err();
    ASSERT_TRUE(ToggleStep(StepCell(0, 2))); // the new channel's step 8 (of 64)
    ASSERT_TRUE(SaveAs(first, bundle)) << first.Err();

    const fs::path copy = SamplesOf(bundle) / strName;
    ASSERT_TRUE(fs::is_regular_file(copy)) << Listing(bundle);
    EXPECT_EQ(ReadFile(copy), ReadFile(sample));
    const std::vector<std::string> paths = KitSamplePathBytes(KitFileOf(bundle));
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0], copy.string()) << "the kit names the copy byte for byte";
    CloseWindow(EditorWindow());
    EXPECT_EQ(first.Wait(), 0) << first.Err();

    // The next session, with the kit named on the command line: its first channel plays the
    // sample at its step.
    Program& second = Launch({bundle.string()});
    ASSERT_TRUE(WaitForReadyEditor(second));
    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    char acLast[64];
    std::snprintf(acLast, sizeof acLast, "Parts_%02zu.wav", FactoryVoices().size() + 1);
    ASSERT_NO_FATAL_FAILURE(Bounce("Bounce Pattern...", out / "Parts.wav", true, out / acLast));
    ExpectOnsets(out / "Parts_01.wav", {8}, 1);
}

// A kit may name any file. Save As with its samples copies only the files that became the
// channels' samples, each no more readable than it was: a private key, /proc/self/mem and a
// named pipe stay named in the kit, and nothing of them lands in the bundle or beside it.
TEST_F(Saving, SaveAsCopiesOnlyTheSamplesThatLoadedAndNeverWidensTheirPermissions)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    InstallFactoryKit();
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples);
    const fs::path privateSample = samples / "private.wav";
    const fs::path openSample = samples / "open.wav";
    ASSERT_TRUE(MakeSample(privateSample, 220.0, 0.2));
    ASSERT_TRUE(MakeSample(openSample, 330.0, 0.2));
    ASSERT_EQ(chmod(privateSample.c_str(), 0600), 0);
    ASSERT_EQ(chmod(openSample.c_str(), 0644), 0);
    const fs::path key = Home() / ".ssh/id_ed25519";
    fs::create_directories(key.parent_path());
    std::ofstream(key) << "-----BEGIN OPENSSH PRIVATE KEY-----\nnot for sharing\n";
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    const fs::path pipe = samples / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // The kit as another program wrote it, by python3: five channels, each with a step.
    const fs::path given = Root() / "given/Given.tamboro";
    const std::vector<std::string> named = {privateSample.string(), key.string(), "/proc/self/mem", pipe.string(),
                                            openSample.string()};
    std::vector<KitChannelWrite> channels;
    for (const std::string& strPath : named)
        channels.push_back({strPath, 36 + int(channels.size())});
    ASSERT_TRUE(WriteKitFile(KitFileOf(given), channels));

    Program& program = Launch({given.string()});
    ASSERT_TRUE(WaitForReadyEditor(program));
    const fs::path out = Root() / "out";
    fs::create_directories(out);
    const fs::path bundle = out / "Copy.tamboro";
    ASSERT_TRUE(SaveAs(program, bundle)) << program.Err();

    const fs::path copies = SamplesOf(bundle);
    EXPECT_EQ(Names(copies), (std::vector<std::string>{"open.wav", "private.wav"})) << Listing(bundle);
    struct stat status
    {
    };
    ASSERT_EQ(stat((copies / "private.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the private sample became readable by others";
    ASSERT_EQ(stat((copies / "open.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(copies / "private.wav"), ReadFile(privateSample));
    // The kit keeps naming what it did not copy.
    EXPECT_EQ(KitSamplePathBytes(KitFileOf(bundle)),
              (std::vector<std::string>{(copies / "private.wav").string(), key.string(), "/proc/self/mem",
                                        pipe.string(), (copies / "open.wav").string()}));
    EXPECT_EQ(Names(out), std::vector<std::string>{"Copy.tamboro"}) << "something was written beside the bundle";
    CloseWindow(EditorWindow());
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// Whether the process holds a file open below the folder (being written, with or without a
// name), as its descriptor table shows.
bool WritesBelow(pid_t pid, const fs::path& folder)
{
    const std::string strFolder = folder.string() + "/";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    {
        std::error_code linkError;
        const std::string strTarget = fs::read_symlink(entry.path(), linkError).string();
        if (!linkError && strTarget.compare(0, strFolder.size(), strFolder) == 0)
            return true;
    }
    return false;
}

// Saves killed half-way, by this program and by an earlier one that left its temporary files
// in the bundle: a killed save leaves nothing new behind, the next save leaves the bundle
// holding no temporary file, and the user's own hidden files stay.
TEST_F(Saving, SavesKilledHalfWayLeaveNothingBehindOnceTheKitIsSavedAgain)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path bundle = Root() / "kits/Killed.tamboro";
    fs::create_directories(bundle.parent_path());
    fs::copy(StartupBundle(), bundle, fs::copy_options::recursive);
    // What an earlier program left when its saves were killed, and the user's own files.
    const std::vector<fs::path> planted = {bundle / "Contents/Resources/.Tamboro.kit.Xy7Qw2Ab",
                                           bundle / "Contents/.Info.plist.P0o9I8u7",
                                           bundle / ".Killed.tamboroproject.zZ1xX2cC"};
    for (const fs::path& file : planted)
        std::ofstream(file) << std::string(300000, 'k');
    std::ofstream(bundle / ".notes") << "mine";
    std::ofstream(bundle / "Contents/Resources/.Tamboro.kit.mine") << "mine too";

    // Saves killed while they write into the bundle, as the program's descriptors show.
    int iKilledWriting = 0;
    for (int iRound = 0; iRound < 6; ++iRound)
    {
        Program& program = Launch({bundle.string()});
        ASSERT_TRUE(WaitForReadyEditor(program));
        ASSERT_TRUE(ToggleStep(StepCell(1, 1 + iRound)));
        ASSERT_TRUE(ChooseCommand("Save"));
        // Looked at without pause: a write lasts milliseconds.
        bool bWriting = false;
        for (const auto end = std::chrono::steady_clock::now() + 3000ms;
             !bWriting && std::chrono::steady_clock::now() < end;)
            bWriting = WritesBelow(program.Pid(), bundle);
        program.Signal(SIGKILL);
        program.Wait();
        iKilledWriting += bWriting ? 1 : 0;
    }
    std::printf("[ killed   ] %d of 6 saves were killed while writing\n", iKilledWriting);
    std::fflush(stdout);
    // A killed save adds no file: what is there is what the earlier program left (or, where a
    // save got through, less).
    for (const std::string& strLeft : Leftovers(bundle))
        EXPECT_TRUE(std::any_of(planted.begin(), planted.end(),
                                [&](const fs::path& file) { return fs::relative(file, bundle).string() == strLeft; }))
            << strLeft << " was left by a killed save";

    // One more session saves the kit.
    Program& program = Launch({bundle.string()});
    ASSERT_TRUE(WaitForReadyEditor(program));
    ASSERT_TRUE(ToggleStep(StepCell(1, 12)));
    const std::string strBefore = ReadFile(KitFileOf(bundle));
    ASSERT_TRUE(ChooseCommand("Save"));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(KitFileOf(bundle)) != strBefore; }, 20000ms)) << program.Err();
    ASSERT_TRUE(WaitForFinishedKit(bundle));
    EXPECT_EQ(Leftovers(bundle), std::vector<std::string>{}) << Listing(bundle);
    EXPECT_EQ(ReadFile(bundle / ".notes"), "mine");
    EXPECT_EQ(ReadFile(bundle / "Contents/Resources/.Tamboro.kit.mine"), "mine too");
    CloseWindow(EditorWindow());
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

// New with unsaved changes, answered with Save, on a disk that is full: the alert says why, and
// the kit stays open and changed. The close then asks to save it, and once the disk has room
// the save writes every channel with the change.
TEST_F(Saving, NewAfterASaveThatFailedKeepsTheChangedKit)
{
    E2E_REQUIRE_SCREEN();
    TestSupport::ScratchDisk disk(8 * 1024 * 1024);
    E2E_REQUIRE(disk.IsMounted(), "CI runs as root and mounts a scratch disk: " << disk.WhyNot(),
                "no scratch disk: " << disk.WhyNot());
    if (!TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    InstallFactoryKit();
    const fs::path bundle = disk.Path() / "Stage.tamboro";
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    ASSERT_TRUE(SaveAs(program, bundle)) << program.Err();
    const std::string strSaved = ReadFile(KitFileOf(bundle));

    ASSERT_TRUE(ToggleStep(StepCell(0, 1))); // a change, so that New asks
    ASSERT_TRUE(disk.Fill());
    ASSERT_TRUE(ChooseCommand("New"));
    const ::Window question = WaitForAlert();
    ASSERT_NE(question, 0u) << "New did not ask about the changes\n" << program.Err();
    AlertDriver(m_screen).ClickDefaultButton(question); // Save
    ASSERT_TRUE(m_screen.WaitUntilGone(question));
    const ::Window alert = WaitForAlert();
    ASSERT_NE(alert, 0u) << "the failed save says nothing\n" << program.Err();
    ExpectAlertText(alert, "There was an error saving the kit Stage.tamboro: the disk is full.", "saving-new-failed");
    Dismiss(alert);

    // Room again. The close asks, since the kit is still changed; Save writes it where it was.
    fs::remove(disk.Path() / ".filler");
    CloseWindow(EditorWindow());
    const ::Window again = WaitForAlert();
    ASSERT_NE(again, 0u) << "the changed kit was thrown away: the close asks nothing\n" << program.Err();
    AlertDriver(m_screen).ClickDefaultButton(again); // Save
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    const KitRead kit = ReadKitFile(KitFileOf(bundle));
    EXPECT_EQ(kit.channels.size(), FactoryVoices().size());
    EXPECT_NE(ReadFile(KitFileOf(bundle)), strSaved) << "the change was not saved";
}

// Save As onto a kit bundle that exists, "Second Kit.tamboro" beside the start-up kit, reached
// in the dialog by its name typed with the extension and by its entry clicked and Return: the
// dialog never enters the bundle (before, both opened it, and a name saved there became a kit
// inside the other kit's bundle, which no kit menu lists). The one question about replacing it
// shows, and Yes writes the open kit in its place. Judged by the question's pixels against its
// text and by the bundle's files, the kit read by python3.
TEST_F(Saving, SaveAsOntoAnExistingBundleAsksToReplaceItAndNeverSavesInsideIt)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    InstallFactoryKit();
    ASSERT_TRUE(PatchKitFile(KitFile(), 133.0)); // the open kit's tempo
    const fs::path second = StartupBundle().parent_path() / "Second Kit.tamboro";
    fs::copy(StartupBundle(), second, fs::copy_options::recursive);
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // Where a kit file lies below the bundle, by relative path.
    const auto kitFilesIn = [](const fs::path& bundle) {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bundle))
            if (entry.path().extension() == ".kit" || entry.path().extension() == ".tamboro")
                found.push_back(fs::relative(entry.path(), bundle).string());
        return found;
    };
    const struct
    {
        const char* pszWay;
        std::function<void(::Window)> reach;
    } ways[] = {
        {"its name typed with the extension",
         [&](::Window dialog) {
             ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
             SelectTypedName();
             m_screen.Type("Second Kit.tamboro");
             m_screen.Key(XK_Return);
         }},
        {"its entry clicked, then Return",
         [&](::Window dialog) {
             // The kits folder lists default.tamboro, then Second Kit.tamboro.
             const ScreenRect rect = m_screen.Rect(dialog);
             m_screen.Click(rect.x + DialogLayout::kListLeft + 60, rect.y + DialogLayout::RowY(1));
             m_screen.Key(XK_Return);
         }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.pszWay);
        ASSERT_TRUE(PatchKitFile(KitFileOf(second), 77.0)); // the bundle's own kit, to be replaced
        const ::Window dialog = ChooseCommandForWindow("Save As...");
        ASSERT_NE(dialog, 0u) << program.Err();
        GrabDrawn(dialog, "saving-onto-a-bundle-dialog");
        way.reach(dialog);
        ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "the dialog stays: it entered the bundle\n" << Listing(second);
        const ::Window question = WaitForAlert();
        ASSERT_NE(question, 0u) << "the bundle is replaced without a question\n" << program.Err();
        ExpectAlertText(question,
                        "The file \"Second Kit.tamboro\" already exists in this location.  Are you sure you want to "
                        "replace it?\r\nIf you choose to replace this file, it will overwrite all contents.",
                        "saving-onto-a-bundle-question");
        AlertDriver(m_screen).PressReturn(question); // Yes
        ASSERT_TRUE(m_screen.WaitUntilGone(question));
        EXPECT_TRUE(WaitFor([&] { return ReadKitFile(KitFileOf(second)).dTempo == 133.0; }, 20000ms))
            << "the bundle keeps its own kit\n"
            << Listing(second) << program.Err();
        ASSERT_TRUE(WaitForFinishedKit(second));
        EXPECT_EQ(kitFilesIn(second), std::vector<std::string>{"Contents/Resources/Tamboro.kit"}) << Listing(second);
        EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "a second question";
    }
    EXPECT_EQ(kitFilesIn(StartupBundle()), std::vector<std::string>{"Contents/Resources/Tamboro.kit"});
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

// A name typed inside a kit bundle, in the save dialogs whose callers take kit bundles as items
// (the kit's Save As, the bounce's) and in those whose callers do not (the MIDI file's, the part
// preset's): no dialog enters the bundle or answers the name. Each stays open and says under the
// list that the name cannot be saved inside the bundle, pixel for pixel as the Save As says it,
// and once cancelled nothing has landed inside the bundle or anywhere else (before, the bounce's
// dialog answered the name and the bounce wrote "Inside.aif" among the kit's files). Judged by
// the dialogs' pixels and the bundle's files.
TEST_F(Saving, NoSaveDialogSavesANameTypedInsideAKitBundle)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // The folder the part preset's dialog makes to open in, made before.
    fs::create_directories(TamboroData() / "Parts");
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const std::map<std::string, std::string> before = Snapshot(TamboroData());

    // The message line below the list, in the dialog's coordinates.
    const ScreenRect message{DialogLayout::kListLeft, DialogLayout::MessageY(),
                             DialogLayout::kWidth - 12 - DialogLayout::kListLeft, 16};
    const auto warning = [&](const Shot& shot) {
        int iWarning = 0;
        for (int y = message.y; y < message.y + message.height; ++y)
            for (int x = message.x; x < message.x + message.width; ++x)
                iWarning += Shot::Distance(shot.At(x, y), 0xA02020) < 60;
        return iWarning;
    };
    const auto messageOf = [&](const Shot& shot) {
        std::vector<uint32_t> pixels;
        for (int y = message.y; y < message.y + message.height; ++y)
            for (int x = message.x; x < message.x + message.width; ++x)
                pixels.push_back(shot.At(x, y));
        return pixels;
    };

    std::vector<std::vector<uint32_t>> messages;
    const struct
    {
        const char* pszCommand;
        const char* pszShot;
    } dialogs[] = {{"Save As...", "save-as"},
                   {"Bounce Pattern...", "bounce"},
                   {"Save Pattern As MIDI...", "midi"},
                   {"Save Part Preset...", "part-preset"}};
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.pszCommand);
        const std::string strShot = std::string("inside-a-bundle-") + d.pszShot;
        const ::Window dialog = ChooseCommandForWindow(d.pszCommand);
        ASSERT_NE(dialog, 0u) << program.Err();
        ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
        WaitForPainted(dialog);
        // Each dialog opens in a folder of its own: all go to the data folder, and the same
        // name is typed there.
        SelectTypedName();
        m_screen.Type(TamboroData().string());
        m_screen.Key(XK_Return);
        SelectTypedName();
        m_screen.Type("Kits/default.tamboro/Inside");
        m_screen.Key(XK_Return);
        Shot shot;
        EXPECT_TRUE(WaitFor([&] {
            shot = m_screen.Grab(dialog);
            return !shot.IsEmpty() && warning(shot) > 20;
        })) << "no message says why the name is not taken";
        ASSERT_FALSE(shot.IsEmpty()) << "the dialog took the name\n" << Listing(StartupBundle());
        shot.Save(strShot);
        messages.push_back(messageOf(shot));
        m_screen.Key(XK_Escape);
        ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "Escape did not cancel the dialog";
    }
    for (size_t i = 1; i < messages.size(); ++i)
        EXPECT_TRUE(messages[i] == messages.front())
            << dialogs[i].pszCommand << " does not say what Save As... says (see inside-a-bundle-*.png)";

    // Nothing was written: a bounce that had been answered is finished long after the menu
    // reopened, which shows the program handled everything before.
    const ::Window menu = MenuDriver(m_screen).OpenCommandMenu(Editor());
    ASSERT_NE(menu, 0u) << "the command menu did not open";
    m_screen.Key(XK_Escape);
    EXPECT_TRUE(m_screen.WaitUntilGone(menu));
    EXPECT_EQ(Snapshot(TamboroData()), before) << Listing(StartupBundle());
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "a question or a message came";
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

namespace
{
// The frequency of a sine file, from the sign changes of its first channel as sox decodes it.
double FrequencyOf(const fs::path& file)
{
    const std::vector<float> samples = SoxSamples(file, "-c 1");
    return SignChangeFrequency(samples, 0, samples.size(), SoxInfo(file).lRate);
}
} // namespace

// Save As with "Copy Samples" carries into the bundle what each channel plays, whatever became
// of its file after it loaded: a file deleted, replaced by a named pipe, a folder, another
// sound or a file far larger than any sample gets a copy that sounds as the channel does, never
// larger than a sample file may be; an untouched file is copied byte for byte. A channel whose
// sample cannot be carried (gone from disk, and too long for any sample file) is named in an
// alert after the save, and the kit keeps its path.
TEST_F(Saving, SaveAsWithCopiedSamplesCarriesWhatEachChannelPlaysWhateverBecameOfItsFile)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    InstallFactoryKit();
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples);
    const struct
    {
        const char* pszName;
        double dFrequency;
    } sounds[] = {{"kept.wav", 330.0},   {"deleted.wav", 440.0}, {"fifo.wav", 550.0},
                  {"folder.wav", 660.0}, {"changed.wav", 770.0}, {"grown.wav", 880.0},
                  {"second.wav", 990.0}, {"third.wav", 1100.0},  {"fourth.wav", 1210.0}};
    std::vector<std::string> named;
    for (const auto& sound : sounds)
    {
        ASSERT_TRUE(MakeSample(samples / sound.pszName, sound.dFrequency, 0.3));
        named.push_back((samples / sound.pszName).string());
    }
    // A minute in stereo: as the channel plays it, larger than any sample file may be. It is
    // the tenth channel, whose number is a digit wider than its neighbour's in the alert.
    const fs::path longSample = samples / "long.wav";
    ASSERT_TRUE(MakeSample(longSample, 220.0, 60.0, -6.0, 8000, 2));
    named.push_back(longSample.string());
    const std::string strKept = ReadFile(samples / "kept.wav");

    const fs::path given = Root() / "given/Given.tamboro";
    std::vector<KitChannelWrite> channels;
    for (const std::string& strPath : named)
        channels.push_back({strPath, 36 + int(channels.size())});
    ASSERT_TRUE(WriteKitFile(KitFileOf(given), channels));

    Program& program = Launch({given.string()});
    ASSERT_TRUE(WaitForReadyEditor(program));
    // What became of the files once their samples had loaded.
    fs::remove(samples / "deleted.wav");
    fs::remove(samples / "fifo.wav");
    ASSERT_EQ(mkfifo((samples / "fifo.wav").c_str(), 0600), 0);
    fs::remove(samples / "folder.wav");
    fs::create_directory(samples / "folder.wav");
    ASSERT_TRUE(MakeSample(samples / "changed.wav", 1500.0, 0.3));
    fs::resize_file(samples / "grown.wav", 64 * 1024 * 1024); // sparse: cheap to make
    fs::remove(longSample);

    const fs::path out = Root() / "out";
    fs::create_directories(out);
    const fs::path bundle = out / "Copy.tamboro";
    ASSERT_TRUE(SaveAs(program, bundle)) << program.Err();
    const ::Window alert = WaitForAlert();
    ASSERT_NE(alert, 0u) << "the channel left outside the bundle is not named\n" << program.Err();
    ExpectAlertText(alert,
                    "Unable to copy the samples of these channels to the kit Copy.tamboro: channel 10 (long.wav).",
                    "saving-copy-uncarried");
    Dismiss(alert);

    const fs::path copies = SamplesOf(bundle);
    EXPECT_EQ(Names(copies),
              (std::vector<std::string>{"changed.wav", "deleted.wav", "fifo.wav", "folder.wav", "fourth.wav",
                                        "grown.wav", "kept.wav", "second.wav", "third.wav"}))
        << Listing(bundle);
    EXPECT_EQ(ReadFile(copies / "kept.wav"), strKept) << "the untouched file is not copied byte for byte";
    for (const auto& sound : sounds)
    {
        SCOPED_TRACE(sound.pszName);
        const fs::path copy = copies / sound.pszName;
        std::error_code error;
        const uintmax_t uSize = fs::file_size(copy, error);
        ASSERT_FALSE(error) << Listing(bundle);
        EXPECT_LE(uSize, 10000000u) << "larger than a sample file may be";
        const AudioInfo info = SoxInfo(copy);
        ASSERT_GT(info.lRate, 0);
        EXPECT_NEAR(double(info.lFrames) / double(info.lRate), 0.3, 0.01);
        EXPECT_NEAR(FrequencyOf(copy), sound.dFrequency, sound.dFrequency * 0.02);
    }
    std::vector<std::string> expected;
    for (const auto& sound : sounds)
        expected.push_back((copies / sound.pszName).string());
    expected.push_back(longSample.string());
    EXPECT_EQ(KitSamplePathBytes(KitFileOf(bundle)), expected);
    EXPECT_TRUE(program.IsRunning()) << program.Err();
    CloseWindow(EditorWindow());
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

namespace
{
// The frequency of a file's first hit: the sign changes of its first channel, as sox decodes
// it, over the fifth of a second from the first frame louder than 0.01.
double HitFrequencyOf(const fs::path& file)
{
    const std::vector<float> samples = SoxSamples(file, "-c 1");
    const long lRate = SoxInfo(file).lRate;
    const size_t uFrom = size_t(
        std::find_if(samples.begin(), samples.end(), [](float f) { return std::fabs(f) > 0.01f; }) - samples.begin());
    return SignChangeFrequency(samples, uFrom, std::min(samples.size(), uFrom + size_t(lRate / 5)), lRate);
}
} // namespace

// Save As with "Copy Samples" of a kit whose two channels play files of one name from two
// folders (Acoustic/kick.wav and Electronic/kick.wav): the bundle holds two files, each a copy
// of its own channel's file byte for byte, and the kit names each channel's own. With the
// folders gone, the next session opens the bundle and each channel plays its own sound.
TEST_F(Saving, SaveAsCarriesTwoSamplesOfOneNameFromTwoFoldersAsTwoFiles)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    const fs::path samples = Home() / "Samples";
    const struct
    {
        fs::path file;
        double dFrequency;
    } sounds[] = {{samples / "Acoustic/kick.wav", 220.0}, {samples / "Electronic/kick.wav", 880.0}};
    std::vector<KitChannelWrite> channels;
    std::vector<std::string> originals;
    for (const auto& sound : sounds)
    {
        fs::create_directories(sound.file.parent_path());
        ASSERT_TRUE(MakeSample(sound.file, sound.dFrequency, 0.3));
        channels.push_back({sound.file.string(), 36 + int(channels.size())});
        originals.push_back(ReadFile(sound.file));
    }
    const fs::path given = Root() / "given/Given.tamboro";
    fs::create_directories(KitFileOf(given).parent_path());
    ASSERT_TRUE(WriteKitFile(KitFileOf(given), channels));

    Program& first = Launch({given.string()});
    ASSERT_TRUE(WaitForReadyEditor(first));
    const fs::path bundle = Root() / "kits/Pair.tamboro";
    fs::create_directories(bundle.parent_path());
    ASSERT_TRUE(SaveAs(first, bundle)) << first.Err();
    CloseWindow(EditorWindow());
    EXPECT_EQ(first.Wait(), 0) << first.Err();

    const fs::path copies = SamplesOf(bundle);
    const std::vector<std::string> paths = KitSamplePathBytes(KitFileOf(bundle));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]) << "both channels name one file";
    std::vector<std::string> named;
    for (size_t c = 0; c < paths.size(); ++c)
    {
        SCOPED_TRACE(sounds[c].file.string());
        EXPECT_EQ(fs::path(paths[c]).parent_path(), copies) << "the kit names no copy in the bundle";
        named.push_back(fs::path(paths[c]).filename().string());
        EXPECT_TRUE(ReadFile(paths[c]) == originals[c]) << "the copy is not the channel's own file";
        EXPECT_NEAR(HitFrequencyOf(paths[c]), sounds[c].dFrequency, sounds[c].dFrequency * 0.03);
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(Names(copies), named) << Listing(bundle);

    // The next session, the folders gone (the bundle went to another computer): each channel
    // plays its own sound in a bounce of one file per channel.
    fs::remove_all(samples);
    Program& second = Launch({bundle.string()});
    ASSERT_TRUE(WaitForReadyEditor(second));
    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    ASSERT_NO_FATAL_FAILURE(Bounce("Bounce Pattern...", out / "Pair.wav", true, out / "Pair_02.wav"));
    EXPECT_NEAR(HitFrequencyOf(out / "Pair_01.wav"), sounds[0].dFrequency, sounds[0].dFrequency * 0.03);
    EXPECT_NEAR(HitFrequencyOf(out / "Pair_02.wav"), sounds[1].dFrequency, sounds[1].dFrequency * 0.03);
    CloseWindow(EditorWindow());
    EXPECT_EQ(second.Wait(), 0) << second.Err();
}
