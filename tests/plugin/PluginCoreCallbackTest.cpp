/*
 * Drives PluginCoreCallback with operation numbers, lock indices and records, and pins the answer
 * to each kind of bad call. The answers seen here are 0 for done, 1 for a wrong version, 2 for a
 * bad lock index, 3 for an unknown operation, 4 for a missing instance, 5 for a missing record or
 * pointer in it, 6 for something not handled and 7 for an editor that cannot open. Many calls
 * carry several faults at once, so the answer also shows which check comes first. Make creates the
 * instance, Call sends it an operation, and m_journal lists what got through to the product.
 */
#include "PluginTestSupport.h"

#include "Util/CriticalSection.h"
#include "plugin/ThreadController.h"
#include "support/LockProbe.h"

using namespace PluginTest;

namespace
{
// A record big enough for any operation, zeroed.
struct AnyRecord
{
    // Aligned to 8 because an operation reads these bytes as its own record type, pointers
    // included.
    alignas(8) uint8_t bytes[2048] = {};
};
} // namespace

class EntryPoint : public PluginFixture
{
};

// The instance is null as well, and 26 is no operation, yet the answer is 1 throughout: the
// version is looked at before anything else. Both neighbours of 1013 are refused, so the match is
// exact and a newer version does not pass.
TEST_F(EntryPoint, AWrongVersionIsRefusedForEveryOperation)
{
    AnyRecord record;
    for (int32_t iVersion : {1012, 1014, 0})
        for (uint32_t uOperation : {0u, 1u, 6u, 7u, 15u, 25u, 26u})
            EXPECT_EQ(PluginCoreCallback(iVersion, uOperation, 0, nullptr, record.bytes), 1)
                << "version " << iVersion << " operation " << uOperation;
    // 26 is the first number past the last operation. With the right version an unknown operation
    // is reported before the null instance, which would give 4.
    EXPECT_EQ(PluginCoreCallback(1013, 26, 0, nullptr, record.bytes), 3);
    EXPECT_EQ(PluginCoreCallback(1013, 0xFFFFFFFF, 9, nullptr, nullptr), 3);
}

// Each call has three faults: no instance, lock index 9 and no record. The loop starts at 2
// because operations 0 and 1 work without an instance.
TEST_F(EntryPoint, AMissingInstanceComesBeforeAMissingRecordOrABadLock)
{
    for (uint32_t uOperation = 2; uOperation <= 25; ++uOperation)
        EXPECT_EQ(PluginCoreCallback(1013, uOperation, 9, nullptr, nullptr), 4) << "operation " << uOperation;
}

TEST_F(EntryPoint, AMissingRecordIsRefusedBeforeTheLockIndexIsLookedAt)
{
    Make();
    // Several of these refuse a high lock index with 2 once they have a record, as 7, 12, 24 and
    // 25 do in the next test. Here index 9 gives 5, so the record is checked first.
    for (uint32_t uOperation : {7u, 8u, 9u, 10u, 11u, 12u, 13u, 21u, 22u, 23u, 24u, 25u})
        EXPECT_EQ(Call(uOperation, 9, nullptr), 5) << "operation " << uOperation;
    EXPECT_EQ(PluginCoreCallback(1013, 0, 0, nullptr, nullptr), 5);
    EXPECT_EQ(PluginCoreCallback(1013, 1, 0, nullptr, nullptr), 5);
}

