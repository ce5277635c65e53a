/*
 * Pins the limits of the drum parameters and the fixed texts written into a kit bundle. Each range
 * is asked to clamp values or to show its ends, and the texts are compared down to their line
 * ends. The property list is also parsed by python3, which shows that it is well formed and not
 * just spelled as expected.
 */
#include "drum/state/DrumConstants.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>

using namespace DSP::Drum;

TEST(DrumConstants, RangesClampToTheirEnds)
{
    EXPECT_EQ(TempoRange.Clamp(10.0), 20.0);
    EXPECT_EQ(TempoRange.Clamp(300.0), 240.0);
    EXPECT_EQ(TempoRange.Clamp(20.0), 20.0);
    EXPECT_EQ(TempoRange.Clamp(240.0), 240.0);
    EXPECT_EQ(PitchRange.Clamp(-3000), -2400);
    EXPECT_EQ(SwingRange.Clamp(-1), 0);
    EXPECT_EQ(SwingRange.Clamp(27), 26);
    EXPECT_EQ(PatternRange.Clamp(100u), 99u);
    EXPECT_EQ(HighpassRange.min, 20.0f);
    EXPECT_EQ(HighpassRange.max, 13000.0f);
    EXPECT_EQ(LowpassRange.min, 30.0f);
    EXPECT_EQ(LowpassRange.max, 19000.0f);
    EXPECT_EQ(VolumeRange.Clamp(1.5f), 1.0f);
    EXPECT_EQ(DecayRange.max, 1.0f);
}

TEST(DrumConstants, AValueThatIsNotANumberBecomesTheRangesFallback)
{
    // NaN compares false with both ends, so comparisons alone would let it through. The fallback
    // differs by range: 120 lies inside the tempo range, while the highpass falls to its lower end
    // and the lowpass to its upper.
    EXPECT_EQ(TempoRange.Clamp(NAN), 120.0);
    EXPECT_EQ(PanRange.Clamp(NAN), 0.0f);
    EXPECT_EQ(VolumeRange.Clamp(NAN), 0.0f);
    EXPECT_EQ(HighpassRange.Clamp(NAN), 20.0f);
    EXPECT_EQ(LowpassRange.Clamp(NAN), 19000.0f);
    EXPECT_EQ(DecayRange.Clamp(NAN), 1.0f);
}

TEST(DrumConstants, BundleTextsAreExact)
{
    EXPECT_STREQ(FolderInfoName, ".folderinfo");
    EXPECT_EQ(KitPkgInfo, "TmbrKrvn");
    EXPECT_EQ(KitDesktopIni, "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nNoSharing=0\r\n"
                             "IconFile=.folderinfo/TamboroDocument.ico\r\nIconIndex=0\r\n");

    // Eighteen lines, CR LF between them and no line end after the last.
    const std::string strPlist = KitInfoPlist.GetCString();
    size_t uBreaks = 0;
    // Each search starts two characters on, past the pair just found, so no pair is counted twice;
    // 17 breaks separate 18 lines.
    for (size_t i = strPlist.find("\r\n"); i != std::string::npos; i = strPlist.find("\r\n", i + 2))
        ++uBreaks;
    EXPECT_EQ(uBreaks, 17u);
    EXPECT_EQ(strPlist.find('\n'), strPlist.find("\r\n") + 1);
    EXPECT_NE(strPlist.back(), '\n');
}

TEST(DrumConstants, InfoPlistIsAPropertyListThatPythonReads)
{
    if (!TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TestSupport::TempDir dir;
    const std::string strPath = dir.Str() + "/Info.plist";
    std::ofstream(strPath, std::ios::binary) << KitInfoPlist.GetCString();

    // Sorting the keys makes the output independent of their order in the file. Joining with '+'
    // works on strings alone, so a value of another type would make python fail.
    const std::string strOut =
        TestSupport::CommandOutput("python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                                   "print(';'.join(k+'='+d[k] for k in sorted(d)))\" '" +
                                   strPath + "'");
    EXPECT_EQ(strOut, "CFBundleDevelopmentRegion=English;CFBundleGetInfoString=Tamboro Kit File Version 1.0;"
                      "CFBundleInfoDictionaryVersion=6.0;CFBundlePackageType=Tmbr;CFBundleSignature=Krvn;"
                      "CFBundleVersion=1.0\n");
}
