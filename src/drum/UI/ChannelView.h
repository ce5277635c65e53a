#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "UI/Color.h"
#include "UI/Image.h"
#include "UI/Rect.h"
#include "UI/Window.h"
#include "Util/String.h"
#include "Util/checked_uint.h"
#include "drum/state/ChannelID.h"
#include "plugin/PluginWindow.h"

namespace DSP::Drum
{
class DrumState;
}

namespace UI
{
class ButtonGroup;
class Channel;
class PixmapButton;
class ScrollView;
class Skin;
class Text;

// The upper part of the drum editor: the kit's channels as a scrolling column of strips in
// the drum state's order, and above it the project name with its kit step buttons, the
// seven step-mode buttons, the sixteen step lights and the folder icon of the command menu.
//
// The view keeps no pointer to the drum state: it reaches it through the plug-in frame,
// edits it by direct calls and follows its update signals. Files dragged over the editor
// and strips dragged by their handle show an insertion line; a drop adds the files as
// channels there, a released strip moves its channel there. While a drag is held above or
// below the list, a timer scrolls it. The step lights and each strip's activity come from
// a meter command that circulates while the view listens to it. UI thread only.
class ChannelView : public Window, public PluginWindow
{
    template <class T>
    using vector = std::vector<T>;
    using uint8 = uint8_t;

    TAMBORO_OBJECT(UI::ChannelView, UI::Window, SIGNALS((sigShowCommandMenu, (checked_uint, channel))),
                   SLOTS((slotFilenamesDropped, (const std::vector<String>&, names)),
                         (slotDropRefused, (const std::vector<String>&, names)), (slotDragMoved, (const Point&, pt)),
                         (slotDragLeft), (slotMIDIDragStarted), (slotMIDIDragEnded), (slotRemoveSelectedChannels),
                         (slotCurrentPatternChanged),
                         (slotAddChannel, (DSP::Drum::ChannelID, idChannel), (uint, uPosition)),
                         (slotDeleteChannel, (DSP::Drum::ChannelID, idChannel)),
                         (slotChannelSelectionChanged, (DSP::Drum::ChannelID, idChannel), (bool, bSelected)),
                         (slotProjectNameChanged), (slotBrowseChannelSample, (DSP::Drum::ChannelID, idChannel)),
                         (slotStepChannelSample, (DSP::Drum::ChannelID, idChannel), (bool, bUp)),
                         (slotShowChannelSampleMenu, (DSP::Drum::ChannelID, idChannel)),
                         (slotUpdateChannel, (DSP::Drum::ChannelID, idChannel)), (slotUpdateAllChannels),
                         (slotSetChannelStepMode, (uint, uMode)), (slotChannelDrag, (UI::Channel*, pChannel)),
                         (slotProjectStep, (bool, bNext)),
                         (slotMeterData, (const vector<uint8>&, lights), (const vector<uint8>&, flashes))))

public:
    static constexpr int32_t kWidth = 650;
    static constexpr int32_t kHeight = 412;
    static constexpr int32_t kListTop = 42;
    static constexpr uint32_t kStepLights = 16;
    static constexpr uint32_t kScrollIntervalMs = 100;
    static constexpr int32_t kScrollStep = 10;
    // The step-mode names, by mode id.
    static const char* const kModeNames[7];

    // Builds the whole view with a strip for every channel the drum state holds; a missing
    // skin key throws InvalidSkin out of the constructor.
    ChannelView(PluginFrame* pFrame, Skin* pSkin);
    ~ChannelView() override;

    // "*" and the project name while the document is changed, else the name.
    void UpdateProjectName();
    void RefreshChannels();
    // The kit bundles of the project's folder as a menu; the chosen one is opened.
    void ShowKitMenu();

    // The list position where an item dropped at the frame point would go.
    uint32_t GetInsertionIndex(const Point& framePoint) const;