TEST_F(EntryPoint, EachOperationAcceptsOnlyItsLockIndices)
{
    Make();
    struct Case
    {
        uint32_t uOperation;
        uint32_t uLockIndex;
        int32_t iResult;
    };
    // Each row is operation, lock index and expected answer. Operation 14, for example, runs with
    // index 0 and is refused with 1 or 2, while 21 and 22 refuse 0. Operations 17 to 20 take
    // numbers such as 5 or 9 that name no lock of their own.
    const Case cases[] = {
        {2, 2, 2},  {3, 7, 2},  {4, 2, 2},  {7, 2, 2},  {12, 3, 2}, {24, 2, 2}, {25, 5, 2},
        {14, 1, 2}, {15, 1, 2}, {16, 1, 2}, {14, 2, 2}, {21, 0, 2}, {22, 0, 2}, {23, 2, 2},
        {2, 0, 0},  {3, 1, 0},  {17, 5, 0}, {18, 9, 0}, {19, 2, 0}, {20, 7, 0}, {14, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row, so nothing one operation writes reaches the next.
        AnyRecord record;
        EXPECT_EQ(Call(c.uOperation, c.uLockIndex, record.bytes), c.iResult)
            << "operation " << c.uOperation << " lock " << c.uLockIndex;
    }
    // The number in this journal entry is the record's aux bus count, 0 in a zeroed record.
    EXPECT_FALSE(m_journal.Called("BeginProcess 0"));
    EXPECT_EQ(m_journal.Count("element Reset"), 1u); // only the allowed reset ran
}

TEST_F(EntryPoint, AnyOtherLockIndexThanOneNamesTheProcessingLock)
{
    Make();
    ThreadController& controller = m_pPlugin->GetThreadController();
    EXPECT_EQ(&controller.GetLock(7), &controller.GetProcessingLock());
    EXPECT_EQ(&controller.GetLock(0), &controller.GetProcessingLock());
    EXPECT_EQ(&controller.GetLock(1), &controller.GetUILock());
    EXPECT_EQ(controller.GetProcessingLock().GetName(), "PluginCore Processing CritSec");
    EXPECT_EQ(controller.GetUILock().GetName(), "PluginCore UI CritSec");

    bool bProcessingHeld = false;
    bool bUIHeld = false;
    // Runs in the middle of operation 17, while the entry point holds its lock. The probes use
    // another thread because a lock that lets its owner in twice would look free from this one.
    Transform().onQuery = [&] {
        bProcessingHeld = !TestSupport::TryLockFromAnotherThread(controller.GetProcessingLock());
        bUIHeld = !TestSupport::TryLockFromAnotherThread(controller.GetUILock());
    };
    TransformWordRecord word{0};
    // Index 5 falls back to the processing lock; only index 1 below moves the same operation to
    // the UI lock.
    EXPECT_EQ(Call(17, 5, &word), 0);
    EXPECT_TRUE(bProcessingHeld);
    EXPECT_FALSE(bUIHeld);
    EXPECT_EQ(Call(17, 1, &word), 0);
    EXPECT_FALSE(bProcessingHeld);
    EXPECT_TRUE(bUIHeld);
}

// These operations find the record missing when the lock is already taken, so the early return has
// to give it back. Indices 0 and 3 lead to the processing lock and 1 to the UI lock, which is why
// both are probed afterwards.
TEST_F(EntryPoint, ProcessWithoutARecordReleasesTheLockItTook)
{
    Make();
    EXPECT_EQ(Call(15, 0, nullptr), 5);
    EXPECT_EQ(Call(16, 0, nullptr), 5);
    EXPECT_EQ(Call(17, 0, nullptr), 5);
    EXPECT_EQ(Call(18, 3, nullptr), 5);
    EXPECT_EQ(Call(20, 1, nullptr), 5);
    EXPECT_TRUE(TestSupport::TryLockFromAnotherThread(m_pPlugin->GetThreadController().GetProcessingLock()));
    EXPECT_TRUE(TestSupport::TryLockFromAnotherThread(m_pPlugin->GetThreadController().GetUILock()));
    // Operation 19 needs no record: null is accepted and the transform is still told.
    EXPECT_EQ(Call(19, 0, nullptr), 0);
    EXPECT_TRUE(m_journal.Called("TransformNotify"));
}

TEST_F(EntryPoint, EmptyBlocksAndEmptyMidiReachNothing)
{
    Make();
    ProcessRecord process{};
    EXPECT_EQ(Call(15, 0, &process), 0);
    uint32_t message = 0x90402000;
    uint32_t offset = 0;
    // Both pointers are valid, so the count of 0 alone keeps the event from the product.
    MidiEventsRecord midi{0, &message, &offset};
    EXPECT_EQ(Call(16, 0, &midi), 0);
    EXPECT_TRUE(m_journal.calls.empty());

    float left[16] = {};
    float right[16] = {};
    float* channels[] = {left, right};
    process.uFrames = 16;
    process.ppChannels = channels;
    process.uAuxBusCount = 7;
    EXPECT_EQ(Call(15, 0, &process), 0);
    midi.uCount = 1;
    EXPECT_EQ(Call(16, 0, &midi), 0);
    // The 7 is uAuxBusCount and the 1 is the event count. The journal holds only the calls with
    // content, as the empty ones above left no entry.
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"BeginProcess 7", "EndProcess", "ProcessMidi 1"}));
    EXPECT_EQ(m_journal.chunkFrames, std::vector<uint32_t>{16});
}

TEST_F(EntryPoint, TransformRequestsKeepTheirDefaults)
{
    Make();
    // Starts at 1234 so that a record left untouched would not pass for the answer 0.
    TransformWordRecord word{1234};
    EXPECT_EQ(Call(17, 0, &word), 0);
    EXPECT_EQ(word.uWord, 0u);
    word.uWord = 77;
    EXPECT_EQ(Call(18, 0, &word), 0);
    EXPECT_TRUE(m_journal.Called("TransformSet 77"));

    // Both flag values are tried, since a core that wrote a constant would pass with one of them.
    // uResult goes in as 99 and must come back 0.
    for (uint32_t bFlag : {0u, 1u})
    {
        TransformExchangeRecord exchange{{1, 2, 3, 4}, 5, bFlag, 99};
        EXPECT_EQ(Call(20, 3, &exchange), 0);
        EXPECT_EQ(exchange.bFlag, bFlag);
        EXPECT_EQ(exchange.uResult, 0u);
    }
}

