// The standalone main window over a real engine and disk reader (fake device pool), a
// recording stand-in core and a stand-in audio editor; alerts and file dialogs answered by
// scripts. Files are made by sox, and what the window writes is judged by sox.
#include "host/engine/DiskReaderFixture.h"
#include "support/ScratchDisk.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UI/Context.h"
#include "UI/FakeWindowBackend.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/PopupMenu.h"
#include "host/app/FileProcessing.h"
#include "host/app/RealtimeProcessController.h"
#include "host/app/StandaloneCore.h"
#include "host/app/StandaloneEditor.h"
#include "host/app/StandaloneAudioEditor.h"
#include "host/app/StandaloneMainWindow.h"
#include "host/engine/Clip.h"
#include "platform/EventLoop.h"

using Travik::SampleRange;
using UI::Native::ModalAnswer;

namespace
{
// Binary mode keeps every byte as it is on disk, so two results can be compared for equality. A
// file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Halves what it processes and notes every call.
struct RecordingCore : StandaloneCore
{
    bool ConfirmClose() override { return bMayClose; }
    void OpenDocument(const char (&acPath)[kDocumentBufferSize]) override { documents.emplace_back(acPath); }
    void SetSampleRate(float fRate) override { rates.push_back(fRate); }
    // Works in place. The tail loop reads past uFrames up to kProcessBlockFrames, so the caller
    // has to hand over buffers of the full block size even for a short block.
    void Process(uint32_t uFrames, float** ppBuffers) override
    {
        blocks.push_back(uFrames);
        for (int c = 0; c < 2; ++c)
        {
            for (uint32_t i = uFrames; i < Standalone::kProcessBlockFrames; ++i)
                bTailZero = bTailZero && ppBuffers[c][i] == 0.0f;
            for (uint32_t i = 0; i < uFrames; ++i)
                ppBuffers[c][i] *= 0.5f;
        }
    }
    bool bMayClose = true;
    bool bTailZero = true;
    std::vector<std::string> documents;
    std::vector<float> rates;
    std::vector<uint32_t> blocks;
};

// Keeps the selection and the loop button as the track view and the status bar would.
struct FakeEditor : StandaloneEditor
{
    SampleRange GetSelection(float_range& band) override
    {
        band = selectionBand;
        return selection;
    }
    void SetSelection(const SampleRange& range, const float_range& band) override
    {
        selection = range;
        selectionBand = band;
    }
    void SetClip(Travik::Clip* pNewClip, const String& strName) override
    {
        pClip = pNewClip;
        strClipName = strName;
    }
    void ClearClip() override { pClip = nullptr; }
    Travik::SampleCount GetLength() override { return pClip ? pClip->GetLength(0) : 0; }
    void SetPlayHead(Travik::SampleIndex position) override { playHead = position; }
    bool IsLoopOn() override { return bLoop; }
    void Layout(int32_t, int32_t, int32_t) override {}

    SampleRange selection;
    float_range selectionBand;
    Travik::Clip* pClip = nullptr;
    String strClipName;
    Travik::SampleIndex playHead = 0;
    bool bLoop = false;
};

struct StandaloneMainWindowThreads : DiskReaderFixture
{
    // The test's thread stands for the program's, which runs the event loop: the window's
    // timer never ticks on a thread of the loop's own, and the test polls by hand.
    StandaloneMainWindowThreads()
    {
        Platform::EventLoop::Instance().DeclareProgramLoop(true);
        // The window has a native window (of a backend without windows): the file dialogs find
        // the context, whose script answers them, through it.
        host.Create(nullptr, "Tamboro", Rect(Point(10, 10), Size(640, 480)), false, false, nullptr, false);
    }
    ~StandaloneMainWindowThreads() override
    {
        // The window goes first, while the host, the context, the core and the engine objects it
        // was given still exist: members and the base are destroyed after this body. In a test
        // that built no window, deleting null does nothing.
        delete pWindow;
        Platform::EventLoop::Instance().DeclareProgramLoop(false);
    }

