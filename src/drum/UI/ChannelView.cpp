/*
 * Builds and runs the list of channel strips with the mode and kit buttons, project name and step
 * lights around it. The drum state holds the kit: its signals arrive at slots here that add,
 * delete or refresh strips, and user actions go back to it as calls. Strips sit in m_Channels in
 * the same order as their panes in the scroll view, and code that inserts or moves one must keep
 * the two in step. Strip positions can differ from the drum state's channel positions, so slots
 * look strips up by channel ID. File drags and strip drags share one scroll timer and one
 * insertion line, but keep separate target indices.
 */
#include "drum/UI/ChannelView.h"

#include <algorithm>

#include "UI/Bitmap.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/Alert.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/PopupMenu.h"
#include "UI/Native/WindowSystem.h"
#include "UI/PixmapButton.h"
#include "UI/ScrollView.h"
#include "UI/Text.h"
#include "Util/Dir_linux.h"
#include "drum/UI/ButtonGroup.h"
#include "drum/UI/Channel.h"
#include "drum/UI/CommandMenu.h"
#include "drum/UI/DrumPixmapButton.h"
#include "drum/UI/DrumScrollBar.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/Skin.h"
#include "drum/engine/Drum.h"
#include "drum/engine/commands/MeterCommand.h"
#include "drum/plugin/DSPSet.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumState.h"
#include "object/SignalProxy.h"
#include "plugin/PluginFrame.h"

