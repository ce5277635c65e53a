// The recovery copy through the drum state: its bytes as python3 reads and writes them, and
// what Yes, No, no answer and a lost display do with a copy on offer.
#include "drum/state/DrumStateFixture.h"
#include "object/ObjectInvokeImpl.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using DSP::Drum::DrumState;
using DSP::Drum::FlaggedValue;

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy as python3 lays it out, from the layout alone: the magic, the project folder and
// name (a set byte, a big-endian 32-bit length, UTF-8), the kit stream (a length, the bytes).
constexpr const char* kPythonWriteCopy = R"(
def field(s):
    u = s.encode('utf-8')
    return struct.pack('>BI', 1 if s else 0, len(u)) + u
def copy(folder, name, kit):
    return b'TMBRRCV1' + field(folder) + field(name) + struct.pack('>I', len(kit)) + kit
)";

// Ends the program's display at the first question or the first message: the host then
// asks the drum state to keep its changes, from inside that question.
class DisplayLoss : public Object
{
    TAMBORO_OBJECT(DisplayLoss, Object,
                   SLOTS((slotQuestion, (DSP::Drum::PromptReply&, reply), (const String&, strMain),
                          (const String&, strSub)),
                         (slotMessage, (const String&, strMain), (const String&, strSub))))

public:
    DisplayLoss(DrumState& state, bool bAtMessage) : Object("DisplayLoss"), m_state(state)
    {
        if (bAtMessage)
            Object::Connect(&state, "2sigPromptOK(const String&,const String&)", this,
                            "1slotMessage(const String&,const String&)");
        else
            Object::Connect(&state, "2sigPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)", this,
                            "1slotQuestion(DSP::Drum::PromptReply&,const String&,const String&)");
    }
    void slotQuestion(DSP::Drum::PromptReply&, const String&, const String&) { Lose(); }
    void slotMessage(const String&, const String&) { Lose(); }

    int iLosses = 0;
    bool bKept = false;

private:
    void Lose()
    {
        if (iLosses++ == 0)
            bKept = m_state.KeepRecoverable();
    }

    DrumState& m_state;
};

class DrumStateRecovery : public DrumStateTest::DrumStateFixture
{
protected:
    DrumStateRecovery() { State().SetDataFolder({FolderPath(String((m_data.Str() + "/").c_str())), true}); }

    fs::path Recovery() const { return m_data.Path() / "Recovery"; }

    // The kit stream of the current document, as a host would save it.
    std::vector<uint8_t> KitBytes()
    {
        std::vector<uint8_t> kit(State().GetStateSize(), 0);
        EXPECT_TRUE(State().SerializeKit(uint32_t(kit.size()), kit.data()));
        return kit;
    }
    // Writes the copy python3 makes of the kit under the name, dated so many seconds back.
    void WriteCopy(const std::string& strName, const std::string& strFolder, const std::string& strKitName,
                   const std::vector<uint8_t>& kit, int iSecondsAgo)
    {
        const std::string strHex = TestSupport::PythonReads(
            kit, std::string(kPythonWriteCopy) + "print(copy('" + strFolder + "', '" + strKitName + "', b).hex())\n");
        std::string strBytes;
        for (size_t u = 0; u + 1 < strHex.size() && strHex[u] != '\n'; u += 2)
            strBytes += char(std::stoi(strHex.substr(u, 2), nullptr, 16));
        ASSERT_GT(strBytes.size(), kit.size()) << "python3 wrote no copy";
        fs::create_directories(Recovery());
        std::ofstream(Recovery() / strName, std::ios::binary).write(strBytes.data(), std::streamsize(strBytes.size()));
        fs::last_write_time(Recovery() / strName, fs::file_time_type::clock::now() - std::chrono::seconds(iSecondsAgo));
    }
    // A kit that tells itself apart: its tempo.
    void SetKitTempo(double dTempo)
    {
        State().SetTempo(dTempo, DrumState::TempoSource::User, DrumState::Dirtying::Leave);
    }

    TestSupport::TempDir m_data;
};
} // namespace

// A kept copy has the layout earlier versions wrote, as python3 reads it.
TEST_F(DrumStateRecovery, AKeptCopyHasTheLayoutEarlierVersionsWrote)
{
    AddEmptyChannel();
    AddEmptyChannel();
    SetKitTempo(133.0);
    State().SetProjectLocation({FolderPath("/music/Kits/"), true}, {String("Groove"), true});
    State().SetDirty(true);
    ASSERT_TRUE(State().KeepRecoverable());
    ASSERT_EQ(TestSupport::NamesIn(Recovery()), std::vector<std::string>{"Unsaved Kit.tambororecovery"});
    const std::string strKept = ReadText(Recovery() / "Unsaved Kit.tambororecovery");
    const std::string strRead = TestSupport::PythonReads(
        std::vector<uint8_t>(strKept.begin(), strKept.end()),
        "at = 8\n"
        "def field():\n"
        "    global at\n"
        "    s, n = struct.unpack_from('>BI', b, at)\n"
        "    at += 5 + n\n"
        "    return '%d %s' % (s, b[at - n:at].decode())\n"
        "f = field(); n = field()\n"
        "k = struct.unpack_from('>I', b, at)[0]\n"
        "kit = b[at + 4:]\n"
        "print(b[:8].decode(), '|', f, '|', n, '|', k == len(kit), k, '|', struct.unpack_from('>ffI', kit))\n");
    EXPECT_EQ(strRead, "TMBRRCV1 | 1 /music/Kits/ | 1 Groove | True " + std::to_string(State().GetStateSize()) +
                           " | (1.625, 133.0, 2)\n");
}