    UI::StandaloneMainWindow::Services MakeServices()
    {
        UI::StandaloneMainWindow::Services services;
        services.pEngine = pEngineUI;
        services.pDevicePool = pPoolOut;
        services.pEnginePipe = pUIPipe;
        services.pDiskReaderPipe = pDiskReaderPipe;
        services.pPluginManager = &manager;
        services.pCore = &core;
        return services;
    }
    // To be called once per test, since pWindow is overwritten without deleting an earlier window.
    // With bPluginOnly the window has no editor, so tests in that mode leave pEditor alone.
    void Build(bool bPluginOnly)
    {
        pWindow = new UI::StandaloneMainWindow(&context, &host, MakeServices(), 125, bPluginOnly,
                                               [this](UI::StandaloneMainWindow&, bool*) {
                                                   auto pNew = std::make_unique<FakeEditor>();
                                                   // The window takes ownership with the returned
                                                   // pointer. The raw copy is how a test reaches the
                                                   // fake afterwards, and it is valid no longer than
                                                   // the editor the window holds.
                                                   pEditor = pNew.get();
                                                   return pNew;
                                               });
    }
    // The commands sent run and come back.
    void Settle()
    {
        Engine().Idle();
        Engine().Idle();
        // The poll comes last because it passes on to the window and its editor what the engine
        // has sent back, such as the play head position.
        pWindow->PollEngine();
    }
    // The next file dialog answers with this path (empty: cancelled) and notes its request.
    void AnswerDialog(const std::string& strPath)
    {
        // strPath is captured by value because the script runs later, when the window opens its
        // dialog and this method has returned.
        context.m_fileDialogScript = [this, strPath](const UI::Native::FileDialogRequest& request) {
            dialogTitles.push_back(request.strTitle.GetCString());
            dialogNames.push_back(request.strDefaultName.GetCString());
            UI::Native::FileDialogAnswer answer;
            if (!strPath.empty())
                answer.paths.push_back(strPath.c_str());
            return answer;
        };
    }
    // The largest absolute sample of a - b * fScale, by sox (both files at one rate).
    double MaxDifference(const std::string& strA, const std::string& strB, double fScale = 1.0)
    {
        // Mixing a at volume 1 with b at volume -fScale gives the difference; the explicit volumes
        // also keep sox from scaling the inputs itself. stats prints to the error stream, hence
        // 2>&1, and the fourth word of the "Pk lev dB" line is the overall peak.
        const std::string strOut =
            TestSupport::CommandOutput("sox -m -v 1 '" + strA + "' -v " + std::to_string(-fScale) + " '" + strB +
                                       "' -n stats 2>&1 | grep 'Pk lev dB' | awk '{print $4}'");
        const double fDb = std::atof(strOut.c_str());
        // Two equal files leave silence, whose peak sox prints as -inf, and that counts as 0.
        // Otherwise decibels become a factor: -6.02 gives about 0.5. Empty output from a failed
        // command reads as 0 dB, so 1.0, and cannot pass for equality.
        return strOut.find("inf") != std::string::npos ? 0.0 : std::pow(10.0, fDb / 20.0);
    }
    std::string Soxi(const std::string& strOption, const std::string& strPath)
    {
        std::string str = TestSupport::CommandOutput("soxi " + strOption + " '" + strPath + "'");
        // soxi ends its answer with a newline, which would make a comparison with a plain number
        // such as "10000" fail.
        while (!str.empty() && (str.back() == '\n' || str.back() == ' '))
            str.pop_back();
        return str;
    }

    // Installed for the life of the host window below.
    struct InstalledBackend
    {
        InstalledBackend() { UI::Native::SetWindowBackend(&backend); }
        ~InstalledBackend() { UI::Native::SetWindowBackend(nullptr); }
        HeadlessUI::FakeBackend backend;
    } installed;
    // The host window takes the address of the context, so the context is declared before it and
    // destroyed after it.
    UI::Context context{"Tamboro", 1001, 0, "", "UI/Layout"};
    UI::Native::HostWindow host{&context, "Tamboro Host Window"};
    UI::Native::ModalScript script;
    RecordingCore core;
    FakeEditor* pEditor = nullptr;
    UI::StandaloneMainWindow* pWindow = nullptr;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> dialogNames;
};

// Titles come in the order the bar holds them; a window without a menu bar gives an empty list.
std::vector<std::string> MenuTitles(UI::Native::HostWindow& host)
{
    std::vector<std::string> titles;
    if (UI::Native::MenuBar* pBar = host.GetMenuBarIfAny())
        for (uint32_t i = 0; i < pBar->GetMenuCount(); ++i)
            titles.push_back(pBar->GetMenu(i)->GetTitle().GetCString());
    return titles;
}
} // namespace

