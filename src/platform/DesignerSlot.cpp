/*
 * Arbitrates between designers with three pointers under one mutex, compared as addresses and
 * never dereferenced. A handover takes three calls of Claim: the focused rival records itself as
 * claimant, the holder's next call empties the slot, and the rival's following call fills it.
 * Release and Unpin clear only the caller's own entries, so a late call cannot disturb another
 * designer.
 */
#include "platform/DesignerSlot.h"

#include <mutex>

namespace Platform::DesignerSlot
{
namespace
{
struct Slot
{
    std::mutex mutex;
    const void* pHolder = nullptr;
    const void* pClaimant = nullptr; // asked the holder to step down
    const void* pPinnedBy = nullptr;
};

Slot& TheSlot()
{
    static Slot s_slot;
    return s_slot;
}
} // namespace

bool Claim(const void* pDesigner, Focus eFocus)
{
    const bool bFocused = eFocus == Focus::Mine;
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Under another designer's pin nothing changes: a holder keeps the slot, and a rival's request
    // is not even recorded.
    if (slot.pPinnedBy && slot.pPinnedBy != pDesigner)
        return slot.pHolder == pDesigner;
    if (slot.pHolder == pDesigner)
    {
        if (slot.pPinnedBy == pDesigner || !slot.pClaimant || slot.pClaimant == pDesigner)
            return true;
        slot.pHolder = nullptr; // another frame took the focus: step down
        return false;
    }
    if (!slot.pHolder)
    {
        // A designer that pinned the slot takes it back (after a screenshot's paint) wherever
        // the focus is: its own dialog has it.
        if (slot.pPinnedBy != pDesigner && !bFocused &&
            (eFocus == Focus::Elsewhere || (slot.pClaimant && slot.pClaimant != pDesigner)))
            return false;
        slot.pHolder = pDesigner;
        slot.pClaimant = nullptr;
        return true;
    }
    // The latest focused asker replaces an earlier claimant; without the focus a caller leaves no
    // request.
    if (bFocused)
        slot.pClaimant = pDesigner;
    return false;
}

void Release(const void* pDesigner)
{
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.pHolder == pDesigner)
        slot.pHolder = nullptr;
    if (slot.pClaimant == pDesigner)
        slot.pClaimant = nullptr;
}

void Pin(const void* pDesigner)
{
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // The first pin stands until its owner's Unpin; another designer's pin meanwhile has no
    // effect.
    if (!slot.pPinnedBy)
        slot.pPinnedBy = pDesigner;
}

void Unpin(const void* pDesigner)
{
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.pPinnedBy == pDesigner)
        slot.pPinnedBy = nullptr;
}

const void* GetHolder()
{
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.pHolder;
}
} // namespace Platform::DesignerSlot