    uint32_t GetChannelCount() const noexcept { return uint32_t(m_Channels.size()); }
    Channel* GetChannelAt(uint32_t uIndex) const;
    ScrollView* GetScrollView() const noexcept { return m_pScrollView; }
    ButtonGroup* GetModeButtonGroup() const noexcept { return m_pModeButtonGroup; }
    Text* GetProjectNameText() const noexcept { return m_pProjectNameText; }
    const std::vector<uint8_t>& GetStepLights() const noexcept { return m_StepLEDs; }
    const Rect& GetStepIndicatorRect() const noexcept { return m_StepIndicatorRect; }
    int32_t GetStepIndicatorGap() const noexcept { return m_nStepIndicatorGap; }
    checked_uint GetDropIndex() const noexcept { return m_DropIndex; }
    checked_uint GetDragTargetIndex() const noexcept { return m_DragTargetIndex; }
    checked_uint GetScrollTimerID() const noexcept { return m_ScrollTimerID; }

    void slotFilenamesDropped(const std::vector<String>& names);
    // Items of a drop that are no regular files (a folder or a FIFO named like a sample): one
    // that looks like a sample file is reported as a sample that cannot be opened, once per
    // drop; the others are skipped silently as any name that is no sample file.
    void slotDropRefused(const std::vector<String>& names);
    void slotDragMoved(const Point& pt);
    void slotDragLeft();
    void slotMIDIDragStarted();
    void slotMIDIDragEnded();
    void slotRemoveSelectedChannels();
    void slotCurrentPatternChanged();
    void slotAddChannel(DSP::Drum::ChannelID idChannel, uint32_t uPosition);
    void slotDeleteChannel(DSP::Drum::ChannelID idChannel);
    void slotChannelSelectionChanged(DSP::Drum::ChannelID idChannel, bool bSelected);
    void slotProjectNameChanged();
    void slotBrowseChannelSample(DSP::Drum::ChannelID idChannel);
    void slotStepChannelSample(DSP::Drum::ChannelID idChannel, bool bUp);
    void slotShowChannelSampleMenu(DSP::Drum::ChannelID idChannel);
    void slotUpdateChannel(DSP::Drum::ChannelID idChannel);
    void slotUpdateAllChannels();
    void slotSetChannelStepMode(uint32_t uMode);
    void slotChannelDrag(Channel* pChannel);
    void slotProjectStep(bool bNext);
    void slotMeterData(const std::vector<uint8_t>& lights, const std::vector<uint8_t>& flashes);

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override;

private:
    DSP::Drum::DrumState* GetDrumState() const;
    PixmapButton* MakeButton(const String& strName, const String& strKey);
    void ShowCommandMenu();
    Channel* FindChannel(DSP::Drum::ChannelID idChannel) const;
    checked_uint FindIndex(const Channel* pChannel) const;
    void StartScrollTimer();
    void StopScrollTimer();
    // Forgets a strip drag in progress: positions, timer and its insertion line.
    void EndStripDrag();
    void RetargetStripDrag();
    void PaintInsertionLine(DrawContext* pDC, uint32_t uPosition);

    Skin* m_pSkin;
    ScrollView* m_pScrollView = nullptr;
    std::vector<std::unique_ptr<Channel>> m_Channels;
    ButtonGroup* m_pModeButtonGroup = nullptr;
    bool m_bMIDIDrag = false;
    PixmapButton* m_pProjectStepUpButton = nullptr;
    PixmapButton* m_pProjectStepDownButton = nullptr;
    Text* m_pProjectNameText = nullptr;
    std::vector<uint8_t> m_StepLEDs;
    Rect m_StepIndicatorRect;
    int32_t m_nStepIndicatorGap = 0;
    Image m_StepIndicatorImage;
    checked_uint m_DragSourceIndex;
    checked_uint m_DragTargetIndex;
    // The channel of the strip being dragged: the move is made by channel, not by position.
    checked_uint m_DragSourceID;
    checked_uint m_DropIndex;
    Color m_BackgroundColor = 0;
    Color m_InsertionColor = 0;
    int32_t m_nInsertionThickness = 0;
    checked_uint m_ScrollTimerID;
    Rect m_FolderIconRect;
    Color m_ProjectNameColor = 0;
    Rect m_ProjectNameRect;
};
} // namespace UI
