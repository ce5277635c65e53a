// The clipboard on a real X server, judged by a second X client (ClipboardPeer, a program of
// its own): private flavours go out to it and come in from it, text goes out as UTF-8, and
// the process serves requests while a modal piece runs its nested loop.
#include "ModalInput.h"

#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/Alert.h"
#include "UI/Native/HostWindow.h"
#include "UI/Window.h"
#include "UI/design/Design.h"
#include "platform/EventLoop.h"
#include "UI/Native/Clipboard.h"
#include "platform/X11Clipboard.h"
#include "ClipboardPeerPath.h"

extern char** environ;

using UI::Native::HostWindow;

namespace
{
constexpr uint32_t kPatternFlavour = 0x11223944;
constexpr uint32_t kPartFlavour = 0x10203940;

std::vector<uint8_t> Counting(size_t uSize)
{
    std::vector<uint8_t> bytes(uSize);
    for (size_t u = 0; u < uSize; ++u)
        bytes[u] = uint8_t(u * 7 + 3);
    return bytes;
}

std::vector<uint8_t> ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ClipboardX11 : public X11Testing::X11Test
{
protected:
    void TearDown() override
    {
        StopPeer();
        X11Test::TearDown();
    }

    // Starts the peer with its three arguments.
    bool StartPeer(const std::string& strMode, const std::string& strTarget, const std::string& strFile)
    {
        std::vector<std::string> args{TAMBORO_CLIPBOARD_PEER, strMode, strTarget, strFile};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return posix_spawn(&m_peer, TAMBORO_CLIPBOARD_PEER, nullptr, nullptr, argv.data(), environ) == 0;
    }
    // True once the peer has ended (its exit code in m_iPeerExit); never blocks.
    bool PeerEnded()
    {
        int iStatus = 0;
        if (m_peer <= 0 || waitpid(m_peer, &iStatus, WNOHANG) != m_peer)
            return false;
        m_peer = -1;
        m_iPeerExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
        return true;
    }
    void StopPeer()
    {
        if (m_peer <= 0)
            return;
        kill(m_peer, SIGTERM);
        waitpid(m_peer, nullptr, 0);
        m_peer = -1;
    }
    // Runs "get TARGET" and answers the bytes and their type; the exit code in m_iPeerExit.
    std::vector<uint8_t> PeerGets(const std::string& strTarget, std::string& strType)
    {
        const std::string strOut = (m_files.Path() / "got").string();
        if (!StartPeer("get", strTarget, strOut))
            return {};
        EXPECT_TRUE(PumpUntil([&] { return PeerEnded(); }, 15000)) << "the peer did not end";
        const std::vector<uint8_t> typeBytes = ReadFile(strOut + ".type");
        strType.assign(typeBytes.begin(), typeBytes.end());
        return ReadFile(strOut);
    }
    // Starts "put" (or "put32") of the bytes and waits until the peer owns the clipboard.
    bool PeerOffers(const std::string& strMode, uint32_t uFlavour, const std::vector<uint8_t>& bytes)
    {
        StopPeer();
        const std::string strIn = (m_files.Path() / "offer").string();
        std::ofstream(strIn, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!StartPeer(strMode, Platform::Clipboard::FlavourTarget(uFlavour), strIn))
            return false;
        const Atom clipboard = XInternAtom(m_pClient, "CLIPBOARD", False);
        return PumpUntil(
            [&] { return XGetSelectionOwner(m_pClient, clipboard) != 0 && !Platform::Clipboard::OwnsSelection(); });
    }

    pid_t m_peer = -1;
    int m_iPeerExit = -1;
    TestSupport::TempDir m_files;
};
} // namespace