namespace UI
{
// Each name also forms a skin key, so "32A" reads the entry Mode32AButton. The order should follow
// the step modes of Channel, where 0 shows every fourth step and 3 to 6 show one quarter each.
const char* const ChannelView::kModeNames[7] = {"16", "32A", "32B", "64A", "64B", "64C", "64D"};

namespace
{
bool IsListedSampleName(const String& strName)
{
    for (const char* pszEnding : {".wav", ".aif", ".aiff", ".mp3"})
        if (strName.EndsWith(pszEnding, false))
            return true;
    return false;
}
} // namespace

ChannelView::ChannelView(PluginFrame* pFrame, Skin* pSkin)
    : Window(pFrame, nullptr, "ChannelView")
    , PluginWindow(pFrame)
    , m_pSkin(pSkin)
{
    m_BackgroundColor = pSkin->GetColor("ChannelViewBackgroundColor");
    m_InsertionColor = pSkin->GetColor("ChannelDragInsertionColor");
    m_nInsertionThickness = pSkin->GetInt("ChannelDragInsertionThickness");
    m_ProjectNameColor = pSkin->GetColor("ChannelViewProjectNameColor");
    m_ProjectNameRect = pSkin->GetRect("ChannelViewProjectNameRect");

    auto* pHBar = new DrumScrollBar(pFrame, this, "Channel", pSkin);
    auto* pVBar = new DrumScrollBar(pFrame, this, "Channel", pSkin);
    m_pScrollView = new ScrollView(pFrame, this, "Channel Scroll View", ScrollView::Column, ScrollView::Never,
                                   ScrollView::Always, pHBar, pVBar);
    // Room below the last strip, so an insertion line after it stays visible.
    m_pScrollView->SetScrollIncrements(0, m_nInsertionThickness);
    // The list takes the full width and all the height below kListTop, so strip rectangles inside
    // it need the list's top added to become view coordinates.
    m_pScrollView->SetGeometry(0, kListTop, kWidth, kHeight - kListTop);

    new Bitmap(pFrame, this, "Channel Top", pSkin->GetImage("ChannelViewTopImage"), Point(0, 0));

    m_pModeButtonGroup = new ButtonGroup(pFrame, this, "Mode Button Group", true);
    for (const char* pszMode : kModeNames)
    {
        PixmapButton* pButton = MakeButton(String("Mode %1 Button").Arg(pszMode), String("Mode%1Button").Arg(pszMode));
        pButton->m_iMode = Button::Latch;
        m_pModeButtonGroup->AddButton(pButton);
    }
    // The selection has to exist before strips are added further down, because slotAddChannel
    // reads the selected id for the step mode of a new strip.
    m_pModeButtonGroup->SelectId(0);
    Object::Connect(m_pModeButtonGroup, "2sigClicked(uint)", this, "1slotSetChannelStepMode(uint)");

    // A kit step happens when the mouse button goes up, also off the button.
    const auto makeStepButton = [&](const char* pszName, const char* pszKey, bool bNext) {
        PixmapButton* pButton = MakeButton(pszName, pszKey);
        pButton->m_bPressSignals = true;
        // The button's release signal has no argument, so the proxy carries the direction: it
        // holds bNext and passes it on to slotProjectStep. The button owns the proxy.
        auto* pProxy = new Util::SignalProxy("SignalProxy", 0, bNext, nullptr);
        pButton->TakeOwnership(pProxy);
        Object::Connect(pButton, "2sigMouseRelease()", pProxy, "1slotProxyBool()");
        Object::Connect(pProxy, "2sigProxy(bool)", this, "1slotProjectStep(bool)");
        return pButton;
    };
    m_pProjectStepUpButton = makeStepButton("Project Step Up Button", "ChannelViewProjectStepUpButton", true);
    m_pProjectStepDownButton = makeStepButton("Project Step Down Button", "ChannelViewProjectStepDownButton", false);

    m_pProjectNameText = new Text(pFrame, this, "Project Name Text", String(), FontRef(), 3);
    m_pProjectNameText->SetColor(m_ProjectNameColor);
    m_pProjectNameText->SetGeometry(m_ProjectNameRect.left, m_ProjectNameRect.top, m_pProjectNameText->GetWidth(),
                                    m_pProjectNameText->GetHeight());

    m_StepLEDs.assign(kStepLights, 0);
    m_StepIndicatorRect = pSkin->GetRect("StepIndicatorRect");
    m_StepIndicatorImage = pSkin->GetImage("StepIndicatorActiveOverlayImage");
    const int32_t iImageWidth = m_StepIndicatorImage.IsEmpty() ? 0 : m_StepIndicatorImage->width;
    // Sixteen lights have fifteen gaps between them, so the width left over by the images is split
    // fifteen ways. With sixteen images 10 wide in a rectangle 320 wide this gives (320 - 160) /
    // 15 = 10, and the remainder stays empty at the right.
    m_nStepIndicatorGap = (m_StepIndicatorRect.Width() - int32_t(kStepLights) * iImageWidth) / 15;

    m_FolderIconRect = pSkin->GetRect("FolderIconRect");
    SetGeometry(0, 0, kWidth, kHeight);

    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState && pState->GetDrum())
    {
        // The command circulates for as long as this view listens to it (see MeterCommand).
        auto* pMeter = new DSP::Drum::MeterCommand(pState->GetDrum());
        Object::Connect(pMeter, "2sigData(const vector<uint8>&,const vector<uint8>&)", this,
                        "1slotMeterData(const vector<uint8>&,const vector<uint8>&)");
        // Posted after the connection is made, since the command keeps circulating only while
        // something listens to it.
        pState->GetDrum()->PostCommand(pMeter);
    }

    if (pState)
    {
        Object::Connect(pState, "2sigUIUpdateChannel(DSP::Drum::ChannelID)", this,
                        "1slotUpdateChannel(DSP::Drum::ChannelID)");
        Object::Connect(pState, "2sigUIUpdateAllChannels()", this, "1slotUpdateAllChannels()");
        Object::Connect(pState, "2sigUIUpdateAddChannel(DSP::Drum::ChannelID,uint)", this,
                        "1slotAddChannel(DSP::Drum::ChannelID,uint)");
        Object::Connect(pState, "2sigUIUpdateDeleteChannel(DSP::Drum::ChannelID)", this,
                        "1slotDeleteChannel(DSP::Drum::ChannelID)");
        Object::Connect(pState, "2sigUIUpdateProjectName()", this, "1slotProjectNameChanged()");
        Object::Connect(pState, "2sigUIUpdateChannelSelectionChanged(DSP::Drum::ChannelID,bool)", this,
                        "1slotChannelSelectionChanged(DSP::Drum::ChannelID,bool)");
        Object::Connect(pState, "2sigCurrentPatternChanged()", this, "1slotCurrentPatternChanged()");

        // Channels that already exist go through the same slot as later additions, so both get the
        // same strip, connections and refresh. A strip that fails here leaves a gap that
        // slotAddChannel closes by limiting the next position.
        for (uint32_t i = 0; i < pState->GetChannelCount(); ++i)
            slotAddChannel(pState->GetChannelAt(i)->m_ID, i);
    }

