// Clip loading with the engine stopped (the disk reader's thread does not run): files
// made by sox and lame become clips in slots, or fail with the error the caller shows.
#include "DiskReaderFixture.h"

#include "host/engine/ClipBuffers.h"
#include "host/engine/TempFiles.h"
#include "host/engine/commands/AddClipCommand.h"
#include "host/engine/commands/AddClipReply.h"
#include "host/engine/commands/RemoveClipCommand.h"
#include "host/engine/commands/UpdateClipCommand.h"

#include "Audio/Decode/DecoderChoice.h"
#include "Util/SpecialFolders.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Travik::SampleRange;

namespace
{
struct ClipLoading : DiskReaderFixture
{
    // Sends through the disk reader's pipe; with the disk reader stopped the UI thread runs
    // the command itself, then Idle lets the engine's side run and complete what it got.
    void SendToDiskReader(Atomic::Command* pCommand)
    {
        pDiskReaderPipe->Send(pCommand);
        pDiskReaderPipe->ProcessLowQueue();
    }
    void LetTheEngineAnswer()
    {
        Engine().Idle();                    // the engine's commands run (its pipe served by its sender) ...
        Engine().Idle();                    // ... and complete
        pDiskReaderPipe->ProcessLowQueue(); // replies come home
    }

    static mode_t ModeOf(const std::string& strPath)
    {
        struct stat info
        {
        };
        EXPECT_EQ(lstat(strPath.c_str(), &info), 0) << strPath;
        return info.st_mode & 0777;
    }
};

// A reply that notes what came back.
struct NotedReply : Travik::AddClipReply
{
    struct Result
    {
        bool bBack = false;
        int iErrorCode = -1;
        Travik::Clip* pClip = nullptr;
    };
    explicit NotedReply(Result& result) : m_result(result) {}
    bool OnComplete() override
    {
        m_result = Result{true, iErrorCode, pClip};
        return false;
    }
    Result& m_result;
};

// A progress reporter that cancels a decode once it has begun: its first question comes
// before any work, the next after the first block written.
struct CancelOnceBegun : Travik::ProgressReporter
{
    bool IsCancelled() override { return ++iAsked >= 2; }
    void SetProgress(float) override {}
    void SetText(const char*) override {}
    int iAsked = 0;
};

// The names a file was put at in a folder by renaming (as a replacement takes its target's
// place) while the watch lasts, as the kernel reports them.
class PutInPlaceWatch
{
public:
    explicit PutInPlaceWatch(const std::string& strFolder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(m_fd, strFolder.c_str(), IN_MOVED_TO), 0) << strFolder;
    }
    ~PutInPlaceWatch() { close(m_fd); }
    PutInPlaceWatch(const PutInPlaceWatch&) = delete;
    PutInPlaceWatch& operator=(const PutInPlaceWatch&) = delete;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t nRead; (nRead = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < nRead;)
            {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + i);
                names.push_back(pEvent->len > 0 ? pEvent->name : "");
                i += ssize_t(sizeof(inotify_event) + pEvent->len);
            }
        return names;
    }

private:
    int m_fd;
};

// A WAV header declaring uChannels channels of 16 bits with a few bytes of data.
void WriteWavHeader(const std::string& strPath, uint16_t uChannels, uint32_t uRate = 44100)
{
    std::ofstream file(strPath, std::ios::binary);
    const auto put32 = [&](uint32_t u) { file.write(reinterpret_cast<const char*>(&u), 4); };
    const auto put16 = [&](uint16_t u) { file.write(reinterpret_cast<const char*>(&u), 2); };
    const uint32_t uBlockAlign = uint32_t(uChannels) * 2;
    file.write("RIFF", 4);
    put32(36 + uBlockAlign);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(uChannels);
    put32(uRate);
    put32(uRate * uBlockAlign);
    put16(uint16_t(uBlockAlign));
    put16(16);
    file.write("data", 4);
    put32(uBlockAlign);
    for (uint32_t i = 0; i < uBlockAlign; ++i)
        file.put(0);
}
} // namespace

