// The clipboard on a real X server, judged by a second X client (ClipboardPeer, a program of
// its own): private flavours go out to it and come in from it, text goes out as UTF-8, and
// the process serves requests while a modal piece runs its nested loop.
#include "ModalInput.h"

#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UI/Native/Alert.h"
#include "UI/Native/Clipboard.h"
#include "platform/X11Clipboard.h"
#include "ClipboardPeerPath.h"

extern char** environ;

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