    UpdateProjectName();
    Invalidate();
}

ChannelView::~ChannelView()
{
    // Stopping the timer needs the frame, so it is done while the Window base is still whole. The
    // strips belong to m_Channels and are destroyed in this body too, before the base class goes.
    StopScrollTimer();
    m_StepIndicatorImage = Image();
    m_StepLEDs.clear();
    m_Channels.clear();
}

PixmapButton* ChannelView::MakeButton(const String& strName, const String& strKey)
{
    const SkinButtonLook look = SkinButtonLook::Read(*m_pSkin, strKey);
    return new PixmapButton(GetFrame(), this, strName, look.normal, look.pressed, look.position);
}

DSP::Drum::DrumState* ChannelView::GetDrumState() const
{
    // Looked up on each call and possibly null, so callers test the result before using it.
    return DSP::DSPSet::DrumStateOf(GetDSPSet());
}

Channel* ChannelView::GetChannelAt(uint32_t uIndex) const
{
    return uIndex < m_Channels.size() ? m_Channels[uIndex].get() : nullptr;
}

Channel* ChannelView::FindChannel(DSP::Drum::ChannelID idChannel) const
{
    // Gives null for a channel without a strip, which happens when its skin entries were invalid.
    for (const auto& pChannel : m_Channels)
        if (pChannel->GetChannelID() == idChannel)
            return pChannel.get();
    return nullptr;
}

checked_uint ChannelView::FindIndex(const Channel* pChannel) const
{
    // A null pointer matches no strip and gives an unset index. FindIndex(FindChannel(id))
    // therefore needs no check in between.
    for (uint32_t i = 0; i < m_Channels.size(); ++i)
        if (m_Channels[i].get() == pChannel)
            return checked_uint(i);
    return checked_uint();
}

// ---- Project name

void ChannelView::UpdateProjectName()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    // A star in front marks unsaved changes: a dirty project named Rock shows as *Rock.
    m_pProjectNameText->SetText(String("%1%2").Arg(pState->IsDirty() ? "*" : "").Arg(pState->GetProjectName()));
}

void ChannelView::RefreshChannels()
{
    UpdateProjectName();
    Invalidate();
}

void ChannelView::slotProjectNameChanged()
{
    UpdateProjectName();
}

void ChannelView::slotCurrentPatternChanged()
{
    // The strips read their channel records on every paint, so a repaint of the whole view is
    // enough to show the new pattern's steps.
    UpdateProjectName();
    Invalidate();
}

void ChannelView::slotProjectStep(bool bNext)
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->StepKit(bNext);
}

// ---- Strips

