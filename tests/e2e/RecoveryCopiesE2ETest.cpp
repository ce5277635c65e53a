// Recovery copies that the shipped tamborohost finds at its start, judged from outside:
// copies left under the names of offers whose program ended (without a process number, or
// with 0), and a copy whose kit cannot be applied. The test lays out the copies' bytes with
// python3, answers the questions with XTest, and reads the windows' text, the files and the
// exit status.
#include <gtest/gtest.h>

#include "KitFileDriver.h"
#include "LifecycleDriver.h"

#include <algorithm>

namespace
{
using namespace E2E;

class RecoveryCopiesE2ETest : public LifecycleTest
{
protected:
    fs::path Recovery() const { return TamboroData() / "Recovery"; }
    std::vector<std::string> RecoveryNames() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Recovery()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes a copy of the start-up kit's changes as a program keeps it, under the name, named
    // after the kit and dated so many seconds back; the kit stream cut to its first bytes
    // when uKitBytes is not 0.
    void WriteCopy(const std::string& strName, const std::string& strKitName, size_t uKitBytes, int iSecondsAgo) const
    {
        std::string strKit = ReadFile(KitFile());
        ASSERT_GT(strKit.size(), uKitBytes);
        if (uKitBytes != 0)
            strKit.resize(uKitBytes);
        // The project folder unset, the project name set, the kit stream: lengths big-endian.
        const std::string strHex = TestSupport::PythonReads(
            std::vector<uint8_t>(strKit.begin(), strKit.end()),
            "name = '" + strKitName +
                "'.encode()\n"
                "print((b'TMBRRCV1' + struct.pack('>BIBI', 0, 0, 1, len(name)) + name + struct.pack('>I', len(b)) + "
                "b).hex())\n");
        fs::create_directories(Recovery());
        ASSERT_TRUE(WriteHexOutput(Recovery() / strName, strHex, strKit.size()));
        fs::last_write_time(Recovery() / strName, fs::file_time_type::clock::now() - std::chrono::seconds(iSecondsAgo));
    }

    static std::string Offer(const std::string& strKitName)
    {
        return "Tamboro ended without its display while the kit \"" + strKitName +
               "\" had unsaved changes. Do you want to restore those changes?\nIf you don't, they are lost.";
    }
    // The question, once it shows exactly the offer of the kit.
    ::Window WaitForOffer(Program& program, const std::string& strKitName, const std::string& strShot) const
    {
        const ::Window question = WaitForQuestion(20000ms);
        if (!question)
        {
            ADD_FAILURE() << "no offer of \"" << strKitName << "\"\n" << program.Err();
            return 0;
        }
        AlertDriver(m_screen).ExpectText(question, Offer(strKitName), strShot);
        return question;
    }
    // Answers the question No (its cancel button): Escape, after a click on its corner gives
    // it the keyboard.
    void DeclineOffer(::Window question) const
    {
        m_screen.WaitForPainted(question);
        const ScreenRect rect = m_screen.Rect(question);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(XK_Escape);
        EXPECT_TRUE(m_screen.WaitUntilGone(question)) << "the offer stays";
    }
};
} // namespace

// Copies whose program ended while it offered them, named as no program names them now
// (".offered-" without a number, ".offered-0"), do not stop the start: each is offered, the
// oldest first; No drops one, Yes brings the other back as changes to save.
TEST_F(RecoveryCopiesE2ETest, CopiesLeftOnOfferWithoutAProcessNumberAreOfferedAtTheStart)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    WriteCopy("Unsaved Kit.tambororecovery.offered-", "Left Unnumbered", 0, 20);
    WriteCopy("Unsaved Kit 2.tambororecovery.offered-0", "Left By Zero", 0, 10);

    Program& program = Launch();
    const ::Window first = WaitForOffer(program, "Left Unnumbered", "recovery-offer-unnumbered");
    ASSERT_NE(first, 0u);
    DeclineOffer(first);
    const ::Window second = WaitForOffer(program, "Left By Zero", "recovery-offer-zero");
    ASSERT_NE(second, 0u);
    AnswerYes(second);
    EXPECT_TRUE(m_screen.WaitUntilGone(second)) << "the offer answers";
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();

    // The changes are back under their kit's name, unsaved: closing asks to save them.
    SendDeleteWindow(window);
    const ::Window save = WaitForQuestion();
    ASSERT_NE(save, 0u) << program.Err();
    AlertDriver(m_screen).ExpectText(save,
                                     "Do you want to save the changes you made in the document \"Left By Zero\"?\n"
                                     "Your changes will be lost if you don't save them.",
                                     "recovery-save-restored");
    AnswerNo(save);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    EXPECT_EQ(RecoveryNames(), std::vector<std::string>{}) << "each copy was offered once";
}

// Yes on a copy whose kit cannot be applied: the program says why and where the copy stays,
// goes on with its own kit, and leaves the copy byte for byte; the next start offers it again.
TEST_F(RecoveryCopiesE2ETest, YesOnACopyThatCannotBeAppliedKeepsItAndSaysWhy)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    WriteCopy("Unsaved Kit.tambororecovery", "Broken Groove", 100, 0);
    const std::string strCopy = ReadFile(Recovery() / "Unsaved Kit.tambororecovery");
    {
        Program& program = Launch();
        const ::Window question = WaitForOffer(program, "Broken Groove", "recovery-offer-broken");
        ASSERT_NE(question, 0u);
        AnswerYes(question);
        EXPECT_TRUE(m_screen.WaitUntilGone(question)) << "the offer answers";
        const ::Window message = AlertDriver(m_screen).WaitForAlert("Changes not restored", 20000ms);
        ASSERT_NE(message, 0u) << "no word of why\n" << program.Err();
        AlertDriver(m_screen).ExpectText(
            message,
            "The unsaved changes of the kit \"Broken Groove\" could not be restored: the kit in their copy is damaged. "
            "The copy stays in ~/.local/share/Tamboro/Recovery/ and is offered again at the next start.",
            "recovery-not-applied");
        AlertDriver(m_screen).ClickDefaultButton(message);
        EXPECT_TRUE(m_screen.WaitUntilGone(message)) << "the message answers";
        const ::Window window = WaitForMainWindow(1);
        ASSERT_NE(window, 0u) << program.Err();
        // Nothing was applied: the start-up kit is unchanged, and closing asks nothing.
        SendDeleteWindow(window);
        EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    }
    ASSERT_EQ(RecoveryNames(), std::vector<std::string>{"Unsaved Kit.tambororecovery"});
    EXPECT_EQ(ReadFile(Recovery() / "Unsaved Kit.tambororecovery"), strCopy);

    Program& program = Launch();
    const ::Window question = WaitForOffer(program, "Broken Groove", "recovery-offer-broken-again");
    ASSERT_NE(question, 0u);
    DeclineOffer(question);
    const ::Window window = WaitForMainWindow(2);
    ASSERT_NE(window, 0u) << program.Err();
    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    EXPECT_EQ(RecoveryNames(), std::vector<std::string>{}) << "No removes it";
}