TEST_F(ClipLoading, AWavFileBecomesAClipInTheLowestFreeSlot)
{
    const FilePath wav = MakeWav("clip.wav", 300000);
    Travik::ErrorContext errors((String()));
    Travik::Clip* pClip = AddClip(errors, 7, wav);
    ASSERT_FALSE(errors.IsFailed()) << errors.GetText().GetCString();
    ASSERT_NE(pClip, nullptr);
    EXPECT_TRUE(lastDecoded.IsEmpty()); // read in place
    EXPECT_EQ(pClip->GetChannelCount(), 2u);
    EXPECT_EQ(pClip->GetLength(0), 300000u);
    EXPECT_EQ(pClip->GetSampleRate(0), 44100.0f);
    const Travik::ClipSlot& slot = Engine().GetClipSlot(0);
    EXPECT_TRUE(slot.bActive);
    EXPECT_EQ(slot.uClipId, 7u);
    EXPECT_EQ(slot.iChannelCount, 2);
    EXPECT_EQ(slot.range, (SampleRange{0, 299999}));
    ASSERT_NE(slot.pSourceHolder, nullptr);
    EXPECT_EQ(slot.pSourceHolder->pRing->GetChannelCount(), 2u);
    EXPECT_EQ(slot.pProcessedHolder, pClip->GetProcessedRing());
    EXPECT_EQ(Engine().GetTrack(0).clipSlots, (std::vector<uint32_t>{0}));
}

// The clip's temporary file is made exclusively in a private folder of mode 0700, under an
// unpredictable name of the designed form, and goes with its clip.
TEST_F(ClipLoading, TemporaryFilesArePrivateUnpredictableAndGoWithTheirClip)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    Travik::ErrorContext errors((String()));
    Travik::Clip* pFirst = AddClip(errors, 1, wav);
    Travik::Clip* pSecond = AddClip(errors, 2, wav);
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr) << errors.GetText().GetCString();
    const std::string strFirst = pFirst->GetTempPath().GetString().GetCString();
    const std::string strSecond = pSecond->GetTempPath().GetString().GetCString();
    EXPECT_NE(strFirst, strSecond);
    const std::string strFolder = std::filesystem::path(strFirst).parent_path().string();
    EXPECT_EQ(std::filesystem::path(strFolder).parent_path(), tempBase.Path());
    EXPECT_EQ(ModeOf(strFolder), 0700u);
    EXPECT_EQ(ModeOf(strFirst), 0600u);
    const std::string strName = std::filesystem::path(strFirst).filename().string();
    EXPECT_EQ(strName.rfind("KvTravik", 0), 0u);
    EXPECT_EQ(strName.substr(strName.size() - 4), ".tmp");
    for (char c : strName.substr(8, strName.size() - 12))
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)))
            << strName;

    SendToDiskReader(new Travik::RemoveClipCommand(1));
    EXPECT_TRUE(std::filesystem::exists(strFirst)); // the engine has not let go yet
    LetTheEngineAnswer();
    EXPECT_FALSE(std::filesystem::exists(strFirst));
    EXPECT_TRUE(std::filesystem::exists(strSecond));
}

TEST_F(ClipLoading, MakeUniqueFileCreatesANewPrivateFileOrNothing)
{
    const FolderPath folder((files.Str() + "/").c_str());
    FilePath path;
    int iError = 0;
    // No name may be tried: nothing is created, and the error says why.
    EXPECT_EQ(Travik::MakeUniqueFile(folder, "KvTravik", "tmp", 0, path, &iError), -1);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(iError, EEXIST);
    EXPECT_EQ(
        Travik::MakeUniqueFile(FolderPath((files.Str() + "/missing/").c_str()), "KvTravik", "tmp", 256, path, &iError),
        -1);
    EXPECT_EQ(iError, ENOENT);

    const int iFd = Travik::MakeUniqueFile(folder, "KvTravik", "tmp", 256, path, &iError);
    ASSERT_GE(iFd, 0);
    close(iFd);
    EXPECT_EQ(ModeOf(path.GetString().GetCString()), 0600u);
    EXPECT_EQ(std::filesystem::file_size(path.GetString().GetCString()), 0u);
}