void ChannelView::slotAddChannel(DSP::Drum::ChannelID idChannel, uint32_t uPosition)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    DSP::Drum::ChannelState* pRecord = pState ? pState->FindChannel(idChannel) : nullptr;
    if (!pRecord)
        return;
    // The drum state counts channels that may have no strip (one whose skin failed).
    uPosition = std::min<uint32_t>(uPosition, uint32_t(m_Channels.size()));
    // New strips take the mode that is selected now, since slotSetChannelStepMode reaches only the
    // strips that exist when it runs.
    const checked_uint mode = m_pModeButtonGroup->GetSelectedId();
    std::unique_ptr<Channel> pChannel;
    try
    {
        // The strip is fully built before the list or the scroll view is touched. When the
        // constructor throws, both stay as they were and the channel simply has no strip.
        pChannel = std::make_unique<Channel>(*pState, pRecord, GetPluginFrame(), m_pScrollView,
                                             pRecord->m_SamplePath.GetString(), m_pSkin, mode.Value());
    }
    catch (const Exception::InvalidSkin& e)
    {
        Native::ShowMessage(
            this, "Invalid skin",
            String("A new channel cannot be created because the selected skin is invalid: %1").Arg(e.GetDescription()));
        return;
    }
    // The plain pointer is taken before the owner moves into m_Channels, as the pane and the
    // connections below still need it.
    Channel* p = pChannel.get();
    // Pane and strip go in at the same position. PaintInsertionLine and slotChannelDrag use one
    // index for both, so a mismatch would draw the line at, or move, the wrong strip.
    m_pScrollView->InsertPane(uPosition, p);
    m_Channels.insert(m_Channels.begin() + uPosition, std::move(pChannel));
    Object::Connect(p, "2sigChannelDrag(UI::Channel*)", this, "1slotChannelDrag(UI::Channel*)");
    Object::Connect(p, "2sigFileBrowse(DSP::Drum::ChannelID)", this, "1slotBrowseChannelSample(DSP::Drum::ChannelID)");
    Object::Connect(p, "2sigFileStep(DSP::Drum::ChannelID,bool)", this,
                    "1slotStepChannelSample(DSP::Drum::ChannelID,bool)");
    Object::Connect(p, "2sigShowChannelSampleMenu(DSP::Drum::ChannelID)", this,
                    "1slotShowChannelSampleMenu(DSP::Drum::ChannelID)");
    p->Refresh();
    // The insertion may have shifted the strips under a running drag, so its stored indices are
    // worked out again.
    RetargetStripDrag();
}

void ChannelView::slotDeleteChannel(DSP::Drum::ChannelID idChannel)
{
    for (auto it = m_Channels.begin(); it != m_Channels.end(); ++it)
        if ((*it)->GetChannelID() == idChannel)
        {
            // A drag whose strip goes ends with it.
            if (m_DragSourceID && m_DragSourceID.Value() == idChannel)
                EndStripDrag();
            // The erase destroys the strip and invalidates the iterator, so the loop must not go
            // on after it. If the drag has just been ended above, the retarget call returns at
            // once.
            m_Channels.erase(it);
            RetargetStripDrag();
            return;
        }
}

void ChannelView::slotChannelSelectionChanged(DSP::Drum::ChannelID idChannel, bool)
{
    // The flag in the signal is not used, because Refresh makes the strip read its record again.
    for (const auto& pChannel : m_Channels)
        if (pChannel->GetChannelID() == idChannel)
            pChannel->Refresh();
}

void ChannelView::slotUpdateChannel(DSP::Drum::ChannelID idChannel)
{
    if (Channel* pChannel = FindChannel(idChannel))
        pChannel->Refresh();
}

void ChannelView::slotUpdateAllChannels()
{
    for (const auto& pChannel : m_Channels)
        pChannel->Refresh();
}

void ChannelView::slotSetChannelStepMode(uint32_t uMode)
{
    // Strips added later pick up the mode from the button group instead.
    for (const auto& pChannel : m_Channels)
        pChannel->SetStepMode(uMode);
}

// Connected for the master view's signal, which nothing emits; deleting goes through the
// main window's slotDeleteSelectedChannels.
void ChannelView::slotRemoveSelectedChannels() {}

void ChannelView::slotBrowseChannelSample(DSP::Drum::ChannelID idChannel)
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->BrowseChannelSample(idChannel, true);
}

void ChannelView::slotStepChannelSample(DSP::Drum::ChannelID idChannel, bool bUp)
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->StepChannelSample(idChannel, bUp);
}

// ---- Meter data

void ChannelView::slotMeterData(const std::vector<uint8_t>& lights, const std::vector<uint8_t>& flashes)
{
    bool bChanged = false;
    // A shorter vector leaves the remaining lights as they are. Only a changed value asks for a
    // repaint, which keeps the steady stream of meter data from redrawing the row each time.
    for (uint32_t i = 0; i < kStepLights && i < lights.size(); ++i)
        if (lights[i] != m_StepLEDs[i])
        {
            m_StepLEDs[i] = lights[i];
            bChanged = true;
        }
    if (bChanged)
        Invalidate(m_StepIndicatorRect);
    for (const auto& pChannel : m_Channels)
    {
        // The flashes are indexed by channel ID and not by strip position, so reordering strips
        // does not disturb them. A channel whose ID lies past the end keeps its level.
        const DSP::Drum::ChannelID id = pChannel->GetChannelID();
        // The cast turns bytes from 128 up into negative levels, which the strip shows fully lit:
        // 200 becomes -56, while 100 stays 100 and lights in proportion.
        if (id < flashes.size())
            pChannel->SetActivityLevel(int8_t(flashes[id]));
    }
}