TEST_F(ClipboardX11, APrivateFlavourAndTheTextGoOutToAnotherClient)
{
    const std::vector<uint8_t> pattern = Counting(300);
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPatternFlavour, pattern}, "Grüße, 1 €");
    EXPECT_TRUE(Platform::Clipboard::OwnsSelection());

    std::string strType;
    EXPECT_EQ(PeerGets(Platform::Clipboard::FlavourTarget(kPatternFlavour), strType), pattern);
    EXPECT_EQ(m_iPeerExit, 0);
    EXPECT_EQ(strType, Platform::Clipboard::FlavourTarget(kPatternFlavour));

    const std::vector<uint8_t> text = PeerGets("UTF8_STRING", strType);
    EXPECT_EQ(std::string(text.begin(), text.end()), "Grüße, 1 €") << "UTF-8, no terminating zero";
    EXPECT_EQ(strType, "UTF8_STRING");

    // A flavour that is not on the clipboard is refused.
    PeerGets(Platform::Clipboard::FlavourTarget(kPartFlavour), strType);
    EXPECT_EQ(m_iPeerExit, 2);

    // A copy replaces everything: with nothing to put, the peer finds nothing.
    UI::Native::SetClipboard(std::nullopt, String());
    PeerGets(Platform::Clipboard::FlavourTarget(kPatternFlavour), strType);
    EXPECT_EQ(m_iPeerExit, 2);
}

TEST_F(ClipboardX11, APrivateFlavourComesInFromAnotherClientUpTo10000Bytes)
{
    // Something of our own first: the peer's offer replaces it.
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPartFlavour, Counting(256)}, String());

    const std::vector<uint8_t> full = Counting(10000);
    ASSERT_TRUE(PeerOffers("put", kPatternFlavour, full));
    EXPECT_TRUE(UI::Native::ClipboardHasFormat(kPatternFlavour));
    EXPECT_FALSE(UI::Native::ClipboardHasFormat(kPartFlavour)) << "what we put went with the selection";
    std::vector<uint8_t> data(20, 0xEE);
    UI::Native::GetClipboardData(kPatternFlavour, data, 10000);
    EXPECT_EQ(data, full);

    ASSERT_TRUE(PeerOffers("put", kPatternFlavour, Counting(10001)));
    std::vector<uint8_t> kept{1, 2, 3};
    UI::Native::GetClipboardData(kPatternFlavour, kept, 10000);
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3})) << "more than the limit leaves the data as it was";
    UI::Native::GetClipboardData(kPartFlavour, kept, 10000);
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3})) << "a missing flavour leaves the data as it was";

    // The same sizes sent incrementally, as owners of large data send them.
    ASSERT_TRUE(PeerOffers("putincr", kPatternFlavour, full));
    data.assign(5, 0);
    UI::Native::GetClipboardData(kPatternFlavour, data, 10000);
    EXPECT_EQ(data, full) << "an incremental transfer is read whole";
    ASSERT_TRUE(PeerOffers("putincr", kPatternFlavour, Counting(10001)));
    UI::Native::GetClipboardData(kPatternFlavour, kept, 10000);
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3})) << "an incremental transfer beyond the limit is refused";

    // An answer in 32-bit items is no byte flavour: the transfer fails and nothing is kept.
    ASSERT_TRUE(PeerOffers("put32", kPatternFlavour, Counting(16)));
    UI::Native::GetClipboardData(kPatternFlavour, kept, 10000);
    EXPECT_TRUE(kept.empty());
}

TEST_F(ClipboardX11, TheOwnerServesOtherClientsWhileAnAlertRunsItsNestedLoop)
{
    const std::vector<uint8_t> part = Counting(256);
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPartFlavour, part}, String());
    const std::string strOut = (m_files.Path() / "got").string();
    Rect rcAlert;
    X11Testing::InputScript script(
        m_pClient,
        {[&] { return X11Testing::FocusedWindowNamed(m_pClient, "Clipboard", rcAlert); },
         [&] { return StartPeer("get", Platform::Clipboard::FlavourTarget(kPartFlavour), strOut); },
         [&] { return PeerEnded(); },
         [&] {
             XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, XK_Return), True, CurrentTime);
             XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, XK_Return), False, CurrentTime);
             XSync(m_pClient, False);
             return true;
         }},
        15000);
    EXPECT_TRUE(UI::Native::ShowMessage(nullptr, "Clipboard", "The peer reads the clipboard now."));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(m_iPeerExit, 0);
    EXPECT_EQ(ReadFile(strOut), part);
}

namespace
{
// A window of one colour, to be seen in a screenshot.
class Swatch : public UI::Window
{
public:
    explicit Swatch(UI::Frame* pFrame) : UI::Window(pFrame, nullptr, "Swatch") {}
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, 0x00123456, 0);
    }
};
} // namespace