TEST_F(ClipLoading, AnUnusableTemporaryFolderGivesOpeningTempFileAndDeletesNothing)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    pEngineUI->SetTempFolder(FolderPath((files.Str() + "/missing/").c_str()));
    const size_t nFiles = std::distance(std::filesystem::directory_iterator(files.Path()), {});
    Travik::ErrorContext errors((String()));
    EXPECT_EQ(AddClip(errors, 1, wav), nullptr);
    EXPECT_TRUE(errors.IsFailed());
    EXPECT_EQ(errors.GetMessage(), String("Opening temp file"));
    EXPECT_EQ(errors.GetCode(), ENOENT);
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(files.Path()), {})), nFiles);
    EXPECT_FALSE(Engine().GetClipSlot(0).bActive);
}

TEST_F(ClipLoading, The129thClipGivesMaxClipAndARemovedClipsSlotIsReusedOnlyOnceTheEngineLetGo)
{
    const FilePath wav = MakeWav("short.wav", 100, 1);
    for (uint32_t i = 0; i < 128; ++i)
    {
        Travik::ErrorContext errors((String()));
        ASSERT_NE(AddClip(errors, i, wav), nullptr) << i << " " << errors.GetText().GetCString();
    }
    Travik::ErrorContext full((String()));
    EXPECT_EQ(AddClip(full, 500, wav), nullptr);
    EXPECT_EQ(full.GetText(), String("MaxClip:0x4"));

    // Removing clip 5 takes two steps; its slot is handed out only after the second.
    SendToDiskReader(new Travik::RemoveClipCommand(5));
    EXPECT_TRUE(pReader->IsSlotInUse(5));
    EXPECT_TRUE(Engine().GetClipSlot(5).bActive);
    Travik::ErrorContext stillFull((String()));
    EXPECT_EQ(AddClip(stillFull, 501, wav), nullptr);
    EXPECT_EQ(stillFull.GetCode(), 4);
    // (AddClip stopped the engine; the engine's pipe is served by its sender now.)
    LetTheEngineAnswer();
    EXPECT_FALSE(pReader->IsSlotInUse(5));
    EXPECT_FALSE(Engine().GetClipSlot(5).bActive);
    Travik::ErrorContext again((String()));
    ASSERT_NE(AddClip(again, 502, wav), nullptr);
    EXPECT_EQ(Engine().GetClipSlot(5).uClipId, 502u);
}