// ---- Drags and drops

uint32_t ChannelView::GetInsertionIndex(const Point& framePoint) const
{
    // The point comes in frame coordinates and strip rectangles are relative to the scroll view,
    // so both are brought to this view's coordinates before they are compared.
    const int32_t y = framePoint.y - GetAbsolutePosition().y;
    const int32_t iListTop = m_pScrollView->GetRect().top;
    for (uint32_t i = 0; i < m_Channels.size(); ++i)
    {
        const Channel* pChannel = m_Channels[i].get();
        // A strip scrolled out of sight can keep an old rectangle, which might match the point by
        // mistake.
        if (!pChannel->IsVisible())
            continue;
        const Rect& strip = pChannel->GetRect();
        // The first visible strip whose bottom reaches the point decides, and its middle splits
        // before from after. With the list at 50 and strip 0 at top 0 with height 40, y = 70 gives
        // 0 and y = 71 gives 1. A point above the strips gives the first visible one.
        if (iListTop + strip.bottom >= y)
            return y > iListTop + strip.top + strip.Height() / 2 ? i + 1 : i;
    }
    // Below all visible strips, or with no strips, the result is the strip count, meaning the end
    // of the list. Callers must accept an index one past the last strip.
    return uint32_t(m_Channels.size());
}

void ChannelView::StartScrollTimer()
{
    // Called on each drag move, so a timer that is already running is kept and not started twice.
    if (!m_ScrollTimerID)
        m_ScrollTimerID = checked_uint(GetFrame()->StartTimer(this, kScrollIntervalMs, false));
}

void ChannelView::StopScrollTimer()
{
    if (m_ScrollTimerID)
        GetFrame()->StopTimer(m_ScrollTimerID.Value());
    // Cleared so that the next drag can start a timer again, and so that a second stop does
    // nothing.
    m_ScrollTimerID = checked_uint();
}

void ChannelView::slotDragMoved(const Point& pt)
{
    // During a MIDI drag the list neither scrolls nor shows an insertion line.
    if (m_bMIDIDrag)
        return;
    StartScrollTimer();
    const uint32_t uIndex = GetInsertionIndex(pt);
    // Moves within the same half of a strip give the same index, so the view repaints only when
    // the line has to move.
    if (!m_DropIndex || m_DropIndex.Value() != uIndex)
    {
        m_DropIndex = checked_uint(uIndex);
        Invalidate();
    }
}

void ChannelView::slotFilenamesDropped(const std::vector<String>& names)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    bool bAdded = false;
    for (const String& strName : names)
    {
        if (!pState || !DSP::Drum::DrumState::IsSampleFileName(strName))
            continue;
        FilePath path;
        path.Set(strName);
        // Read before the add, so that filling the last free place does not end the loop. With one
        // place left, the first file fills it, the second finds the kit full and brings the
        // message, and then the loop stops.
        const bool bKitFull = pState->GetChannelCount() >= DSP::Drum::kMaxChannels;
        if (!path.IsEmpty() && pState->AddChannel(path, true, m_DropIndex))
            bAdded = true;
        // A full kit refuses the first file beyond it with its message; the rest of the drop
        // would only bring the same message once per file.
        if (bKitFull)
            break;
    }
    // The drag source learns whether the drop became channels.
    if (bAdded && GetFrame()->GetHostWindow())
        GetFrame()->GetHostWindow()->MarkDropUsed();
    // Cleared only after the loop, because each added channel is given this position.
    m_DropIndex = checked_uint();
    StopScrollTimer();
    Invalidate();
}

