/*
 * Pins the drum state's signal and slot tables and the path that emits a signal by its index. The
 * tests connect small receivers by textual signature, "2" before a signal and "1" before a slot,
 * then either call the state or hand InvokeSignal a vector of argument addresses. An index there
 * is the class's signal offset plus the position in the table, so the fixed numbers in the later
 * tests rest on the order the first test checks. Receivers answer by writing through a reference,
 * by counting, or by adding to a log that keeps the order of emissions.
 */
#include "DrumStateTestSupport.h"

#include "object/ObjectInvokeImpl.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DSP::Drum;
using DrumStateTest::Recorder;

namespace
{
// A receiver that answers the file dialog request: it writes a path through the
// reference the signal carries.
class DialogAnswer : public Object
{
    // The slot takes just the leading path of the signal's eight parameters; a connection accepts
    // such a shorter list, and the other seven arguments are dropped.
    TAMBORO_OBJECT(DialogAnswer, Object, SLOTS((slotBrowse, (FilePath&, pathOutput))))

public:
    DialogAnswer() : Object("Dialog") {}
    void slotBrowse(FilePath& pathOutput) { pathOutput = FilePath("/tmp/chosen.cpart"); }
};

// A receiver that counts the calls of the signal it is connected to.
class Counter : public Object
{
    TAMBORO_OBJECT(Counter, Object, SLOTS((slotCount)))

public:
    Counter() : Object("Counter") {}
    void slotCount() { ++m_uCount; }
    uint32_t m_uCount = 0;
};
} // namespace

// A signal inserted in the middle shifts the index of those after it, so this list and the numbers
// 9, 36 and 38 used below have to change together.
TEST(DrumStateSignals, MetaObjectListsTheSignalsAndSlotsInTableOrder)
{
    // Signatures are compared as text: no space after a comma, const and & kept. An overloaded
    // name has one entry for each parameter list, as sigError does.
    static const char* const kSignals[] = {
        "sigUIUpdateAll()",
        "sigShowBounceProgress()",
        "sigHideBounceProgress()",
        "sigUIChangeCursor(DSP::Drum::DrumCursor)",
        "sigUIUpdateAddChannel(DSP::Drum::ChannelID,uint)",
        "sigUIUpdateDeleteChannel(DSP::Drum::ChannelID)",
        "sigUIUpdateChannelSelectionChanged(DSP::Drum::ChannelID,bool)",
        "sigUIUpdateChannelSelectionChanged()",
        "sigUIUpdateInfoPanel(DSP::Drum::ChannelID)",
        "sigBrowseFile(FilePath&,bool,const String&,const String&,const String&,const String&,const String&,const String&)",
        "sigReassignSample(FilePath&,bool,const String&,const String&,const String&,const String&,const String&,const String&)",
        "sigAddSample(FilePath&,bool,const String&,const String&,const String&,const String&,const String&,const String&)",
        "sigBrowseProjectSaveAs(FilePath&,const String&,const String&,const String&,const String&,const String&,bool&,const String&)",
        "sigBrowseProjectOpen(FilePath&,const String&,const String&,const String&,const String&,const String&)",
        "sigBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)",
        "sigPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)",
        "sigPromptOK(const String&,const String&)",
        "sigUIPromptSaveProject(DSP::Drum::SaveReply&)",
        "sigUIUpdateChannelDSP(DSP::Drum::ChannelID)",
        "sigUIUpdateChannelParametersChanged(DSP::Drum::ChannelID)",
        "sigUIUpdateChannel(DSP::Drum::ChannelID)",
        "sigUIUpdateAllChannels()",
        "sigUIUpdateTempo()",
        "sigUIUpdateSongMode()",
        "sigUIUpdateSongProperties()",
        "sigUIUpdateSlaveToHost()",
        "sigUIUpdateSwing()",
        "sigUIUpdateProjectName()",
        "sigCurrentPatternChanged()",
        "sigRecordChanged()",
        "sigShuttleStateChanged()",
        "sigShowAboutBox()",
        "sigShowAboutSkinBox()",
        "sigError(DSP::Drum::ErrorCode)",
        "sigError(DSP::Drum::ErrorCode,const String&)",
        "sigDoneAutoMapping()",
        "sigDirty()",
        "sigBounceProgress()",
    };
    static const char* const kSlots[] = {
        "slotClearedSamples(const vector<DSP::Drum::Sample*>&)",
        "slotClearedSample(DSP::Drum::Sample*)",
        "slotShuttleStateChanged()",
        "slotProcessRecordedEvents(const vector<MIDI::MIDIMessage>&)",
    };

    DrumState state(nullptr, nullptr);
    const MetaObject* pMeta = state.GetMetaObject();
    EXPECT_STREQ(state.GetClassName(), "DSP::Drum::DrumState");
    EXPECT_EQ(state.GetName(), "DrumState");
    // With false the counts leave out what the base class declares. They are asserted, not just
    // expected, because the loops below index the tables up to these sizes.
    ASSERT_EQ(pMeta->GetSignalCount(false), std::size(kSignals));
    ASSERT_EQ(pMeta->GetSlotCount(false), std::size(kSlots));
    for (uint32_t i = 0; i < std::size(kSignals); ++i)
        EXPECT_STREQ(pMeta->GetSignalTable()[i].szSignature, kSignals[i]) << "signal " << i;
    for (uint32_t i = 0; i < std::size(kSlots); ++i)
        EXPECT_STREQ(pMeta->GetSlotTable()[i].szSignature, kSlots[i]) << "slot " << i;
}