TEST_F(ClipLoading, AnMp3MadeByLameIsDecodedToA32BitFloatTemporaryWavThatGoesWithItsClip)
{
    const FilePath wav = MakeWav("tone.wav", 44100, 1);
    if (!Make("lame", "--quiet '" + FileText("tone.wav") + "' '" + FileText("tone.mp3") + "'"))
        GTEST_SKIP() << "lame is not installed";
    Travik::ErrorContext errors((String()));
    Travik::Clip* pClip = AddClip(errors, 3, File("tone.mp3"));
    ASSERT_NE(pClip, nullptr) << errors.GetText().GetCString();
    ASSERT_FALSE(lastDecoded.IsEmpty());
    const std::string strDecoded = lastDecoded.GetString().GetCString();
    const std::string strName = std::filesystem::path(strDecoded).filename().string();
    EXPECT_EQ(strName.rfind("tone", 0), 0u);
    EXPECT_EQ(strName.substr(strName.size() - 4), ".wav");
    EXPECT_EQ(std::filesystem::path(strDecoded).parent_path().parent_path(), tempBase.Path());
    EXPECT_EQ(TestSupport::CommandOutput("soxi -e '" + strDecoded + "'"), "Floating Point PCM\n");
    EXPECT_EQ(TestSupport::CommandOutput("soxi -b '" + strDecoded + "'"), "32\n");
    EXPECT_EQ(pClip->GetChannelCount(), 1u);
    EXPECT_NEAR(double(pClip->GetLength(0)), 44100.0, 2500.0); // the codec's delay and padding
    int nBits = 0;
    bool bFloat = false;
    pClip->GetFormat(0, &nBits, &bFloat);
    EXPECT_TRUE(bFloat);

    SendToDiskReader(new Travik::RemoveClipCommand(3));
    LetTheEngineAnswer();
    EXPECT_FALSE(std::filesystem::exists(strDecoded));
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(ClipLoading, LoadingFailuresReportTheirMessageAndCodeAndLeaveNothingBehind)
{
    MakeWav("mono.wav", 1000, 1);
    MakeWav("mono48.wav", 1000, 1, 48000);
    MakeWav("mono-short.wav", 999, 1);
    MakeWav("stereo.wav", 1000, 2);
    WriteWavHeader(FileText("wide.wav"), 65535);
    // Rates no audio file has: the engine would run at them.
    WriteWavHeader(FileText("gigahertz.wav"), 2, 4000000000u);
    WriteWavHeader(FileText("slow.wav"), 2, 999);
    std::ofstream(FileText("text.txt")) << "no audio here at all, only words";
    std::ofstream(FileText("garbage.wav")) << "no audio here either, though the name says WAV";
    struct Case
    {
        const char* pszLeft;
        const char* pszRight;
        const char* pszText;
    };
    const Case cases[] = {
        {"text.txt", "", "Invalid file:0x3"},
        {"wide.wav", "", "Invalid channel count:0x2"},
        // Read in place, the engine's reader refuses it; decoded, the decoder's rate is checked.
        {"gigahertz.wav", "", "CP:Decode error:0x0"},
        {"slow.wav", "", "CP:Decode error:0x0"},
        {"mono.wav", "gigahertz.wav", "Invalid sample rate:0x3"},
        {"slow.wav", "mono.wav", "Invalid sample rate:0x3"},
        {"wide.wav", "mono.wav", "Invalid channel count:0x2"},
        {"stereo.wav", "mono.wav", "Split stereo pair not mono:0x3"},
        {"mono.wav", "mono48.wav", "Split stereo pair sampling rate mismatch:0x3"},
        {"mono.wav", "mono-short.wav", "Split stereo pair total sample count mismatch:0x3"},
        // The decoder's exception while it reads the header, caught and reported.
        {"garbage.wav", "mono.wav", "Decode:0x0"},
        // No decoder at all for the right file.
        {"mono.wav", "text.txt", "Decode:0x3"},
    };
    for (const Case& test : cases)
    {
        Travik::ErrorContext errors((String()));
        const FilePath right = *test.pszRight ? File(test.pszRight) : FilePath();
        EXPECT_EQ(AddClip(errors, 9, File(test.pszLeft), right), nullptr) << test.pszLeft;
        EXPECT_EQ(std::string(errors.GetText().GetCString()), test.pszText) << test.pszLeft << " " << test.pszRight;
        EXPECT_FALSE(Engine().GetClipSlot(0).bActive);
        EXPECT_EQ(TempFileCount(), 0u) << test.pszLeft << " " << test.pszRight;
    }
}

TEST_F(ClipLoading, ASplitStereoPairIsDecodedIntoOneStereoClip)
{
    MakeWav("left.wav", 1000, 1);
    MakeWav("right.wav", 1000, 1);
    Travik::ErrorContext errors((String()));
    Travik::Clip* pClip = AddClip(errors, 4, File("left.wav"), File("right.wav"));
    ASSERT_NE(pClip, nullptr) << errors.GetText().GetCString();
    EXPECT_EQ(pClip->GetChannelCount(), 2u);
    EXPECT_EQ(pClip->GetLength(0), 1000u);
    EXPECT_FALSE(lastDecoded.IsEmpty());
}

// A decode that was cancelled, or whose source breaks off before its header said (the decoder
// refuses the rest), is never put in place: the load fails as before, and the file made for
// the decode never takes in part of it.
TEST_F(ClipLoading, ADecodeThatDidNotFinishIsNeverPutInPlace)
{
    constexpr uint32_t kFrames = 4 * 8192; // four of the decoder's blocks
    MakeWav("left.wav", kFrames, 1);
    MakeWav("right.wav", kFrames, 1);
    MakeWav("right-cut.wav", kFrames, 1);
    // The header still promises every frame; the data ends in the third block.
    std::filesystem::resize_file(FileText("right-cut.wav"),
                                 std::filesystem::file_size(FileText("right-cut.wav")) - 3 * 8192);
    // A first clip makes the private folder where the decodes go.
    Travik::ErrorContext first((String()));
    Travik::Clip* pFirst = AddClip(first, 1, MakeWav("clip.wav", 1000));
    ASSERT_NE(pFirst, nullptr) << first.GetText().GetCString();
    const std::string strFolder =
        std::filesystem::path(pFirst->GetTempPath().GetString().GetCString()).parent_path().string();

    CancelOnceBegun cancel;
    const struct
    {
        const char* pszRight;
        Travik::ProgressReporter* pProgress;
        const char* pszError;
    } cases[] = {
        {"right.wav", &cancel, ""},
        {"right-cut.wav", nullptr, "Decode:0x0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszRight);
        const PutInPlaceWatch watch(strFolder);
        Travik::ErrorContext errors((String()));
        FilePath decoded;
        Travik::Clip* pClip = nullptr;
        pEngineUI->AddClip(errors, 9, 0, File("left.wav"), File(c.pszRight), decoded, pClip, c.pProgress);
        EXPECT_EQ(pClip, nullptr);
        EXPECT_EQ(std::string(errors.GetText().GetCString()), c.pszError);
        EXPECT_EQ(watch.Names(), std::vector<std::string>{});
        EXPECT_EQ(TempFileCount(), 1u); // the first clip's
    }
    EXPECT_GE(cancel.iAsked, 2);
}

TEST_F(ClipLoading, AnIdAlreadyLoadedGivesClipAllocAndTheNewClipsFileIsDeleted)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    Travik::ErrorContext first((String()));
    ASSERT_NE(AddClip(first, 1, wav), nullptr);
    Travik::ErrorContext second((String()));
    EXPECT_EQ(AddClip(second, 1, wav), nullptr);
    // Clip alloc fails after the clip was built: the breadcrumb is closed again.
    EXPECT_EQ(second.GetText(), String("Clip alloc:0x1"));
    EXPECT_EQ(TempFileCount(), 1u);
}

// The disk-reader commands, run by the UI thread while the disk reader is stopped.
TEST_F(ClipLoading, AnAddCommandsReplyComesBackWithTheClipOnceTheEngineHasItOrAtOnceWithTheError)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    NotedReply::Result good, bad;
    SendToDiskReader(new Travik::AddClipCommand(11, 2, wav, new NotedReply(good)));
    SendToDiskReader(new Travik::AddClipCommand(12, 2, File("missing.wav"), new NotedReply(bad)));
    pDiskReaderPipe->ProcessLowQueue();
    EXPECT_TRUE(bad.bBack);
    EXPECT_EQ(bad.iErrorCode, 3);
    EXPECT_FALSE(good.bBack); // the engine has not added the clip yet
    EXPECT_FALSE(Engine().GetClipSlot(0).bActive);

    LetTheEngineAnswer();
    ASSERT_TRUE(good.bBack);
    EXPECT_EQ(good.iErrorCode, 0);
    EXPECT_EQ(good.pClip, pReader->GetClip(11));
    EXPECT_TRUE(Engine().GetClipSlot(0).bActive);
    EXPECT_EQ(Engine().GetTrack(2).clipSlots, (std::vector<uint32_t>{0}));
}

