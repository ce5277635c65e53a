// The arrows beside the kit name step through the kits of the kit's folder in name order: up
// to the next, down to the one before, round at either end. Which kit opened is judged by its
// tempo on the tempo display: each kit was saved with a tempo of its own.
#include "KitFileDriver.h"
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

// The kits of the folder in name order and their tempos, written with the digits the start-up
// kit's 120.00 shows (1, 2 and 0), so that the display's pictures of them tell them apart.
constexpr const char* kKitNames[] = {"default", "kit-a", "kit-b", "kit-c"};
constexpr int kKitTempos[] = {120, 101, 102, 210};

class KitArrows : public ProgramTest
{
protected:
    fs::path KitsFolder() const { return TamboroData() / "Kits"; }

    // kit-a, kit-b and kit-c beside the start-up kit: copies of it with their own tempos.
    bool MakeKits() const
    {
        const fs::path factory = KitsFolder() / "default.tamboro";
        for (size_t i = 1; i < std::size(kKitNames); ++i)
        {
            const fs::path bundle = KitsFolder() / std::string(kKitNames[i]).append(".tamboro");
            fs::copy(factory, bundle, fs::copy_options::recursive);
            if (!PatchKitFile(bundle / "Contents/Resources/Tamboro.kit", kKitTempos[i]))
                return false;
        }
        return true;
    }

    // The tempo display's five digit cells as the screen shows them now.
    std::vector<std::vector<uint32_t>> TempoDigits() const
    {
        const DefaultSkin::RectEntry display = SkinRect("MasterTempoDisplayRect");
        const Shot shot = GrabEditor();
        std::vector<std::vector<uint32_t>> digits;
        for (const char* pszCell : {"MasterTempoDisplayDigitRectHundreds", "MasterTempoDisplayDigitRectTens",
                                    "MasterTempoDisplayDigitRectOnes", "MasterTempoDisplayDigitRectTenths",
                                    "MasterTempoDisplayDigitRectHundredths"})
        {
            const DefaultSkin::RectEntry cell = SkinRect(pszCell);
            std::vector<uint32_t> pixels;
            for (int y = 0; y < cell.height; ++y)
                for (int x = 0; x < cell.width; ++x)
                    pixels.push_back(
                        shot.At(display.x + cell.x + x, DefaultSkin::kChannelViewHeight + display.y + cell.y + y));
            digits.push_back(pixels);
        }
        return digits;
    }
    static bool Same(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return false;
        int iDiffer = 0;
        for (size_t i = 0; i < a.size(); ++i)
            iDiffer += Shot::Distance(a[i], b[i]) > 40;
        return iDiffer <= 3;
    }
    // Whether the display shows the whole tempo, by the pictures of 0, 1 and 2.
    bool ShowsTempo(int iTempo) const
    {
        const std::vector<std::vector<uint32_t>> now = TempoDigits();
        const int digits[] = {iTempo / 100, iTempo / 10 % 10, iTempo % 10, 0, 0};
        for (size_t i = 0; i < now.size(); ++i)
            if (!Same(now[i], m_digitPictures[size_t(digits[i])]))
                return false;
        return true;
    }

    // Clicks the arrow beside the kit name.
    void ClickArrow(bool bUp) const
    {
        const DefaultSkin::RectEntry arrow =
            SkinRect(bUp ? "ChannelViewProjectStepUpButtonRect" : "ChannelViewProjectStepDownButtonRect");
        ClickEditor({arrow.x + arrow.width / 2, arrow.y + arrow.height / 2});
    }

    std::vector<uint32_t> m_digitPictures[3];
};

TEST_F(KitArrows, TheArrowsBesideTheKitNameStepThroughTheFolderAndRoundItsEnds)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(MakeKits());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    // 120.00: the pictures of 1, 2 and 0.
    const std::vector<std::vector<uint32_t>> start = TempoDigits();
    m_digitPictures[0] = start[2];
    m_digitPictures[1] = start[0];
    m_digitPictures[2] = start[1];
    ASSERT_TRUE(ShowsTempo(120)) << "the start-up kit does not show 120.00";

    // Up twice, down three times (round the start to the last kit), up once (round the end to
    // the first).
    const int kKits = int(std::size(kKitNames));
    int iAt = 0;
    for (const bool bUp : {true, true, false, false, false, true})
    {
        ClickArrow(bUp);
        iAt = (iAt + (bUp ? 1 : kKits - 1)) % kKits;
        const std::string strShot = std::string("kit-arrows-").append(kKitNames[iAt]);
        EXPECT_TRUE(WaitFor([&] { return ShowsTempo(kKitTempos[iAt]); }, 10000ms))
            << "the " << (bUp ? "up" : "down") << " arrow did not open " << kKitNames[iAt]
            << ": the tempo display does not show " << kKitTempos[iAt];
        GrabEditor(strShot);
    }
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