// A copy that python3 writes in that layout is offered by its kit's name, and Yes brings back
// the kit and where it belongs, marked changed.
TEST_F(DrumStateRecovery, YesBringsBackACopyInThatLayout)
{
    AddEmptyChannel();
    AddEmptyChannel();
    SetKitTempo(133.0);
    WriteCopy("Unsaved Kit.tambororecovery", "/old/place/", "From Before", KitBytes(), 0);
    SetKitTempo(90.0);
    State().SetDirty(false);

    EXPECT_TRUE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 1u);
    EXPECT_NE(probe.log[0].find("the kit \"From Before\" had unsaved changes"), std::string::npos) << probe.log[0];
    EXPECT_EQ(State().GetUserTempo(), 133.0);
    EXPECT_EQ(State().GetChannelCount(), 2u);
    FlaggedValue<FolderPath> folder;
    FlaggedValue<String> name;
    State().GetProjectLocation(folder, name);
    EXPECT_EQ(std::string(folder.value.GetString().GetCString()), "/old/place/");
    EXPECT_EQ(std::string(name.value.GetCString()), "From Before");
    EXPECT_TRUE(State().IsDirty());
    EXPECT_TRUE(fs::is_empty(Recovery())) << "the copy applied is offered once";
}

// Yes on a copy whose kit cannot be applied keeps it, byte for byte, and says why and where
// it is; the next copy is still offered.
TEST_F(DrumStateRecovery, YesOnACopyThatCannotBeAppliedKeepsItAndSaysWhy)
{
    SetKitTempo(133.0);
    const std::vector<uint8_t> kit = KitBytes();
    WriteCopy("Unsaved Kit.tambororecovery", "", "Broken", std::vector<uint8_t>(kit.begin(), kit.begin() + 100), 20);
    WriteCopy("Unsaved Kit 2.tambororecovery", "", "Good", kit, 10);
    const std::string strBroken = ReadText(Recovery() / "Unsaved Kit.tambororecovery");
    SetKitTempo(90.0);
    // The message names the folder as its user reads it, from the home folder.
    TestSupport::EnvironmentGuard environment;
    environment.Set("HOME", m_data.Str());

    EXPECT_TRUE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 3u);
    EXPECT_NE(probe.log[0].find("\"Broken\""), std::string::npos) << probe.log[0];
    EXPECT_EQ(probe.log[1], "ok Changes not restored|The unsaved changes of the kit \"Broken\" could not be restored: "
                            "the kit in their copy is damaged. The copy stays in ~/Recovery/ and is offered again "
                            "at the next start.");
    EXPECT_NE(probe.log[2].find("\"Good\""), std::string::npos) << probe.log[2];
    EXPECT_EQ(State().GetUserTempo(), 133.0);
    ASSERT_EQ(TestSupport::NamesIn(Recovery()), std::vector<std::string>{"Unsaved Kit.tambororecovery"});
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit.tambororecovery"), strBroken);
}