// A reply waiting for the engine that another add of the same id would push aside goes
// back refused instead of never.
TEST_F(ClipLoading, AReplacedPendingReplyIsSentBackWithAnError)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    NotedReply::Result first, second;
    SendToDiskReader(new Travik::AddClipCommand(11, 0, wav, new NotedReply(first)));
    // The clip goes again before the engine's answer has come home.
    pReader->OnClipRemoved(11);
    SendToDiskReader(new Travik::AddClipCommand(11, 0, wav, new NotedReply(second)));
    pDiskReaderPipe->ProcessLowQueue();
    ASSERT_TRUE(first.bBack);
    EXPECT_EQ(first.iErrorCode, Travik::AddClipReply::kErrorSuperseded);
    LetTheEngineAnswer();
    ASSERT_TRUE(second.bBack);
    EXPECT_EQ(second.iErrorCode, 0);
    EXPECT_NE(second.pClip, nullptr);
}

TEST_F(ClipLoading, CommandsForAnIdNotLoadedDoNothing)
{
    SendToDiskReader(new Travik::RemoveClipCommand(99));
    SendToDiskReader(new Travik::UpdateClipCommand(99, 0, true));
    LetTheEngineAnswer();
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(pReader->IsSlotInUse(i));
}

TEST_F(ClipLoading, AnUpdateWithNotifyGivesTheSlotTheVersionsLength)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    Travik::ErrorContext errors((String()));
    Travik::Clip* pClip = AddClip(errors, 1, wav);
    ASSERT_NE(pClip, nullptr);
    pClip->GetEditList()->CopyVersion(1, 0);
    pClip->GetEditList()->AddSegment(1, Travik::EditList::SegmentEdit{100, 200, 0, 0}); // deletes 200 frames
    SendToDiskReader(new Travik::UpdateClipCommand(1, 1, true));
    LetTheEngineAnswer();
    EXPECT_EQ(Engine().GetClipSlot(0).range, (SampleRange{0, 799}));
    // Without notify, the engine's slot keeps its range; the ring is to be refilled all
    // the same, and playback waits for it.
    Engine().GetClipSlot(0).pSourceHolder->TakeFlushRequest();
    SendToDiskReader(new Travik::UpdateClipCommand(1, 0, false));
    LetTheEngineAnswer();
    EXPECT_EQ(Engine().GetClipSlot(0).range, (SampleRange{0, 799}));
    EXPECT_TRUE(Engine().GetClipSlot(0).pSourceHolder->IsFlushRequested());
    EXPECT_TRUE(Engine().IsWaitingForSourceBuffers());
}