TEST_F(StandaloneMainWindowThreads, InPlugInOnlyModeTheWindowHasNoMenusPlaysAtOnceAndIgnoresFileCommands)
{
    Build(true);
    EXPECT_TRUE(MenuTitles(host).empty());
    EXPECT_EQ(pEngineUI->GetState(), Travik::EngineUI::kRunning) << "the core sounds from the start";
    Cycle();
    pWindow->PollEngine();
    EXPECT_TRUE(pWindow->IsPlaying());
    pWindow->OpenFile(MakeWav("a.wav", 1000));
    EXPECT_FALSE(pWindow->IsFileOpen());
    EXPECT_EQ(pWindow->GetClipId(), 0u);
    // In this mode true means that there was nothing to write, not that a file exists, which the
    // next line checks.
    EXPECT_TRUE(pWindow->WriteClipToFile(File("never.wav")));
    EXPECT_FALSE(std::filesystem::exists(FileText("never.wav")));
    EXPECT_EQ(pWindow->GetEditor(), nullptr);
}

TEST_F(StandaloneMainWindowThreads, InEditorModeTheFileEditAndAudioMenusAreInstalledInOrder)
{
    Build(false);
    EXPECT_EQ(MenuTitles(host), (std::vector<std::string>{"File", "Edit", "Audio"}));
    EXPECT_NE(pEngineUI->GetState(), Travik::EngineUI::kRunning) << "the editor waits for Play";

    // "Select All" reaches the window's slot; "Cut" names a slot nobody declares and does nothing.
    pWindow->OpenFile(MakeWav("clip.wav", 2000));
    // Puts the anchor at a position other than 0, so that "Cut" can be seen to leave it and
    // "Select All" to move it back.
    pWindow->slotSeek(700);
    UI::Native::MenuBar* pBar = host.GetMenuBarIfAny();
    ASSERT_NE(pBar, nullptr);
    // Finds the command number in the second menu, "Edit". Both titles go through CleanText before
    // they are compared, and a title that matches no item gives 0.
    auto commandOf = [&](const char* pszTitle) {
        for (const auto& item : pBar->GetMenu(1)->GetItems())
            if (UI::Native::PopupMenu::CleanText(item.strText) == UI::Native::PopupMenu::CleanText(pszTitle))
                return item.uCommand;
        return 0u;
    };
    EXPECT_TRUE(pBar->HandleCommand(commandOf("Cu&t")));
    EXPECT_EQ(pWindow->GetAnchor(), 700u);
    EXPECT_TRUE(pBar->HandleCommand(commandOf("Select &All")));
    EXPECT_EQ(pWindow->GetAnchor(), 0u);
    // The last index of a range is included: 2000 frames are 0 to 1999.
    EXPECT_EQ(pEditor->selection, (SampleRange{0, 1999}));
}

TEST_F(StandaloneMainWindowThreads, OpeningFilesNumbersTheClipsAcrossFailedOpensAndTheClipFollowsTheFile)
{
    Build(false);
    const FilePath first = MakeWav("first.wav", 10000);
    // Each of these attempts to open takes a number, whether it succeeds or not: the first file
    // gets 1, the missing one uses up 2, and the third gets 3.
    pWindow->OpenFile(first);
    ASSERT_TRUE(pWindow->IsFileOpen());
    EXPECT_EQ(pWindow->GetClipId(), 1u);
    EXPECT_EQ(pEditor->pClip, pWindow->GetClip());
    EXPECT_EQ(pWindow->GetController()->GetClip(), pWindow->GetClip());
    EXPECT_EQ(pEditor->GetLength(), 10000u);

    // The answer has to be queued before the call that raises the alert, since the script, not a
    // user, closes it.
    script.Add(ModalAnswer::Press(UI::Native::kKeyReturn));
    pWindow->OpenFile(File("missing.wav"));
    EXPECT_FALSE(pWindow->IsFileOpen()) << "the first file was closed before the failed open";
    EXPECT_EQ(pWindow->GetController()->GetClip(), nullptr);
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_TRUE(script.GetQuestions()[0].strText.StartsWith("An error occurred while opening the selected file (0x"));

    pWindow->OpenFile(MakeWav("third.wav", 3000, 1, 48000));
    ASSERT_TRUE(pWindow->IsFileOpen());
    EXPECT_EQ(pWindow->GetClipId(), 3u);
    EXPECT_EQ(pWindow->GetController()->GetClip(), pWindow->GetClip()) << "the controller follows the new clip";
    EXPECT_EQ(pEngineUI->GetSampleRate(), 48000.0f) << "the engine follows the clip's rate";
    EXPECT_EQ(core.rates, (std::vector<float>{44100.0f, 48000.0f})) << "and so does the core";

    pWindow->slotClose();
    EXPECT_FALSE(pWindow->IsFileOpen());
    EXPECT_EQ(pEditor->pClip, nullptr);
    EXPECT_TRUE(pWindow->GetCurrentFile().IsEmpty());
}