TEST_F(EntryPoint, ARejectedStateChunkSetsTheFailureByteOnly)
{
    m_setup.bHandlesChunks = true;
    Make();
    uint8_t bytes[4] = {1, 2, 3, 4};
    StateChunkRecord chunk{0, 4, bytes};
    EXPECT_EQ(Call(23, 1, &chunk), 0);
    EXPECT_EQ(chunk.bFailed, 0);
    chunk.uSize = 0;
    // A refused chunk still answers 0; only bFailed tells. A caller that reuses the record has to
    // clear that byte itself.
    EXPECT_EQ(Call(23, 1, &chunk), 0);
    EXPECT_EQ(chunk.bFailed, 1);
    chunk.uSize = 4;
    EXPECT_EQ(Call(23, 1, &chunk), 0);
    EXPECT_EQ(chunk.bFailed, 1) << "the core never clears the byte";
}

TEST_F(EntryPoint, TheDefaultTransformRejectsChunksAndMessages)
{
    m_setup.bHandlesChunks = false;
    Make();
    DSP::TransformBase& base = Transform();
    uint8_t byte = 0;
    // The qualified name bypasses virtual dispatch, so the base class's own answer is tested
    // although the object is the fixture's transform.
    EXPECT_FALSE(base.DSP::TransformBase::LoadStateChunk(1, &byte));
    EXPECT_FALSE(base.DSP::TransformBase::HostMessage(1, 0x800680A2, 1, nullptr));
    StateChunkRecord chunk{0, 1, &byte};
    EXPECT_EQ(Call(23, 1, &chunk), 0);
    EXPECT_EQ(chunk.bFailed, 1);
}

TEST_F(EntryPoint, HostMessagesAnswerWhetherTheyWereHandled)
{
    Make();
    HostMessageRecord message{0x800680A2, 0, nullptr};
    EXPECT_EQ(Call(25, 1, &message), 0);
    message.uCode = 0x12345678;
    EXPECT_EQ(Call(25, 0, &message), 6);
}

TEST_F(EntryPoint, StateSubOperationsReportFailureInTheRecord)
{
    Make();
    StateCommandRecord state{};
    state.uSubOperation = 0;
    EXPECT_EQ(Call(22, 1, &state), 0);
    uint32_t uSize = state.uSize;
    EXPECT_GT(uSize, 0u);

    // One byte larger than the state, so the oversized request below stays inside the buffer.
    std::vector<uint8_t> buffer(uSize + 1, 0);
    state.uSubOperation = 1;
    state.pBuffer = buffer.data();
    state.uSize = uSize + 1; // one byte too many: written, and failed
    EXPECT_EQ(Call(22, 1, &state), 0);
    EXPECT_EQ(state.bFailed, 1);

    state.bFailed = 0;
    state.uSubOperation = 4;
    // The exact size this time, on the bytes written by the call marked as failed: they hold the
    // whole state. bEqual starts at 7 so that 1 must have been written.
    state.uSize = uSize;
    state.bEqual = 7;
    EXPECT_EQ(Call(22, 1, &state), 0);
    EXPECT_EQ(state.bFailed, 0);
    EXPECT_EQ(state.bEqual, 1u) << "the defaults equal a fresh instance";

    // An unknown sub-operation is told by the return value, unlike a wrong size, which only sets
    // bFailed.
    state.uSubOperation = 5;
    EXPECT_EQ(Call(22, 1, &state), 6);
}

TEST_F(EntryPoint, EditorSubOperationsWithoutAnEditor)
{
    m_setup.bWithEditor = false;
    Make();
    EditorCommandRecord editor{};
    editor.uSubOperation = 0;
    EXPECT_EQ(Call(21, 1, &editor), 7) << "no main window can be made";
    int iMarker = 0;
    // A non-null pointer to start with, so that null afterwards shows sub-operation 7 cleared it.
    // The window handle below is checked in the same way.
    editor.pCleared = &iMarker;
    editor.uSubOperation = 7;
    EXPECT_EQ(Call(21, 1, &editor), 0);
    EXPECT_EQ(editor.pCleared, nullptr);
    for (uint32_t uSub : {1u, 2u, 3u, 4u, 8u, 9u})
    {
        editor.uSubOperation = uSub;
        EXPECT_EQ(Call(21, 1, &editor), 0) << "sub-operation " << uSub;
    }
    editor.uSubOperation = 6;
    editor.hEditorWindow = &iMarker;
    EXPECT_EQ(Call(21, 1, &editor), 0);
    EXPECT_EQ(editor.hEditorWindow, nullptr);
    editor.uSubOperation = 10;
    EXPECT_EQ(Call(21, 1, &editor), 6);
}

TEST_F(EntryPoint, DestroyingAnInstanceTakesNoLockAndFreesIt)
{
    Plugin* pPlugin = Make();
    // Taken off the fixture's list before it is destroyed here, so nothing that walks the list
    // meets a freed instance.
    m_instances.clear();
    // Held by another thread, the lock would block a destruction that took it.
    EXPECT_EQ(PluginCoreCallback(1013, 6, 9, pPlugin, nullptr), 0);
}

TEST_F(EntryPoint, CreateNeedsAPlaceForTheInstance)
{
    auto pArgs = std::make_unique<PluginInstanceArgs>();
    std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
    // The zeroed arguments leave ppInstance null, which is answered like a missing record.
    EXPECT_EQ(PluginCoreCallback(1013, 1, 0, nullptr, pArgs.get()), 5);
}