TEST(DrumStateSignals, ReEmittedFileRequestWritesIntoTheCallersPath)
{
    DrumState state(nullptr, nullptr);
    DialogAnswer answer;
    ASSERT_TRUE(Object::Connect(&state,
                                "2sigBrowseFile(FilePath&,bool,const String&,const String&,const String&,"
                                "const String&,const String&,const String&)",
                                &answer, "1slotBrowse(FilePath&)"));

    FilePath path;
    bool bOpen = true;
    String strKey("LastPartFolder"), strNames("Tamboro Part (*.cpart)"), strFilters("*.cpart;"),
        strExtensions(".cpart"), strCaption("Load Part"), strStart;
    // Each entry is the address of an argument, in the order of the signature. The path goes in by
    // address too, which is how the slot's write reaches the local variable.
    Object::Arguments args{&path, &bOpen, &strKey, &strNames, &strFilters, &strExtensions, &strCaption};
    // Position 9, counted from 0, is sigBrowseFile in the table above.
    const uint32_t uIndex = state.GetMetaObject()->GetSignalOffset() + 9;

    EXPECT_FALSE(state.InvokeSignal(uIndex, args)) << "seven arguments are too few";
    // The refusal comes before anything is emitted, so the connected receiver has not written its
    // path.
    EXPECT_TRUE(path.IsEmpty());

    args.push_back(&strStart);
    EXPECT_TRUE(state.InvokeSignal(uIndex, args));
    EXPECT_EQ(path.GetString(), "/tmp/chosen.cpart");
}

TEST(DrumStateSignals, InvokeSignalRefusesIndicesOutsideTheClass)
{
    DrumState state(nullptr, nullptr);
    const uint32_t uOffset = state.GetMetaObject()->GetSignalOffset();
    // The table holds 38 signals at positions 0 to 37, so 38 is the first index past the end.
    EXPECT_FALSE(state.InvokeSignal(uOffset + 38, {}));
    // The offset is unsigned: at 0, subtracting 1 would wrap to the largest value instead of
    // naming a signal of the base class.
    if (uOffset > 0)
    {
        EXPECT_FALSE(state.InvokeSignal(uOffset - 1, {}));
    }
    // A signal without parameters is re-emitted whatever the vector holds.
    EXPECT_TRUE(state.InvokeSignal(uOffset + 36, {}));
}

TEST(DrumStateSignals, TheTwoSelectionSignalsAreToldApartByTheirParameters)
{
    DrumState state(nullptr, nullptr);
    Counter withNone;
    ASSERT_TRUE(Object::Connect(&state, "2sigUIUpdateChannelSelectionChanged()", &withNone, "1slotCount()"));

    // The receiver is connected to the overload without parameters, so this emission must pass it
    // by although the name is the same.
    state.sigUIUpdateChannelSelectionChanged(3, true);
    EXPECT_EQ(withNone.m_uCount, 0u);
    state.sigUIUpdateChannelSelectionChanged();
    EXPECT_EQ(withNone.m_uCount, 1u);
}

TEST(DrumStateSignals, SmallNotificationsEmitTheirSignal)
{
    DrumState state(nullptr, nullptr);
    std::vector<std::string> log;
    // The three watchers share one log, so the comparison at the end checks the order of the
    // emissions as well as their number.
    Recorder::Watch(&state, "2sigUIChangeCursor(DSP::Drum::DrumCursor)", log);
    Recorder::Watch(&state, "2sigShowAboutBox()", log);
    Recorder::Watch(&state, "2sigShuttleStateChanged()", log);

    state.ChangeCursor(kDrumCursorBusy);
    state.ShowAboutBox();
    // The slot is called by its signature, and the state answers by emitting the signal of the
    // matching name.
    EXPECT_TRUE(Util::ObjectInvokeImpl::Invoke(&state, "1slotShuttleStateChanged()"));

    EXPECT_EQ(log, (std::vector<std::string>{"sigUIChangeCursor(DSP::Drum::DrumCursor)", "sigShowAboutBox()",
                                             "sigShuttleStateChanged()"}));
}