TEST_F(StandaloneMainWindowThreads, TheLoopRegionAndTheStopSampleFollowTheSelectionAndTheLoopButton)
{
    Build(false);
    pWindow->OpenFile(MakeWav("clip.wav", 10000));
    ASSERT_TRUE(pWindow->IsFileOpen());
    struct Case
    {
        SampleRange selection;
        bool bLoop;
        SampleRange loop;
        Travik::SampleIndex stop;
    };
    // The range {1, 0}, whose end lies before its start, is the empty one. The engine stops at the
    // last sample of the selection, or of the clip when nothing is selected; the loop covers the
    // same stretch but is empty unless the button is on.
    const Case cases[] = {
        {{100, 199}, false, {1, 0}, 199},
        {{100, 199}, true, {100, 199}, 199},
        {{1, 0}, false, {1, 0}, 9999},
        {{1, 0}, true, {0, 9999}, 9999},
    };
    for (const Case& c : cases)
    {
        // The fake is changed without telling the window, and slotLoop is what makes the window
        // read both the selection and the button again.
        pEditor->selection = c.selection;
        pEditor->bLoop = c.bLoop;
        pWindow->slotLoop();
        Settle();
        SampleRange loop;
        pEngineUI->GetLoopRegion(loop);
        EXPECT_EQ(loop, c.loop) << c.selection.first << ".." << c.selection.last << " loop " << c.bLoop;
        EXPECT_EQ(pEngineUI->GetStopSample(), (Travik::MarkedSample{c.stop, true}));
    }
}

TEST_F(StandaloneMainWindowThreads, WithoutAClipNothingSelectedStopsAtZeroWithoutALoop)
{
    Build(false);
    pEditor->bLoop = true;
    pWindow->slotSetSelection(SampleRange{}, float_range{});
    Settle();
    // Starts out as a range that is not empty, so the check can pass only if GetLoopRegion has
    // written to it.
    SampleRange loop{5, 6};
    pEngineUI->GetLoopRegion(loop);
    EXPECT_TRUE(loop.IsEmpty());
    EXPECT_EQ(pEngineUI->GetStopSample(), (Travik::MarkedSample{0, true}));
}