void ChannelView::slotDropRefused(const std::vector<String>& names)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // One refused name that looks like a sample is enough for the error. Other kinds of file are
    // turned away without a message.
    if (pState && std::any_of(names.begin(), names.end(), &DSP::Drum::DrumState::IsSampleFileName))
        pState->sigError(DSP::Drum::kErrorSampleNotAudio);
}

void ChannelView::slotDragLeft()
{
    // A file drag that leaves the editor no longer scrolls the list.
    if (!m_DragSourceID)
        StopScrollTimer();
    if (m_DropIndex)
    {
        m_DropIndex = checked_uint();
        Invalidate();
    }
}

void ChannelView::slotMIDIDragStarted()
{
    // Checked by slotDragMoved, and stays set until slotMIDIDragEnded.
    m_bMIDIDrag = true;
}

void ChannelView::slotMIDIDragEnded()
{
    m_bMIDIDrag = false;
}

void ChannelView::EndStripDrag()
{
    // The three values describe one drag and are cleared together. A set m_DragSourceID is what
    // tells the other methods that a strip drag is running.
    m_DragSourceIndex = checked_uint();
    m_DragTargetIndex = checked_uint();
    m_DragSourceID = checked_uint();
    StopScrollTimer();
    Invalidate();
}

void ChannelView::RetargetStripDrag()
{
    if (!m_DragSourceID)
        return;
    // Strips came or went under a drag: its positions are looked up afresh.
    m_DragSourceIndex = FindIndex(FindChannel(m_DragSourceID.Value()));
    // No mouse move may follow the change in the list, so the target comes from where the mouse is
    // now.
    m_DragTargetIndex = checked_uint(GetInsertionIndex(GetFrame()->GetMousePosition()));
    Invalidate();
}

void ChannelView::slotChannelDrag(Channel* pChannel)
{
    // Null reports the release, and a strip reports a move.
    if (!pChannel)
    {
        DSP::Drum::DrumState* pState = GetDrumState();
        // The dragged strip is found again by its channel: strips added or removed since the
        // drag began shift positions.
        const checked_uint source = m_DragSourceID ? FindIndex(FindChannel(m_DragSourceID.Value())) : checked_uint();
        if (pState && source && m_DragTargetIndex)
        {
            const uint32_t uSource = source.Value();
            const uint32_t uTarget = std::min<uint32_t>(m_DragTargetIndex.Value(), uint32_t(m_Channels.size()));
            // A target equal to the source means before itself, and source + 1 means just after
            // itself. Both leave the order unchanged, so nothing is moved and the drum state is
            // not told.
            if (uTarget != uSource && uTarget != uSource + 1)
            {
                // The drum state's positions of the two channels: they differ from the
                // strips' when a channel has no strip.
                const checked_uint stateSource = pState->GetChannelIndex(m_Channels[uSource]->GetChannelID());
                // Both positions are read before the strips are rearranged, because
                // m_Channels[uSource] is empty once moved from and the indices shift after the
                // erase. A target past the last strip means the end of the state's channels.
                const checked_uint stateTarget = uTarget < m_Channels.size()
                                                     ? pState->GetChannelIndex(m_Channels[uTarget]->GetChannelID())
                                                     : checked_uint(pState->GetChannelCount());
                // Ownership is taken out first, so the erase removes an empty entry and does not
                // destroy the strip.
                std::unique_ptr<Channel> pMoved = std::move(m_Channels[uSource]);
                m_Channels.erase(m_Channels.begin() + uSource);
                m_pScrollView->RemovePane(uSource);
                // Removing the source moves later strips up by one. In A B C D, moving B (1) to
                // target 3 leaves A C D and inserts at 2, giving A C B D. Moving D (3) to target 1
                // needs no correction and gives A D B C.
                const uint32_t n = uSource < uTarget ? uTarget - 1 : uTarget;
                Channel* p = pMoved.get();
                m_Channels.insert(m_Channels.begin() + n, std::move(pMoved));
                m_pScrollView->InsertPane(n, p);
                if (stateSource && stateTarget)
                    pState->MoveChannel(stateSource.Value(), stateTarget.Value());
            }
        }
        // Runs on every release, also when nothing moved, so that the timer stops and the line
        // disappears.
        EndStripDrag();
        return;
    }

    if (m_Channels.empty())
        return;
    // The first report fixes the dragged channel by its ID. Reports from another strip are ignored
    // until that drag ends.
    if (m_DragSourceID)
    {
        if (pChannel->GetChannelID() != m_DragSourceID.Value())
            return;
    }
    else
    {
        const checked_uint index = FindIndex(pChannel);
        if (!index)
            return;
        m_DragSourceID = checked_uint(pChannel->GetChannelID());
    }
    m_DragSourceIndex = FindIndex(pChannel);
    if (!m_DragSourceIndex)
    {
        EndStripDrag();
        return;
    }
    StartScrollTimer();
    const uint32_t uIndex = GetInsertionIndex(GetFrame()->GetMousePosition());
    if (!m_DragTargetIndex || m_DragTargetIndex.Value() != uIndex)
    {
        m_DragTargetIndex = checked_uint(uIndex);
        Invalidate();
    }
}