TEST(StandardEnvironmentThreads, BringsTheDiskReaderWithTheSystemsTemporaryFolder)
{
    Travik::PluginManager manager;
    bool bOk = false;
    Travik::EngineUI* pUI = nullptr;
    Travik::DevicePoolUI* pPool = nullptr;
    Atomic::CommandPipeLow* pUIPipe = nullptr;
    Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
    Travik::Engine engine(bOk, pUI, pPool, pUIPipe, pDiskReaderPipe, &manager);
    ASSERT_TRUE(bOk);
    EXPECT_NE(pDiskReaderPipe, nullptr);
    EXPECT_EQ(engine.GetTempFolder(), Util::GetUsableTempFolder());
    String strError;
    EXPECT_TRUE(engine.Start(strError)); // no device yet: the disk reader's thread runs alone
    engine.Stop();
}

// A TMPDIR that cannot be used (gone, a file, read-only) gives the engine's files the folder
// the rest of the program turns to then: the system's.
struct StandardEngine : EngineFixture
{
};

TEST_F(StandardEngine, ItsTemporaryFolderIsTheOneTheRestUsesWhenTmpdirCannotBeUsed)
{
    TestSupport::TempDir temp;
    std::ofstream(temp.Path() / "a-file") << "not a folder";
    std::filesystem::create_directory(temp.Path() / "read-only");
    std::filesystem::permissions(temp.Path() / "read-only",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root writes into a read-only folder all the same: for root that TMPDIR can be used.
    const bool bReadOnlyRefused = geteuid() != 0;
    const struct
    {
        const char* pszCase;
        std::filesystem::path tmpdir;
        bool bUnusable;
    } cases[] = {
        {"gone", temp.Path() / "gone", true},
        {"a file", temp.Path() / "a-file", true},
        {"read-only", temp.Path() / "read-only", bReadOnlyRefused},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        TestSupport::EnvironmentGuard environment;
        environment.Set("TMPDIR", c.tmpdir.string());
        Build(Travik::EngineEnvironment::Standard().makeDiskReader);
        ASSERT_TRUE(bOk);
        const auto text = [](const FolderPath& folder) { return std::string(folder.GetString().GetCString()); };
        EXPECT_EQ(text(Engine().GetTempFolder()), text(Util::GetUsableTempFolder()));
        if (c.bUnusable)
        {
            EXPECT_EQ(text(Engine().GetTempFolder()), text(Util::GetSystemTempFolder()));
        }
    }
    pEngine.reset();
}