TEST_F(StandaloneMainWindowThreads, StopSeeksToTheAnchorOrTheSelectionStartAndSelectAllTakesTheWholeClip)
{
    Build(false);
    pWindow->OpenFile(MakeWav("clip.wav", 10000));
    ASSERT_TRUE(pWindow->IsFileOpen());
    Travik::SampleIndex position = 0;

    pWindow->slotSeek(1000);
    pWindow->slotStop();
    Settle();
    EXPECT_EQ(pWindow->GetAnchor(), 1000u);
    pEngineUI->GetPosition(position);
    EXPECT_EQ(position, 1000u);

    // With both an anchor and a selection, the start of the selection wins: the position goes to
    // 500, although the anchor is still 1000.
    pEditor->selection = {500, 900};
    pWindow->slotStop();
    Settle();
    pEngineUI->GetPosition(position);
    EXPECT_EQ(position, 500u);
    EXPECT_EQ(pWindow->GetAnchor(), 1000u) << "Stop leaves the anchor";
    EXPECT_EQ(pEditor->playHead, 500u) << "the poll moves the play head";

    pWindow->slotSelectAll();
    Settle();
    EXPECT_EQ(pEditor->selection, (SampleRange{0, 9999}));
    EXPECT_EQ(pWindow->GetAnchor(), 0u);
    pEngineUI->GetPosition(position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(pEngineUI->GetStopSample(), (Travik::MarkedSample{9999, true}));

    // The seek moves the anchor away from 0 first; after "Select All" it is 0 already and the
    // rewind would prove nothing.
    pWindow->slotSeek(300);
    pWindow->slotRewind();
    Settle();
    EXPECT_EQ(pWindow->GetAnchor(), 0u);
    pEngineUI->GetPosition(position);
    EXPECT_EQ(position, 0u);
}

TEST_F(StandaloneMainWindowThreads, SaveAsWritesASampleEqualCopyAndLaterSavesStillGoToTheOpenedFile)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is missing";
    Build(false);
    pWindow->OpenFile(MakeWav("source.wav", 10000));
    ASSERT_TRUE(pWindow->IsFileOpen());

    // The answer has no extension, so the window appends ".wav" and the file appears as copy.wav.
    AnswerDialog(FileText("copy"));
    pWindow->slotSaveAs();
    ASSERT_TRUE(std::filesystem::exists(FileText("copy.wav")));
    EXPECT_EQ(dialogTitles.back(), "Save File As");
    EXPECT_EQ(dialogNames.back(), "source.wav");
    EXPECT_EQ(Soxi("-s", FileText("copy.wav")), "10000");
    EXPECT_EQ(MaxDifference(FileText("source.wav"), FileText("copy.wav")), 0.0);

    // An extension in capitals is an extension: nothing is appended.
    AnswerDialog(FileText("LOUD.WAV"));
    pWindow->slotSaveAs();
    EXPECT_TRUE(std::filesystem::exists(FileText("LOUD.WAV")));
    EXPECT_FALSE(std::filesystem::exists(FileText("LOUD.WAV.wav")));

    // Appending the extension names an existing file: the user is asked, and Cancel keeps it.
    const auto before = std::filesystem::last_write_time(FileText("copy.wav"));
    AnswerDialog(FileText("copy"));
    script.Add(ModalAnswer::Press(UI::Native::kKeyEscape));
    pWindow->slotSaveAs();
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_TRUE(std::string(script.GetQuestions()[0].strText.GetCString()).find("copy.wav") != std::string::npos);
    // The unchanged write time shows that the file was not written again with the same content,
    // which comparing samples would miss.
    EXPECT_EQ(std::filesystem::last_write_time(FileText("copy.wav")), before);

    EXPECT_EQ(pWindow->GetCurrentFile().GetString(), File("source.wav").GetString());
    // The target is the very file the clip was opened from; the comparison with the copy then
    // shows that its samples survived being written over.
    EXPECT_TRUE(pWindow->WriteClipToFile(pWindow->GetCurrentFile())) << "Save writes the opened file again";
    EXPECT_EQ(MaxDifference(FileText("source.wav"), FileText("copy.wav")), 0.0);
}

TEST_F(StandaloneMainWindowThreads, AFailedSaveIsReportedAndLeavesNoFile)
{
    Build(false);
    pWindow->OpenFile(MakeWav("source.wav", 5000));
    ASSERT_TRUE(pWindow->IsFileOpen());
    script.Add(ModalAnswer::Press(UI::Native::kKeyReturn));
    const std::string strTarget = FileText("no such folder/out.wav");
    EXPECT_FALSE(pWindow->WriteClipToFile(FilePath(strTarget.c_str())));
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_TRUE(std::string(script.GetQuestions()[0].strText.GetCString()).find("could not be written") !=
                std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(strTarget));
}

TEST_F(StandaloneMainWindowThreads, ASaveOnAFullDiskIsReportedAndKeepsThePreviousFileWhole)
{
    TestSupport::ScratchDisk disk(64 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    Build(false);
    pWindow->OpenFile(MakeWav("source.wav", 8000));
    ASSERT_TRUE(pWindow->IsFileOpen());
    const std::filesystem::path target = disk.Path() / "old.wav";
    // 5000 stereo frames of 16 bits take 20000 bytes plus the header, which puts the old file
    // above the 16000 bytes asked for below.
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + target.string() + "' synth 5000s sine 440"), 0);
    const std::string strOld = ReadText(target);
    ASSERT_GT(strOld.size(), 16000u); // more than the disk has left once the new file is half written

    script.Add(ModalAnswer::Press(UI::Native::kKeyReturn));
    EXPECT_FALSE(pWindow->WriteClipToFile(FilePath(target.c_str())));

    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_NE(std::string(script.GetQuestions()[0].strText.GetCString()).find("could not be written"),
              std::string::npos);
    EXPECT_EQ(ReadText(target), strOld);
    // The one entry is old.wav itself, so a partly written file left behind under another name
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), {}), 1);
}