void ChannelView::OnTimer(uint32_t)
{
    // The timer asks for the mouse position itself, so the list keeps scrolling while the mouse
    // rests above or below it. Between the list's edges a tick does nothing.
    const Point mouse = GetFrame()->GetMousePosition();
    const int32_t y = mouse.y - GetAbsolutePosition().y;
    const Rect& list = m_pScrollView->GetRect();
    if (y < list.top)
        m_pScrollView->ScrollBy(0, -kScrollStep);
    else if (y > list.bottom)
        m_pScrollView->ScrollBy(0, kScrollStep);
}

// ---- Painting

void ChannelView::PaintInsertionLine(DrawContext* pDC, uint32_t uPosition)
{
    if (m_Channels.empty())
        return;
    // From the panes' content positions: a strip scrolled out of sight keeps a stale
    // window position.
    const Rect& list = m_pScrollView->GetRect();
    const uint32_t uLast = uint32_t(m_Channels.size()) - 1;
    // A position on a strip uses that strip's top, and a position past the end uses the bottom row
    // of the last one. A last pane at 280 with height 40 gives 280 + 40 - 1 = 319.
    const int32_t iContentY = uPosition <= uLast
                                  ? m_pScrollView->GetPanePosition(uPosition).y
                                  : m_pScrollView->GetPanePosition(uLast).y + m_Channels.back()->GetHeight() - 1;
    // Content positions ignore scrolling, so the offset is taken off: with the list at 50, content
    // row 319 and an offset of 100, the line is at 269.
    const int32_t y = list.top + iContentY - m_pScrollView->GetScrollOffset().y;
    const ScrollBar* pVBar = m_pScrollView->GetVScrollBar();
    Rect area = list;
    area.right -= pVBar ? pVBar->GetWidth() : 0;
    const Rect oldClip = pDC->GetClipRect();
    // The clip rectangle needs the view's absolute position and the frame's draw offset added,
    // while DrawRect below takes view coordinates. Clipping keeps the line inside the list and off
    // the vertical scroll bar.
    pDC->SetClipRect(Rect::Intersect(oldClip, area.Offset(GetAbsolutePosition()).Offset(GetFrame()->GetDrawOffset())));
    pDC->DrawRect(Rect(0, GetWidth() - 1, y, y + m_nInsertionThickness - 1), DrawContext::Fill, m_InsertionColor,
                  GetEffectiveTransparency());
    // Whatever is painted next must not inherit the narrowed clip.
    pDC->SetClipRect(oldClip);
}

void ChannelView::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    pDC->DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), DrawContext::Fill, m_BackgroundColor, t);
    // The children are painted over the background and before the lights and insertion lines,
    // which would otherwise be hidden by the strips.
    Window::Paint(pDC);

    if (!m_StepIndicatorImage.IsEmpty())
    {
        const ImageData& image = *m_StepIndicatorImage;
        for (uint32_t i = 0; i < kStepLights; ++i)
        {
            if (m_StepLEDs[i] == 0)
                continue;
            const Point at(m_StepIndicatorRect.left + int32_t(i) * (image.width + m_nStepIndicatorGap),
                           m_StepIndicatorRect.top);
            // The light value is a brightness and DrawImage takes a transparency, so it is
            // inverted: 255 draws opaque and 55 draws with transparency 200.
            pDC->DrawImage(image, Rect(0, image.width - 1, 0, image.height - 1), at, uint8_t(255 - m_StepLEDs[i]));
        }
    }

    if (m_DragTargetIndex)
        PaintInsertionLine(pDC, m_DragTargetIndex.Value());
    if (m_DropIndex)
        PaintInsertionLine(pDC, m_DropIndex.Value());
}