TEST_F(ClipboardX11, TheDesignersScreenshotGoesOnTheClipboardAsAPngOtherProgramsRead)
{
    HostWindow main(m_pContext.get(), "Main");
    auto* pSwatch = new Swatch(main.GetFrame());
    pSwatch->SetGeometry(0, 0, 200, 120);
    main.GetFrame()->SetMainWindow(pSwatch);
    main.Create(nullptr, "Main", Rect(Point(100, 80), Size(200, 120)), false, true, nullptr, false);
    main.GetFrame()->SetPaintingEnabled(true);
    UI::Design::CopyScreenshotToClipboard(main.GetFrame());
    EXPECT_TRUE(Platform::Clipboard::OwnsSelection());

    std::string strType;
    const std::vector<uint8_t> png = PeerGets("image/png", strType);
    ASSERT_EQ(m_iPeerExit, 0);
    EXPECT_EQ(strType, "image/png");
    // Python's zlib decodes the image: its size and kind (RGBA, as the saved file), the first
    // pixel, and no overlay colours.
    const std::string strPng = (m_files.Path() / "clip.png").string();
    std::ofstream(strPng, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string strRead = TestSupport::CommandOutput("python3 " + std::string(TAMBORO_SOURCE_DIR) +
                                                           "/tests/UI/fixtures/read_png.py " + strPng + " 2>&1");
    EXPECT_EQ(strRead, "200 120 6\n18 52 86 255\noverlay 0\n");
}

TEST_F(ClipboardX11, AHugeAnswerIsRefusedByItsSizeAndASlowOwnerCannotHoldAPasteForLong)
{
    // 4 MB offered for a paste of at most 10,000 bytes: refused by its size.
    StopPeer();
    ASSERT_TRUE(StartPeer("putbig", Platform::Clipboard::FlavourTarget(kPatternFlavour), "4"));
    const Atom clipboard = XInternAtom(m_pClient, "CLIPBOARD", False);
    ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(m_pClient, clipboard) != 0; }));
    std::vector<uint8_t> out;
    EXPECT_EQ(Platform::Clipboard::ReadFlavour(kPatternFlavour, out, 10000), Platform::Clipboard::ReadResult::TooLarge);
    EXPECT_TRUE(out.empty());

    // An owner that sends a byte every 1.9 s: the paste gives up within its overall limit, not
    // after the hours the whole would take.
    ASSERT_TRUE(PeerOffers("putslow", kPatternFlavour, Counting(5000)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Platform::Clipboard::ReadFlavour(kPatternFlavour, out, 10000), Platform::Clipboard::ReadResult::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(ClipboardX11, APasteStartedWhileAnotherWaitsLeavesTheFirstWhole)
{
    // The first paste waits for its first byte, which its owner holds back. Meanwhile the loop
    // runs a timer that pastes text, as a menu opened then would. The owner, busy with the
    // first, never answers the second, which gives up after its step's time; only then does the
    // owner send on (SIGUSR1), and the first, whose step that time was given back to, goes on
    // and is read whole. Each turn waits for the one before, never for a time: the owner says
    // when the first waits (a file), the second paste ends on its own.
    ASSERT_TRUE(PeerOffers("putheld", kPatternFlavour, Counting(2)));
    struct Nested
    {
        std::string strAsked; // the owner's word that the first paste waits for its first byte
        pid_t peer = -1;
        bool bDone = false;
        std::string strText = "untouched";
    } nested{(m_files.Path() / "offer.asked").string(), m_peer};
    const uint64_t uTimer = Platform::EventLoop::Instance().AddTimer(
        10,
        [](void* pData) {
            auto* p = static_cast<Nested*>(pData);
            if (p->bDone || access(p->strAsked.c_str(), F_OK) != 0)
                return;
            p->bDone = true;
            p->strText = Platform::Clipboard::ReadText(10000);
            kill(p->peer, SIGUSR1);
        },
        &nested, nullptr);
    std::vector<uint8_t> out;
    const Platform::Clipboard::ReadResult result = Platform::Clipboard::ReadFlavour(kPatternFlavour, out, 10000);
    Platform::EventLoop::Instance().RemoveTimer(uTimer);
    EXPECT_TRUE(nested.bDone) << "the second paste did not run during the first";
    EXPECT_EQ(nested.strText, "") << "the owner offers no text";
    EXPECT_EQ(result, Platform::Clipboard::ReadResult::Read);
    EXPECT_EQ(out, Counting(2));
}