TEST_F(StandaloneMainWindowThreads, ProcessWritesTheCoresOutputInBlocksAsSixteenBitStereoAtTheSourceRate)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is missing";
    Build(false);
    for (const uint32_t uChannels : {2u, 1u})
    {
        SCOPED_TRACE(uChannels);
        // The recorder lives through both passes, so its blocks are cleared to compare each pass
        // on its own.
        core.blocks.clear();
        const std::string strName = "in" + std::to_string(uChannels);
        pWindow->OpenFile(MakeWav(strName + ".wav", 10000, uChannels, 48000));
        ASSERT_TRUE(pWindow->IsFileOpen());
        const std::string strOut = FileText(strName + "_processed.wav");
        AnswerDialog(strOut);
        pWindow->slotProcess();
        EXPECT_EQ(dialogNames.back(), strName + "_processed.wav");
        // 10000 frames are two full blocks of 4096 and a last one of 1808. The core is told the
        // true length of the last block, and the padding stays out of the output, which has 10000
        // samples again.
        EXPECT_EQ(core.blocks, (std::vector<uint32_t>{4096, 4096, 1808}));
        EXPECT_TRUE(core.bTailZero) << "frames past a short block are zero";
        ASSERT_TRUE(std::filesystem::exists(strOut));
        EXPECT_EQ(Soxi("-c", strOut), "2");
        EXPECT_EQ(Soxi("-b", strOut), "16");
        EXPECT_EQ(Soxi("-r", strOut), "48000");
        EXPECT_EQ(Soxi("-s", strOut), "10000");
        // Half the source on both channels (a mono source feeds both), within one step of 16 bits.
        const std::string strSource = FileText(strName + ".wav");
        const std::string strStereo = FileText(strName + "_stereo.wav");
        // For a mono source sox copies the channel into both, for a stereo source the channels
        // stay as they are, so one comparison serves both passes.
        ASSERT_EQ(TestSupport::RunCommand("sox '" + strSource + "' -c 2 '" + strStereo + "'"), 0);
        // Halving a 16-bit sample can land between two steps, as 101 becomes 50.5, so a difference
        // of one step, 1/32768, is allowed.
        EXPECT_LE(MaxDifference(strOut, strStereo, 0.5), 1.0 / 32768.0 + 1e-9);
        EXPECT_EQ(pEngineUI->GetState(), Travik::EngineUI::kRunning) << "the engine runs again";
    }
}

TEST_F(StandaloneMainWindowThreads, ProcessReportsAnEmptyOrUnreadableSourceAndDoesNothingWithoutAFile)
{
    Build(false);
    AnswerDialog(FileText("out.wav"));
    pWindow->slotProcess();
    EXPECT_TRUE(dialogTitles.empty()) << "no file open: nothing asked";

    const std::string strEmpty = FileText("empty.wav");
    // Trimming to nothing leaves a valid file without samples, which has a result of its own,
    // distinct from that of a file that cannot be read.
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + strEmpty + "' trim 0 0"), 0);
    EXPECT_EQ(Standalone::ProcessFile(FilePath(strEmpty.c_str()), File("out.wav"), core),
              Standalone::ProcessResult::kEmpty);
    const std::string strJunk = FileText("junk.wav");
    // The stream is a temporary: it closes at the end of the statement, so the text is in the file
    // before ProcessFile reads it.
    std::ofstream(strJunk) << "not audio at all";
    EXPECT_EQ(Standalone::ProcessFile(FilePath(strJunk.c_str()), File("out.wav"), core),
              Standalone::ProcessResult::kUnreadable);
    EXPECT_EQ(Standalone::ProcessFile(File("missing.wav"), File("out.wav"), core),
              Standalone::ProcessResult::kUnreadable);
    // A rate no audio file has: the core would be set to it.
    for (const uint32_t uRate : {999u, 768001u, 4000000000u})
    {
        // Each round makes a good file of ten frames and then changes its header alone, so the
        // rate is the one reason to refuse it. 4000000000 does not fit a signed 32-bit integer, so
        // it also covers a rate that would turn negative there.
        const std::string strOdd = FileText("odd-rate.wav");
        ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + strOdd + "' trim 0 10s"), 0);
        // The rate field and the byte rate after it, little-endian, at offset 24.
        std::fstream patch(strOdd, std::ios::in | std::ios::out | std::ios::binary);
        // The byte rate is the rate times four, for two channels of two bytes. For 4000000000 the
        // product wraps round in 32 bits to 3115098112, which is well defined for unsigned
        // numbers.
        const uint32_t fields[2] = {uRate, uRate * 4};
        patch.seekp(24);
        patch.write(reinterpret_cast<const char*>(fields), sizeof fields);
        patch.close();
        EXPECT_EQ(Standalone::ProcessFile(FilePath(strOdd.c_str()), File("out.wav"), core),
                  Standalone::ProcessResult::kUnreadable)
            << uRate;
    }
    // Checked after all the refusals together: none created the output and none handed the core a
    // block.
    EXPECT_FALSE(std::filesystem::exists(FileText("out.wav")));
    EXPECT_TRUE(core.blocks.empty());
}

