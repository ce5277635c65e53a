/*
 * Fills a popup menu from a list of command ids, where 0 stands for a separator, and turns a
 * chosen id into a call on the drum state. The constructor does all the filling: first the preset
 * and skin submenus, then the main list, so the ticks and enabled states are a snapshot of that
 * moment. HandleCommand shows the menu and passes the choice to RunCommand, which tells skins,
 * presets and plain commands apart by the range of the id. The drum state must outlive the menu,
 * since both steps work through the same pointer.
 */
#include "drum/UI/CommandMenu.h"

#include <algorithm>
#include <iterator>

#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"

namespace UI
{
namespace
{
struct Command
{
    uint32_t uId;
    const char* pszText;
};

// The main menu's texts by command id; 12 and 20 open the submenus.
constexpr Command kCommands[] = {
    {1, "Help"},
    {2, "Insert New Channel..."},
    {3, "Delete Selected Channel"},
    {4, "New"},
    {5, "Open..."},
    {6, "Save"},
    {7, "Save As..."},
    {8, "Bounce Pattern..."},
    {9, "Bounce Song..."},
    {10, "Save Pattern As MIDI..."},
    {11, "Save Part Preset..."},
    {12, "Load Part Preset"},
    {14, "Copy Entire Pattern"},
    {15, "Copy Part"},
    {16, "Paste Entire Pattern"},
    {17, "Paste Part"},
    {18, "Clear Entire Pattern"},
    {19, "Clear Part"},
    {20, "Skins"},
    {21, "About..."},
};

// Searches the table for the id. An id that is not in it, such as 13, gives an empty text, so a
// new entry in m_CommandIDs needs a row in kCommands too.
const char* TextOf(uint32_t uId)
{
    for (const Command& command : kCommands)
        if (command.uId == uId)
            return command.pszText;
    return "";
}
} // namespace

// The drum state is used straight away and must not be null. The channel may be invalid: it
// changes nothing in how the menu is built and is looked at only when a command runs.
CommandMenu::CommandMenu(Plugin* pPlugin, DSP::Drum::DrumState* pState, checked_uint channel, Frame* pFrame,
                         const String& strName)
    : m_pPlugin(pPlugin)
    , m_pDrumState(pState)
    , m_Channel(channel)
    , m_pFrame(pFrame)
    , m_strName(strName)
    , m_CommandIDs{1, 0, 2, 3, 0, 4, 5, 6, 7, 0, 8, 9, 10, 11, 12, 0, 14, 15, 16, 17, 0, 18, 19, 0, 20, 0, 21}
    , m_presetMenu(new PopupMenu)
    , m_skinMenu(new PopupMenu)
{
    // At most kMaxPresets presets, so that no preset id reaches the skin ids.
    const auto& presets = m_pDrumState->GetPartPresets();
    // With 8000 presets or more the last id is 1000 + 7999 = 8999, one below the first skin id.
    const uint32_t uPresets = uint32_t(std::min<size_t>(presets.size(), kMaxPresets));
    for (uint32_t i = 0; i < uPresets; ++i)
        m_presetMenu->AddItem(presets[i].strDisplayName, false, std::nullopt, kFirstPresetId + i);
    m_presetMenu->AddSeparator();
    // Id 13 exists only in this submenu, which is why the main list jumps from 12 to 14.
    m_presetMenu->AddItem(GetText("Load..."), false, std::nullopt, 13u);

    const auto& skins = m_pDrumState->GetSkins();
    const uint32_t uCurrentSkin = m_pDrumState->GetCurrentSkinIndex();
    // The skin ids have no upper limit to keep: they are the highest range, and RunCommand takes
    // everything from kFirstSkinId up as a skin.
    for (uint32_t j = 0; j < skins.size(); ++j)
        m_skinMenu->AddItem(skins[j].strName, j == uCurrentSkin, std::nullopt, kFirstSkinId + j);

    DSP::Drum::FlaggedValue<FolderPath> folder;
    DSP::Drum::FlaggedValue<String> name;
    m_pDrumState->GetProjectLocation(folder, name);
    const bool bHasChannels = m_pDrumState->GetChannelCount() > 0;
    // Each entry of the list adds one menu entry, separators and submenus included, so p is both
    // the index in the list and the position in the menu. SetItemEnabled below relies on that.
    for (uint32_t p = 0; p < m_CommandIDs.size(); ++p)
    {
        const uint32_t uId = m_CommandIDs[p];
        if (uId == 0)
        {
            AddSeparator();
            continue;
        }
        // Help is the one text that does not go through the translation.
        const String strText = uId == 1 ? String("Help") : GetText(TextOf(uId));
        if (uId == 12 || uId == 20)
        {
            AddSubmenu(strText, uId == 12 ? m_presetMenu : m_skinMenu);
            continue;
        }
        AddItem(strText, false, p, uId);
        bool bEnabled = true;
        switch (uId)
        {
        // Saving needs a known folder and name as well as unsaved changes; a project without a
        // location has to go through Save As.
        case 6:
            bEnabled = folder.bSet && name.bSet && m_pDrumState->IsDirty();
            break;
        case 8:
            bEnabled = bHasChannels;
            break;
        // Bouncing the song has the pattern bounce's condition and needs song mode on top.
        case 9:
            bEnabled = bHasChannels && m_pDrumState->IsSongMode();
            break;
        // The clipboard queries answer whether the content is missing, hence the negation here and
        // for the part below.
        case 16:
            bEnabled = !m_pDrumState->IsPatternMissingFromClipboard();
            break;
        case 17:
            bEnabled = !m_pDrumState->IsPartMissingFromClipboard();
            break;
        // The remaining commands stay enabled even without a valid channel; those that pass a
        // channel id on are checked in RunCommand instead.
        default:
            break;
        }
        SetItemEnabled(p, bEnabled);
    }
}

String CommandMenu::GetText(const char* pszKey) const
{
    return m_pDrumState->Translate(String(pszKey));
}

// The pages of the help document by help id, for callers that open it at a topic.
const HelpPage CommandMenu::kHelpPages[kHelpPageCount] = {
    {1000, "index.html"},
    {1001, "getting-started.html"},
    {1002, "main-window.html"},
    {1003, "channel-view.html"},
    {1004, "channel-strip.html"},
    {1005, "step-modes.html"},
    {1006, "steps-and-velocities.html"},
    {1007, "mute-and-solo.html"},
    {1008, "pan-and-volume.html"},
    {1009, "sample-selection.html"},
    {1010, "sample-browsing.html"},
    {1011, "drag-and-drop.html"},
    {1012, "reordering-channels.html"},
    {1013, "master-view.html"},
    {1014, "transport.html"},
    {1015, "tempo.html"},
    {1016, "swing.html"},
    {1017, "patterns.html"},
    {1018, "pattern-chaining.html"},
    {1019, "song-mode.html"},
    {1020, "song-editing.html"},
    {1021, "host-sync.html"},
    {1022, "recording.html"},
    {1023, "midi-input.html"},
    {1024, "midi-notes.html"},
    {1025, "midi-export.html"},
    {1026, "info-panel.html"},
    {1027, "channel-output.html"},
    {1028, "pitch.html"},
    {1029, "decay.html"},
    {1030, "filters.html"},
    {1031, "bit-depth.html"},
    {1032, "choke-groups.html"},
    {1033, "kits.html"},
    {1034, "kit-browsing.html"},
    {1035, "saving-projects.html"},
    {1036, "bouncing.html"},
    {1037, "part-presets.html"},
    {1038, "clipboard.html"},
    {1039, "skins.html"},
    {1040, "languages.html"},
    {1041, "preferences.html"},
    {1042, "keyboard-shortcuts.html"},
    {1043, "troubleshooting.html"},
    {1044, "about.html"},
};

checked_uint CommandMenu::HandleCommand(const Point& globalPoint)
{
    const Choice choice = Popup(globalPoint);
    if (!choice.bChosen)
        return checked_uint();
    // The command runs before this returns, so a caller that receives the id must not run it
    // again.
    RunCommand(choice.uId);
    return checked_uint(choice.uId);
}

void CommandMenu::RunCommand(uint32_t uId)
{
    DSP::Drum::DrumState& state = *m_pDrumState;
    const bool bChannel = m_Channel.IsValid();
    // Meaningful only when bChannel is true; the cases below test that before they use it.
    const uint32_t idChannel = m_Channel.uValue;
    // The skin range is tested first because its ids also satisfy the preset test: 9002 is skin 2
    // here, but would be preset 8002 below. 1003 falls through to the next test and is preset 3.
    if (uId >= kFirstSkinId)
    {
        // Stored now, carried out by the plug-in's next idle call (it rebuilds the editor).
        state.SelectSkin(uId - kFirstSkinId, m_pPlugin);
        return;
    }
    if (uId >= kFirstPresetId)
    {
        if (bChannel)
            state.LoadPartPreset(idChannel, uId - kFirstPresetId);
        return;
    }
    switch (uId)
    {
    case 2:
        state.InsertNewChannel(true);
        break;
    case 3:
        state.DeleteSelectedChannels();
        break;
    case 4:
        state.NewProject();
        break;
    case 5:
        state.OpenProjectDialog();
        break;
    case 6:
        state.SaveProject();
        break;
    case 7:
        state.SaveProjectAs();
        break;
    case 8:
        state.Bounce(false);
        break;
    case 9:
        state.Bounce(true);
        break;
    case 10:
    {
        // The path is handed over as constructed, with no file chosen here.
        DSP::Drum::FlaggedValue<FilePath> path;
        state.ExportPatternMIDI(path, state.IsSongMode());
        break;
    }
    case 11:
        // Without a valid channel the command does nothing, as with 13 and 19.
        if (bChannel)
            state.SavePartPreset(idChannel);
        break;
    case 13:
        if (bChannel)
            state.LoadPartFromFile(idChannel);
        break;
    case 14:
        state.CopyPattern();
        break;
    case 15:
        state.CopyPart();
        break;
    case 16:
        state.PastePattern();
        break;
    case 17:
        state.PastePart();
        break;
    case 18:
        state.ClearPattern();
        break;
    case 19:
        if (bChannel)
            state.ClearPart(idChannel);
        break;
    case 21:
        state.ShowAboutBox();
        break;
    // The plug-in pointer may be null here, in which case Help does nothing.
    case 1:
        // No page is asked for: the document opens at its start.
        if (m_pPlugin)
            m_pPlugin->LaunchHelp(checked_uint(), uint32_t(std::size(kHelpPages)), kHelpPages);
        break;
    default:
        break;
    }
}
} // namespace UI