// A file among the copies that is none of this version's (another magic, bytes that end
// early) is neither offered nor removed: it may be a later version's, or a copy read badly.
TEST_F(DrumStateRecovery, AFileThatIsNoCopyOfThisVersionsStaysUnoffered)
{
    fs::create_directories(Recovery());
    std::ofstream(Recovery() / "Unsaved Kit.tambororecovery", std::ios::binary) << "TMBRRCV2 a later layout";
    std::ofstream(Recovery() / "Unsaved Kit 2.tambororecovery", std::ios::binary) << "TMBRRCV1";

    EXPECT_FALSE(State().OfferRecovery());
    EXPECT_TRUE(probe.log.empty());
    ASSERT_EQ(TestSupport::NamesIn(Recovery()),
              (std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit.tambororecovery"}));
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit.tambororecovery"), "TMBRRCV2 a later layout");
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit 2.tambororecovery"), "TMBRRCV1");
}

// No removes each copy offered, and applies nothing.
TEST_F(DrumStateRecovery, NoRemovesEachCopyOffered)
{
    SetKitTempo(133.0);
    const std::vector<uint8_t> kit = KitBytes();
    WriteCopy("Unsaved Kit.tambororecovery", "", "First", kit, 20);
    WriteCopy("Unsaved Kit 2.tambororecovery", "", "Second", kit, 10);
    SetKitTempo(90.0);
    probe.bYesAnswer = false;

    EXPECT_FALSE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 2u);
    EXPECT_NE(probe.log[0].find("\"First\""), std::string::npos) << probe.log[0];
    EXPECT_NE(probe.log[1].find("\"Second\""), std::string::npos) << probe.log[1];
    EXPECT_EQ(State().GetUserTempo(), 90.0);
    EXPECT_TRUE(fs::is_empty(Recovery()));
}

// The offer ends without an answer (the program is being closed under it): the copy on offer
// and the copies after it stay byte for byte, under their names, and nothing more is asked or
// applied. Offered again, they are there to answer.
TEST_F(DrumStateRecovery, AnOfferNotAnsweredKeepsEveryCopyAndAsksNothingMore)
{
    SetKitTempo(133.0);
    const std::vector<uint8_t> kit = KitBytes();
    WriteCopy("Unsaved Kit.tambororecovery", "", "First", kit, 20);
    WriteCopy("Unsaved Kit 2.tambororecovery", "", "Second", kit, 10);
    const std::string strFirst = ReadText(Recovery() / "Unsaved Kit.tambororecovery");
    const std::string strSecond = ReadText(Recovery() / "Unsaved Kit 2.tambororecovery");
    SetKitTempo(90.0);
    State().SetDirty(false);
    probe.bAnswers = false;

    EXPECT_FALSE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 1u) << "nothing asked after the question not answered";
    EXPECT_NE(probe.log[0].find("\"First\""), std::string::npos) << probe.log[0];
    EXPECT_EQ(State().GetUserTempo(), 90.0);
    EXPECT_FALSE(State().IsDirty());
    ASSERT_EQ(TestSupport::NamesIn(Recovery()),
              (std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit.tambororecovery"}));
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit.tambororecovery"), strFirst);
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit 2.tambororecovery"), strSecond);

    probe.bAnswers = true;
    probe.bYesAnswer = false;
    EXPECT_FALSE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 3u);
    EXPECT_NE(probe.log[1].find("\"First\""), std::string::npos) << probe.log[1];
    EXPECT_NE(probe.log[2].find("\"Second\""), std::string::npos) << probe.log[2];
    EXPECT_TRUE(fs::is_empty(Recovery()));
}

// Copies whose program ended while it offered them are offered again, whatever the name it
// left: without a process number, with 0, or with more digits than any process has.
TEST_F(DrumStateRecovery, CopiesLeftOnOfferUnderAnyNameAreOfferedAgain)
{
    const std::vector<uint8_t> kit = KitBytes();
    WriteCopy("Unsaved Kit.tambororecovery.offered-", "", "Unnumbered", kit, 30);
    WriteCopy("Unsaved Kit 2.tambororecovery.offered-0", "", "Zero", kit, 20);
    WriteCopy("Unsaved Kit 3.tambororecovery.offered-1234567890123", "", "Too Long", kit, 10);
    probe.bYesAnswer = false;

    EXPECT_FALSE(State().OfferRecovery());
    ASSERT_EQ(probe.log.size(), 3u);
    EXPECT_NE(probe.log[0].find("\"Unnumbered\""), std::string::npos) << probe.log[0];
    EXPECT_NE(probe.log[1].find("\"Zero\""), std::string::npos) << probe.log[1];
    EXPECT_NE(probe.log[2].find("\"Too Long\""), std::string::npos) << probe.log[2];
    EXPECT_TRUE(fs::is_empty(Recovery()));
}

namespace
{
// Where the display goes: at the question, or at the message that a kit could not be applied.
class DrumStateRecoveryDisplayLoss : public DrumStateRecovery, public ::testing::WithParamInterface<bool>
{
};
} // namespace

// The display goes while a copy is asked about, or while the program says why one could not
// be applied: the program keeps what is on offer, asks nothing more (a question nobody sees
// reads as No) and removes nothing.
TEST_P(DrumStateRecoveryDisplayLoss, EveryCopyStays)
{
    const bool bAtMessage = GetParam();
    SetKitTempo(133.0);
    const std::vector<uint8_t> kit = KitBytes();
    WriteCopy("Unsaved Kit.tambororecovery", "", "Broken", std::vector<uint8_t>(kit.begin(), kit.begin() + 100), 20);
    WriteCopy("Unsaved Kit 2.tambororecovery", "", "Good", kit, 10);
    const std::string strBroken = ReadText(Recovery() / "Unsaved Kit.tambororecovery");
    const std::string strGood = ReadText(Recovery() / "Unsaved Kit 2.tambororecovery");
    State().SetDirty(false);
    DisplayLoss loss(State(), bAtMessage);

    EXPECT_FALSE(State().OfferRecovery());
    EXPECT_EQ(loss.iLosses, 1);
    EXPECT_EQ(loss.bKept, !bAtMessage) << "the copy on offer is kept";
    EXPECT_EQ(probe.log.size(), bAtMessage ? 2u : 1u) << "nothing asked after the loss";
    ASSERT_EQ(TestSupport::NamesIn(Recovery()),
              (std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit.tambororecovery"}));
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit.tambororecovery"), strBroken);
    EXPECT_EQ(ReadText(Recovery() / "Unsaved Kit 2.tambororecovery"), strGood);
}

INSTANTIATE_TEST_SUITE_P(Where, DrumStateRecoveryDisplayLoss, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "AtTheMessage" : "AtTheQuestion");
                         });