// ---- Mouse and menus

bool ChannelView::OnMouseDown(const Point& pt, uint32_t)
{
    // The folder icon is tested first, so where the two areas overlap the command menu wins.
    if (m_FolderIconRect.Contains(pt))
        ShowCommandMenu();
    else if (m_ProjectNameRect.Contains(pt))
        ShowKitMenu();
    return true;
}

bool ChannelView::OnRightMouseDown(const Point&, uint32_t)
{
    ShowCommandMenu();
    return true;
}

void ChannelView::ShowCommandMenu()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    CommandMenu menu(GetPlugin(), pState, pState->GetFirstSelectedChannelID(), GetFrame(), "Command Menu");
    menu.HandleCommand(Native::GetWindowSystem()->GetGlobalMousePosition());
}

void ChannelView::ShowKitMenu()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    std::vector<DSP::Drum::KitListEntry> kits;
    pState->ListKits(kits);
    DSP::Drum::FlaggedValue<FolderPath> folder;
    DSP::Drum::FlaggedValue<String> name;
    pState->GetProjectLocation(folder, name);
    // A check mark needs both the folder and the name of the project. Without both, no entry is
    // marked.
    const bool bMarks = folder.bSet && name.bSet;

    Native::PopupMenu menu;
    for (uint32_t i = 0; i < kits.size(); ++i)
    {
        // Folder and name must both match, so a kit of the same name in another folder stays
        // unmarked.
        const bool bChecked = bMarks && kits[i].folder == folder.value && kits[i].strName == name.value;
        // The menu shows the display name, but the index is the item's id, so the choice leads
        // back to the stored folder and name.
        menu.AddItem(DSP::Drum::DrumState::GetDisplayName(kits[i].strName), bChecked, std::nullopt, i);
    }
    const Native::PopupMenu::Choice choice = menu.Popup(Native::GetWindowSystem()->GetGlobalMousePosition());
    if (choice.bChosen && choice.uId < kits.size())
        pState->OpenPath(kits[choice.uId].folder, kits[choice.uId].strName + String("\\"));
}

void ChannelView::slotShowChannelSampleMenu(DSP::Drum::ChannelID idChannel)
{
    const Channel* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    // The path is a copy. After the menu closes only the channel ID, the folder and the names are
    // used, so the strip itself is no longer needed by then.
    const FilePath samplePath = pChannel->GetSamplePath();
    if (samplePath.IsEmpty())
        return;
    const FolderPath folder = samplePath.GetFolder();
    std::vector<String> entries;
    // Sample files only: a folder that happens to end in ".wav" cannot be loaded.
    Util::Dir(folder).List(entries, String(), false, false);
    // The menu ids are indices into this filtered list and not into the folder listing, so the
    // choice must be looked up here.
    std::vector<String> names;
    for (const String& strEntry : entries)
        if (IsListedSampleName(strEntry))
            names.push_back(strEntry);

    const String strCurrent = pChannel->GetSampleName();
    Native::PopupMenu menu;
    for (uint32_t i = 0; i < names.size(); ++i)
        menu.AddItem(names[i], names[i] == strCurrent, std::nullopt, i);
    const Native::PopupMenu::Choice choice = menu.Popup(Native::GetWindowSystem()->GetGlobalMousePosition());
    // The drum state is fetched after the menu has closed, and a cancelled menu leaves the
    // channel's sample alone.
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState && choice.bChosen && choice.uId < names.size())
        pState->AssignSample(idChannel, true, folder + names[choice.uId], true);
}
} // namespace UI