TEST_F(StandaloneMainWindowThreads, TheCoreDecidesWhetherTheWindowMayClose)
{
    Build(true);
    core.bMayClose = false;
    host.RequestUserClose();
    EXPECT_FALSE(host.IsClosing()) << "the user cancelled saving a changed kit";
    EXPECT_NE(host.GetNativeWindow(), nullptr);
    core.bMayClose = true;
    host.RequestUserClose();
    // Both outcomes count as closed: the window may still be on its way, or its native window may
    // already be gone.
    EXPECT_TRUE(host.IsClosing() || host.GetNativeWindow() == nullptr) << "the window closes";
}

TEST_F(StandaloneMainWindowThreads, OnlyTheFirstDocumentReachesTheCoreAndAPathTooLongForItIsRefused)
{
    Build(true);
    pWindow->slotFilenamesDropped({});
    pWindow->slotFilenamesDropped({"/kits/a.tamboro", "/kits/b.tamboro", "/kits/c.tamboro"});
    EXPECT_EQ(core.documents, (std::vector<std::string>{"/kits/a.tamboro"}));

    // 1023 characters and the terminator fill 1024 bytes, the longest path that still goes
    // through. The drop after it has one character more and is refused with an alert, not
    // shortened.
    const std::string strLongest = "/" + std::string(1022, 'k');
    pWindow->slotFilenamesDropped({strLongest.c_str()});
    ASSERT_EQ(core.documents.size(), 2u);
    EXPECT_EQ(core.documents.back(), strLongest);

    script.Add(ModalAnswer::Press(UI::Native::kKeyReturn));
    pWindow->slotFilenamesDropped({(strLongest + "x").c_str()});
    EXPECT_EQ(core.documents.size(), 2u) << "a path cut short could name another file";
    EXPECT_EQ(script.GetQuestions().size(), 1u);
}

TEST_F(StandaloneMainWindowThreads, TheWindowAndItsAudioEditorMakeEveryConnectionTheyName)
{
    // The count is shared by the whole program, so earlier tests may have raised it; what matters
    // is that it does not grow here.
    const uint64_t uBefore = Object::GetFailedConnectionCount();
    // Made without Build, because this test needs the real audio editor in place of the fake;
    // pEditor stays null.
    pWindow = new UI::StandaloneMainWindow(
        &context, &host, MakeServices(), 125, false, [](UI::StandaloneMainWindow& window, bool* pbPlaying) {
            return std::make_unique<UI::StandaloneAudioEditor>(window, pbPlaying, true, 125);
        });
    Settle();
    EXPECT_EQ(Object::GetFailedConnectionCount(), uBefore);
}

TEST_F(StandaloneMainWindowThreads, ADocumentDroppedOnTheWindowIsUsedWhenItReachesTheCore)
{
    Build(true);
    // The result tells whether the dropped files were used, so refusing the path of 1101
    // characters below has to come back as false.
    EXPECT_TRUE(host.DeliverDroppedFiles({"/kits/a.tamboro"}));
    EXPECT_EQ(core.documents, (std::vector<std::string>{"/kits/a.tamboro"}));
    script.Add(ModalAnswer::Press(UI::Native::kKeyReturn));
    EXPECT_FALSE(host.DeliverDroppedFiles({("/" + std::string(1100, 'k')).c_str()})) << "refused: too long";
}
