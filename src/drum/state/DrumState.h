#pragma once

#include "Audio/Encode/Stream.h"
#include "Util/DataStream.h"
#include "Util/FilePath.h"
#include "Util/FileReplacement.h"
#include "Util/FolderPath.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"
#include "Util/checked_uint.h"
#include "drum/engine/KitDocument.h"
#include "drum/engine/MIDIMessage.h"
#include "drum/engine/Sample.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/Song.h"
#include "drum/state/BounceType.h"
#include "drum/state/ChannelID.h"
#include "drum/state/ChannelList.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumBounce.h"
#include "drum/state/DrumCursor.h"
#include "drum/state/DrumEdit.h"
#include "drum/state/ErrorCode.h"
#include "drum/state/FlaggedValue.h"
#include "drum/state/KitData.h"
#include "drum/state/KitListEntry.h"
#include "drum/state/PartPresetEntry.h"
#include "drum/state/PromptReply.h"
#include "drum/state/SaveOutcome.h"
#include "drum/state/SkinEntry.h"
#include "drum/state/UndoHistory.h"
#include "dsp/element/ElementCommand.h"
#include "object/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PluginCore;
class PluginDefinition;

namespace Util
{
class Preferences;
}

namespace DSP
{
class ElementCommand;
}

namespace DSP::Drum
{
class BundleWriter;
class Drum;
class DrumBounce;
class KeptKit;
class SampleCache;
class SamplesAhead;

// The document and controller of the drum machine on the UI thread.
//
// It mirrors what the real-time engine plays (channels with their settings and step words,
// tempo, swing, pattern, song, transport flags), knows where the document lives on disk and
// keeps the lists the editor browses (kits, part presets, skins) and the undo history.
// Every edit goes one way: update the mirror, post the matching command to the drum element,
// emit a signal so that the editor redraws; document edits also mark the document changed.
// The engine never calls the drum state: what flows back arrives through commands that
// signal when they return on the UI thread, and through PollEngine on every idle tick.
// The channels with their identifiers and selection live in its ChannelList, the offline
// render of a bounce in its DrumBounce; the operations on both are its own.
//
// Whoever makes a drum element attaches one (AttachTo); the element owns it and deletes it
// after its engine. Everything here runs on the UI thread; the signals are emitted
// synchronously on it. The signals whose first parameter is a reference are questions: a
// receiver (the drum editor's main window) writes the answer into the referenced values
// before the emission returns. The asker starts every answer as the one that loses nothing
// (false, an empty path, PromptReply::NotAnswered, SaveReply::Cancel), so an unanswered
// question changes nothing (docs/drum-notifications.md).
class DrumState : public Object, public KitDocument
{
public:
    template <class T>
    using vector = std::vector<T>;

    TAMBORO_OBJECT(
        DSP::Drum::DrumState, Object,
        SIGNALS((sigUIUpdateAll), (sigShowBounceProgress), (sigHideBounceProgress),
                (sigUIChangeCursor, (DSP::Drum::DrumCursor, cursor)),
                (sigUIUpdateAddChannel, (DSP::Drum::ChannelID, idChannel), (uint, iChannel)),
                (sigUIUpdateDeleteChannel, (DSP::Drum::ChannelID, idChannel)),
                (sigUIUpdateChannelSelectionChanged, (DSP::Drum::ChannelID, idChannel), (bool, bSelected)),
                (sigUIUpdateChannelSelectionChanged), (sigUIUpdateInfoPanel, (DSP::Drum::ChannelID, idChannel)),
                (sigBrowseFile, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                 (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                 (const String&, strCaption), (const String&, strStartFile)),
                (sigReassignSample, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                 (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                 (const String&, strCaption), (const String&, strStartFile)),
                (sigAddSample, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                 (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                 (const String&, strCaption), (const String&, strStartFile)),
                (sigBrowseProjectSaveAs, (FilePath&, pathOutput), (const String&, strConfigKey),
                 (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                 (const String&, strCaption), (bool&, bSaveSamplesToKit), (const String&, strStartFile)),
                (sigBrowseProjectOpen, (FilePath&, pathOutput), (const String&, strConfigKey),
                 (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                 (const String&, strCaption)),
                (sigBrowseBounce, (bool, bSong), (FilePath&, pathOutput), (bool&, bSeparateChannels),
                 (DSP::Drum::BounceType&, bounceType), (const String&, strStartFile)),
                (sigPromptYesNo, (DSP::Drum::PromptReply&, reply), (const String&, strMain), (const String&, strSub)),
                (sigPromptOK, (const String&, strMain), (const String&, strSub)),
                (sigUIPromptSaveProject, (DSP::Drum::SaveReply&, reply)),
                (sigUIUpdateChannelDSP, (DSP::Drum::ChannelID, idChannel)),
                (sigUIUpdateChannelParametersChanged, (DSP::Drum::ChannelID, idChannel)),
                (sigUIUpdateChannel, (DSP::Drum::ChannelID, idChannel)), (sigUIUpdateAllChannels), (sigUIUpdateTempo),
                (sigUIUpdateSongMode), (sigUIUpdateSongProperties), (sigUIUpdateSlaveToHost), (sigUIUpdateSwing),
                (sigUIUpdateProjectName), (sigCurrentPatternChanged), (sigRecordChanged), (sigShuttleStateChanged),
                (sigShowAboutBox), (sigShowAboutSkinBox), (sigError, (DSP::Drum::ErrorCode, error)),
                (sigError, (DSP::Drum::ErrorCode, error), (const String&, strAdditional)), (sigDoneAutoMapping),
                (sigDirty), (sigBounceProgress)),
        SLOTS((slotClearedSamples, (const vector<DSP::Drum::Sample*>&, pClearedSamples)),
              (slotClearedSample, (DSP::Drum::Sample*, pSample)), (slotShuttleStateChanged),
              (slotProcessRecordedEvents, (const vector<MIDI::MIDIMessage>&, vEvents))))

public:
    // Made with its drum element and the plug-in instance (either may be null: a drum state
    // without a plug-in has no data folder, no part presets, no skins but the built-in one
    // and no start-up kit).
    DrumState(Drum* pDrum, PluginCore* pPlugin);
    // Makes the drum state of a new drum element and hands it to the element, which owns it
    // from then on.
    static DrumState& AttachTo(Drum& drum, PluginCore* pPlugin);
    // Releases what the drum state owns; saves, posts and announces nothing.
    ~DrumState() override;

    // The drum element this document drives; null for a drum state without one.
    Drum* GetDrum() const { return m_pDrum; }
    // Hands the command to the drum element, which runs it and deletes it; without a drum
    // element the command is deleted unrun.
    void PostCommand(DSP::ElementCommand* pCommand);

    // Called on every idle tick: takes over what the engine changed by itself (the pattern
    // it plays, its song position, the host's tempo while following the host, the note a
    // channel learned) and announces each change.
    void PollEngine();
    // Emits the errors held while nothing received sigError (see ReportError) once a
    // receiver exists, in the order they happened. Called on every idle tick.
    void ReportHeldErrors();

    // ---- Slots

    // Release samples that the engine handed back from the sample cache, in order.
    void slotClearedSamples(const vector<DSP::Drum::Sample*>& pClearedSamples);
    void slotClearedSample(DSP::Drum::Sample* pSample);
    // Re-emits sigShuttleStateChanged.
    void slotShuttleStateChanged();
    // Records the incoming notes into steps, in order.
    void slotProcessRecordedEvents(const vector<MIDI::MIDIMessage>& vEvents);

    // ---- Notifications

    // Emits sigUIChangeCursor with the cursor.
    void ChangeCursor(DrumCursor cursor);
    // Emits sigShowAboutBox.
    void ShowAboutBox();

    // ---- Document status

    bool IsDirty() const { return m_bDirty; }
    // Stores the changed flag and emits sigUIUpdateProjectName, then sigDirty when true.
    void SetDirty(bool bDirty);

    void GetProjectLocation(FlaggedValue<FolderPath>& folder, FlaggedValue<String>& name) const;
    // Stores both pairs as given; emits nothing.
    void SetProjectLocation(const FlaggedValue<FolderPath>& folder, const FlaggedValue<String>& name);
    // Forgets where the document lives; emits sigUIUpdateProjectName.
    void ClearProjectLocation();

    // ---- Recovery copy (the standalone program lost its display with a changed kit)

    // The folder of the recovery copies: "Recovery/" in the data folder; unset without a
    // data folder.
    FlaggedValue<FolderPath> GetRecoveryFolder() const;
    // The program ends without its display. With a changed kit: writes the kit byte stream
    // and the project location as a recovery copy of its own, "Unsaved Kit.tambororecovery"
    // or, where that is taken (another program kept one), "Unsaved Kit 2.tambororecovery" and
    // so on, whole or not at all (see RecoveryCopies). While a copy is on offer, keeps that
    // copy instead. True when a copy was kept; false when nothing was changed or writing
    // failed. Nothing more is offered afterwards.
    bool KeepRecoverable();
    // Offers the recovery copies one after another, the oldest first (sigPromptYesNo). Yes
    // applies the kit, puts back its project location and marks the document changed, so
    // that the user saves it where it belongs, and ends the offers: the copies left are
    // offered at the next start. No removes the copy. A question not answered (its own close
    // box, or the program is being closed) keeps that copy and the copies after it for the
    // next start and ends the offers too. A copy whose kit cannot be
    // applied is kept for the next start and the user told why (sigPromptOK); one that
    // cannot be read is kept and not offered. True when restored.
    bool OfferRecovery();
    // The project file name without its extension; empty while no name is set.
    String GetProjectName() const;
    // GetProjectName, or "Untitled" when that is empty.
    String GetProjectTitle() const;

    // Applies the edit (its Redo) and records it in the undo history.
    void DoEdit(const SharedPtr<DrumEdit>& pEdit);
    // Undo or redo one group of edits of the history.
    void Undo();
    void Redo();
    UndoHistory* GetUndoHistory() const { return m_pUndoHistory.Get(); }

    // The private clipboard flavours of one part (64 step words) and of a whole pattern.
    static constexpr uint32_t kPartClipboardFlavour = 0x10203940;
    static constexpr uint32_t kPatternClipboardFlavour = 0x11223944;
    // True unless the system clipboard holds a copied part (pattern).
    bool IsPartMissingFromClipboard() const;
    bool IsPatternMissingFromClipboard() const;

    // ---- Mirror of the engine

    // The engine's transport: 0 stopped, 1 playing (0 without a drum element).
    int32_t GetShuttleState() const;
    // The pattern the engine has queued for the end of the bar; not valid when none waits.
    checked_uint GetPendingPattern() const;

    double GetTempo() const { return m_dTempo; }
    double GetUserTempo() const { return m_dUserTempo; }
    int32_t GetCurrentPattern() const { return m_iCurrentPattern; }
    int32_t GetSwing() const { return m_iSwing; }
    bool IsSongMode() const { return m_bSongMode; }
    bool IsSlaveToHost() const { return m_bSlaveToHost; }
    bool IsRecording() const { return m_bRecording; }
    // The position of the drum state's copy of the song.
    int32_t GetSongPosition() const { return m_pSong->GetPosition(); }
    const Song& GetSong() const { return *m_pSong; }

    // ---- Channels

    uint32_t GetChannelCount() const { return m_Channels.GetCount(); }
    // The channel at that place of the list, or null past its end. Borrowed: valid while
    // the channel stays in the list.
    ChannelState* GetChannelAt(uint32_t uIndex) const;
    // The channel with that identifier, or null.
    ChannelState* FindChannel(ChannelID idChannel) const;
    bool HasChannel(ChannelID idChannel) const { return FindChannel(idChannel) != nullptr; }
    // The lowest identifier no channel uses; not valid (value 0) when all 128 are taken.
    checked_uint FindFreeChannelID() const;
    // The MIDI note the next new channel gets.
    int32_t GetNextMIDINote() const { return m_Channels.GetNextMIDINote(); }
    // The channel list itself. What is changed through it reaches neither the engine nor the
    // editor: it serves to set up a whole document that is then written or applied.
    ChannelList& GetChannelList() { return m_Channels; }
    const ChannelList& GetChannelList() const { return m_Channels; }

    // Records a change of the channel's mute, solo, pan and volume as an undoable edit and
    // applies it; components without a value stay as they are. An identifier that no
    // channel has changes nothing.
    void SetChannelParameters(ChannelID idChannel, std::optional<bool> mute, std::optional<bool> solo,
                              std::optional<float> pan, std::optional<float> volume);

    // ---- Language and skins

    // Takes the plug-in and its definition, and sets the definition's text table to the
    // language of the preference "Lang" ("en" when absent; an unknown code leaves every
    // text as written) and loads "Lang/Tamboro.txt" into it. Called by the editor as it is
    // built, before it loads its skin.
    void LoadLanguage(PluginCore* pPlugin);
    // The text in the editor's language, or the text itself when there is no translation.
    String Translate(const String& strText) const;

    // The first skin whose name equals the preference "CurrentSkinName" (case counts);
    // 0, the built-in skin, when none does.
    uint32_t GetCurrentSkinIndex() const;
    bool IsDefaultSkin() const;
    // The archive the editor loads: the built-in skin's resource name, or the current
    // entry's file.
    String GetCurrentSkinPath() const;
    // Stores the skin's name as the preference at once and marks the change, which the
    // plug-in's next idle call carries out by rebuilding the drum element (and with it
    // this drum state) through pPlugin. An index past the list does nothing.
    void SelectSkin(uint32_t uIndex, PluginCore* pPlugin);
    bool IsSkinChangePending() const { return m_bSkinChangePending; }
    PluginCore* GetSkinChangePlugin() const { return m_pSkinChangeCore; }
    // Why the editor of this drum state could not load its skin (empty when it could); the
    // idle call that rebuilt the editor reports it once the built-in skin is in place.
    void SetSkinError(const String& strReason) { m_strSkinError = strReason; }
    const String& GetSkinError() const { return m_strSkinError; }
    // sigError(code, text) to its receivers; while it has none, the error is held for
    // ReportHeldErrors.
    void ReportError(ErrorCode eError, const String& strAdditional);
    // Tells the rebuilt editor of its new skin: sigUIUpdateAll, then, for any skin but the
    // built-in one, sigShowAboutSkinBox.
    void RefreshAfterSkinChange();

    // The skins in menu order: the built-in "Default" first, then the archives found.
    const vector<SkinEntry>& GetSkins() const { return m_Skins; }
    // Lists the skins anew: "Default", then the skin archives of the skins folder.
    void BuildSkinList();
    // The built-in skin's entry name in the resource archive.
    static String GetDefaultSkinPath();

    // ---- Folders

    const FlaggedValue<FolderPath>& GetDataFolder() const { return m_DataFolder; }
    // Points the drum state at another data folder; the part preset, skin and kit lists are
    // built anew only when asked.
    void SetDataFolder(const FlaggedValue<FolderPath>& folder) { m_DataFolder = folder; }

    // ---- Kits, bundles, part files and document files

    // The kit byte stream (see KitStream for the format).

    // The capacity the kit byte stream of the current channels can need: 2024 bytes and
    // 29,740 per channel, with or without a sample. The drum element's state size.
    uint32_t GetStateSize() const;
    // Writes the kit byte stream of the current document to the start of the destination;
    // false, with nothing written, when it does not fit. The bundle being written, when
    // given, makes the samples inside it relative to its samples folder.
    bool SerializeKit(uint32_t uCapacity, uint8_t* pDestination, const FlaggedValue<FolderPath>& bundle = {});
    // Reads a whole kit byte stream and applies it. False, with nothing applied, for no data
    // and for a stream that ends early or holds more than 128 channels. bApplySlave takes
    // the stored slave-to-host flag (a host restoring its state); the kit folder (the folder
    // of "Tamboro.kit") is where the samples of a bundle are looked for; bResetProject
    // forgets the project location while the kit is applied.
    bool ParseKit(bool bApplySlave, uint32_t uSize, const uint8_t* pData, const FlaggedValue<FolderPath>& kitFolder,
                  bool bResetProject);
    // The element's state: GetStateSize, SerializeKit, and ParseKit as a host restoring its
    // project applies it (its slave-to-host flag taken, the project location kept).
    uint32_t GetKitSize() const override { return GetStateSize(); }
    void WriteKit(uint32_t uSize, uint8_t* pBuffer) override { SerializeKit(uSize, pBuffer); }
    void RestoreKit(uint32_t uSize, const uint8_t* pData) override { ParseKit(true, uSize, pData, {}, false); }
    // One pattern block of the stream into the parsed channel (KitStream::ReadPatternBlock).
    static void ReadPatternBlock(Util::DataStream& stream, uint32_t uPattern, float fVersion, KitChannelData& channel);

    // Kit and project bundles.

    // Asks for a bundle name ("My Kit.tamboro" offered) and saves there (SaveBundleAs, asking
    // before it replaces a bundle). kCancelled when the dialog brought no name.
    SaveOutcome SaveProjectAs();
    // Saves into the project's bundle without asking; false without a location or when
    // writing fails.
    bool SaveProject();
    // Saves where the document is, or asks where (SaveProjectAs) for one never saved.
    SaveOutcome SaveChanges();
    // The one place of the rule for every command that would lose a changed document (Open,
    // New, a kit chosen from the kit menu or handed over by the host, the editor window's
    // close): offers to save it first (sigUIPromptSaveProject). True when the command may go
    // on, because the document was unchanged, the user chose not to save it, or SaveChanges
    // saved it. False when the user cancelled, nobody answered (nothing could ask, or the
    // question ended unanswered) or the save did not happen: the document stays open, changed
    // and where it was.
    bool SaveChangesFirst();
    // Saves the bundle strName (".tamboro" added unless present) into the parent folder and
    // ties the document to it; with bAskBeforeOverwrite an existing one is replaced only
    // after a yes (kDeclined otherwise). Clears the changed flag when the bundle was written;
    // a bundle that could not be written whole leaves the document where it was, changed,
    // and reports kErrorSaveKit with the bundle's name and the reason (kFailed).
    SaveOutcome SaveBundleAs(const FolderPath& parent, const String& strName, bool bCopySamples,
                             bool bAskBeforeOverwrite);
    // SaveBundleAs, true unless the bundle could not be written: a declined question counts
    // as success.
    bool SaveBundle(const FolderPath& parent, const String& strName, bool bCopySamples, bool bAskBeforeOverwrite);
    // Writes the bundle's folders, Info.plist, PkgInfo, project file, icon, Desktop.ini,
    // the copied samples and the kit file, then takes away the temporary files that killed
    // saves left in it. False when a required piece failed or a sample's path could not be
    // kept in the kit, with the reason in strFailure; then what this write created is
    // removed again and the channels keep their sample paths (files of an earlier bundle
    // keep their bytes). strUncarried names the channels whose samples could not be copied.
    bool WriteKitBundle(const FolderPath& parent, const String& strName, bool bCopySamples, String& strFailure,
                        String& strUncarried);
    // Opens a bundle (a name ending in ".tamboro" or a separator), a project file
    // (".tamboroproject": its bundle) or a kit file (".kit": "Tamboro.kit" of its folder),
    // once SaveChangesFirst lets it. Returns the load's result, false when it stopped before.
    bool OpenPath(const FolderPath& folder, const String& strName);
    bool LoadKitInFolder(const FolderPath& parent, const String& strName);
    bool LoadKitBundle(const FolderPath& bundle);
    // Reads "Tamboro.kit" of the folder (a bundle's Contents/Resources) and ties the
    // document to the bundle two levels up. A kit that is missing or cannot be read keeps
    // the previous location and reports error 7 with the bundle's name.
    bool LoadKitFile(const FolderPath& folder);
    // Runs the load of a kit over the document; when it runs out of memory, the document is
    // brought back as it was before (KeptKit) and kErrorKitMemory is reported
    // (kErrorStartupKitMemory for the first opening, when the document is still the empty
    // one). The load's result; false after running out of memory.
    bool LoadKeepingKit(const std::function<bool()>& fnLoad);

    // Kit browsing and the start-up document.

    // Opens "Kits/default.tamboro" of the data folder; nothing without a data folder.
    bool LoadStartupKit();
    // Asks for a bundle, project file or kit file and opens it.
    bool OpenProjectDialog();
    // Opens the next (or previous) kit bundle of the project's folder, wrapping around.
    void StepKit(bool bNext);
    // Opens a bundle folder or a kit or project file named by the host; false when nothing
    // exists at the path.
    bool OpenDocumentPath(const String& strPath);
    // At the plug-in's initialisation: the document that the standalone host names as the
    // single argument of its command line, if any. Never the start-up kit again: that was
    // opened at construction, and a state the host restored since then stays.
    void OpenStartupDocument();
    // Opens what the path names (as OpenDocumentPath), or the start-up kit when the path is
    // empty or names nothing that exists.
    bool LoadDefaultKit(const String& strPath);
    // Lists the kit bundles of the folder into the kit list; nothing for an unset folder.
    void BuildKitList(const FlaggedValue<FolderPath>& folder);
    // The kit bundles of the project's folder, or else of the data folder's "Kits".
    void ListKits(vector<KitListEntry>& kits);
    const vector<KitListEntry>& GetKits() const { return m_Kits; }

    // Support folder, names and sample paths.

    // The data folder, below which samples are looked for.
    const FlaggedValue<FolderPath>& GetSamplesFolder() const { return m_DataFolder; }
    const FilePath& GetAuditionedPath() const { return m_AuditionedPath; }
    static bool FileExists(const FilePath& path);
    static bool IsSampleFileName(const String& strName);
    static String GetDisplayName(const String& strName);
    static String EnsureExtension(const String& strName, const String& strExtension);
    static String StripDriveLetter(const String& strText);
    static String GetKitNameFromPath(const String& strText);
    // The relative sample path a kit stores (DocumentNames::MakeRelativeSamplePath).
    String MakeRelativeSamplePath(const FilePath& sample, const FlaggedValue<FolderPath>& bundle) const;
    // The sample file of a kit channel being applied (DocumentNames::ResolveSamplePath).
    FilePath ResolveSamplePath(const String& strAbsolute, const String& strRelative,
                               const FlaggedValue<FilePath>& kitFile) const;

    // Part presets: the part files of the data folder's "Parts" folder.
    void BuildPartPresetList();
    const vector<PartPresetEntry>& GetPartPresets() const { return m_PartPresets; }
    // The folder the presets are listed from; not set without a data folder.
    FlaggedValue<FolderPath> GetPartPresetsFolder() const;
    // Makes the presets folder, with the data folder, when it is missing: the part dialogs
    // open there, and their dialog cannot make folders. False when it cannot be made.
    bool MakePartPresetsFolder() const;

    // Document files.
    static bool WriteTextFile(const FilePath& path, const String& strText);
    // A link at the destination is followed or replaced as eLink says (DocumentFiles).
    static bool CopyFile(const FilePath& source, const FilePath& destination,
                         Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);
    // "<name>.tamboroproject" in the folder: "TmbrProj" and 1.625 big-endian.
    static bool WriteProjectFile(const FolderPath& folder, const String& strName,
                                 Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);
    // The current pattern with two digits, "00" to "99".
    String GetPatternNumberText() const;
    // The name, without extension, that the bounce and the MIDI export propose: the project's
    // title ("Untitled" for a kit never saved) for the song, "Pattern <pattern>" otherwise.
    String GetProposedFileName(bool bSong) const;
    // The temporary MIDI file offered for dragging: "<project> <pattern>.mid", or
    // "<project>.mid" in song mode; for a kit never saved, the name the MIDI export proposes
    // (GetProposedFileName, so never a name that begins with a blank or a hidden one). In the
    // user's private folder of the usable temporary folder ("Tamboro-<user number>/",
    // Util::PrivateFolderIn).
    FilePath GetMIDIDragPath() const;

    // ---- Steps, parts and patterns (the current pattern unless one is named)

    // Switches a step on or off, keeping its index and velocity; an undoable edit.
    void SetStepActive(ChannelID idChannel, uint32_t uStep, bool bActive);
    // Sets a step on with the velocity, or off with velocity 0; an undoable edit.
    void SetStepInPattern(ChannelID idChannel, uint32_t uPattern, uint32_t uStep, uint8_t uVelocity);
    void SetStep(ChannelID idChannel, uint32_t uStep, uint8_t uVelocity);
    // A recorded note-on (velocity above 0) sets the nearest step of the bar on every
    // channel that plays its note.
    void RecordNoteOn(const MIDI::MIDIMessage& note);
    // Clears the channel's part as one undoable edit.
    void ClearPart(ChannelID idChannel);
    // Clears every channel's part, without an edit.
    void ClearPattern();
    // The pattern of every channel, or the first selected channel's part, to and from the
    // clipboard (native byte order, 256 bytes a part).
    void CopyPattern();
    void PastePattern();
    void CopyPart();
    void PastePart();
    // Asks for a part file and writes the channel's part (big-endian); false when writing
    // failed or the channel does not exist, true when written or cancelled.
    bool SavePartPreset(ChannelID idChannel);
    // Loads the part preset of that index; a file that cannot be read or is shorter than a
    // part (an empty one too) changes nothing and is reported as kErrorLoadPart.
    void LoadPartPreset(ChannelID idChannel, uint32_t uIndex);
    // Asks for a part file and loads it; failures are not reported.
    void LoadPartFromFile(ChannelID idChannel);
    // Reads the first 256 bytes as a part file into the channel's part; false, with nothing
    // changed, when the data is shorter or the channel does not exist.
    bool ApplyPartData(ChannelID idChannel, uint32_t uLength, const uint8_t* pData);

    // ---- Adding, removing, selecting and setting channels

    // Adds a channel for the sample file at the position (else in front of the selected
    // channel, else first). An empty path adds a bare record for the kit loader and answers
    // false; a sample that does not load is reported and the channel removed again.
    bool AddChannel(const FilePath& samplePath, bool bNotify, checked_uint uPosition);
    // Asks for a sample file and adds a channel for it; false only when adding failed.
    bool InsertNewChannel(bool bNotify);
    // Removes the channel; the engine clears its slot and hands its sample back.
    void DeleteChannel(ChannelID idChannel);
    // Asks for each selected channel, from the last, whether to delete it.
    void DeleteSelectedChannels();
    void RemoveAllChannels(bool bClearLocation);
    // Removes every channel and forgets the location, once SaveChangesFirst lets it.
    void NewProject();
    // Moves a channel into the gap uTo (0 before the first, the count after the last).
    void MoveChannel(uint32_t uFrom, uint32_t uTo);
    checked_uint GetChannelIDAt(uint32_t uIndex) const;
    checked_uint GetChannelIndex(ChannelID idChannel) const;
    checked_uint GetFirstSelectedChannelID() const;
    checked_uint GetFirstSelectedChannelIndex() const;
    ChannelState* GetSelectedChannel() const;
    void SetChannelSelected(ChannelID idChannel, bool bSelected);
    void SelectChannelOnly(ChannelID idChannel);
    void SelectNextChannel();
    void SelectPreviousChannel();
    void SetChannelVolume(ChannelID idChannel, float fVolume);
    void SetChannelPan(ChannelID idChannel, float fPan);
    void SetChannelMute(ChannelID idChannel, bool bMute);
    void SetChannelSolo(ChannelID idChannel, bool bSolo);
    void SetChannelMIDINote(ChannelID idChannel, uint8_t uNote, bool bNotify);
    void SetChannelChokeGroup(ChannelID idChannel, int32_t iGroup);
    // Buses above 7 are dropped.
    void SetChannelOutputBus(ChannelID idChannel, uint32_t uBus);
    void SetChannelBitDepthIndex(ChannelID idChannel, int32_t iIndex);
    void SetChannelPitch(ChannelID idChannel, int32_t iCents);
    void SetChannelHighpass(ChannelID idChannel, float fHz);
    void SetChannelLowpass(ChannelID idChannel, float fHz);
    void SetChannelDecay(ChannelID idChannel, float fDecay);
    // Pitches the sample so that it lasts one bar at the current tempo.
    void FitChannelPitch(ChannelID idChannel);
    // Filters, decay, pitch and bit depth back to their defaults.
    void ResetChannelDSP(ChannelID idChannel);
    // Plays the channel (and records the hit while recording).
    void BangChannel(ChannelID idChannel);
    void BangChannelAt(uint32_t uIndex);

    // ---- Samples

    // Where a sample goes: a channel, or the engine's preview channel.
    struct SampleTarget
    {
        ChannelID idChannel = 0;
        bool bToChannel = true;
    };
    // The loaded samples: the drum element's cache, the one the engine's samples belong to
    // (a drum state without an element has its own).
    SampleCache& GetSampleCache();
    // The rate at which samples are loaded: the drum element's.
    float GetEngineSampleRate() const;
    static ErrorCode LoadSample(SampleCache& cache, Sample*& pSample, const FilePath& path, float fRate);
    static void ResampleSample(Sample& sample, uint32_t uFileRate, float fRate);
    // Records the sample in the channel and hands it (or, with none, the clearing of the
    // channel) to the engine; the receiver's slot gets a cleared sample back.
    void SetChannelSample(SampleTarget target, Sample* pSample, const FilePath& path, Object* pReceiver,
                          const char* pszSlot);
    void AssignSample(ChannelID idChannel, bool bToChannel, const FilePath& path, bool bReportErrors);
    // Takes the channel's sample away (the engine hands it back) and forgets its path.
    void ClearChannelSample(ChannelID idChannel);
    void BrowseChannelSample(ChannelID idChannel, bool bReportErrors);
    // The next or previous sample file of the channel's folder, without wrapping around.
    void StepChannelSample(ChannelID idChannel, bool bBackwards);
    void AssignSampleToSelectedChannel(const String& strFile);
    // Loads the file into the preview channel and plays it.
    void AuditionSample(const String& strFile);

    // ---- Transport, tempo, swing, pattern and song

    // The engine's shuttle state: 0 stopped, 1 playing.
    int32_t GetEngineShuttleState() const;
    void SetShuttleState(int32_t iState);
    void SetRecording(bool bRecording);
    // Where a tempo comes from: the user's tempo is remembered, and comes back when the drum
    // stops following the host's.
    enum class TempoSource
    {
        User,
        Host,
    };
    // Whether a change marks the document as changed.
    enum class Dirtying
    {
        Leave,
        Mark,
    };
    // The tempo, limited to TempoRange (a NaN counts as the range's fallback).
    void SetTempo(double dTempo, TempoSource eSource, Dirtying eDirtying);
    void SetSlaveToHost(bool bSlave);
    void SetSongMode(bool bSongMode);
    void SetPattern(uint32_t uPattern, bool bWriteSong);
    uint32_t StepPattern(int32_t iStep);
    void SetSwing(int32_t iSwing);
    void StepSwing(int32_t iStep);
    void SetSongPosition(float fPosition);
    void SetSongLength(uint32_t uLength);
    // Replaces the song whole (entries, position, length) and hands the engine the same song.
    void SetSong(const Song& song);

    // ---- MIDI export

    // Writes the current pattern, or the song, as a Standard MIDI File; asks for the file
    // when the path is not set. A link at the path is followed or replaced as eLink says.
    // True when written or cancelled; a failure is reported as kErrorExportMIDI with the file
    // and the reason.
    bool ExportPatternMIDI(FlaggedValue<FilePath>& path, bool bSong,
                           Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);
    // Writes the drag file (GetMIDIDragPath) in the user's private folder, made now where
    // there is none (Util::MakePrivateFolder), replacing a link of its name rather than
    // writing through it. A folder that is not private, or a failed write, is reported as
    // kErrorExportMIDI with the file and the reason.
    bool ExportPatternMIDIForDrag();
    // The bytes of the file ExportPatternMIDI writes.
    std::vector<uint8_t> EncodePatternMIDI(bool bSong) const;
    // A note-on and its end for every active step of the pattern, from the tick on; the tick
    // moves on by one bar.
    void AppendPatternNoteEvents(vector<MIDI::MIDIMessage>& events, uint32_t uPattern, uint64_t& uTick) const;

    // ---- Bounce

    // Renders the current pattern or the song into one file or one file per channel. Files
    // of those names that exist are replaced only when the user says so, in one question
    // about them all. A file that could not be written reports kErrorBounce with its name
    // (and the number of the others that failed), a line feed and the reason.
    bool Bounce(bool bSong);
    // Renders the pattern's bar or the song once from its start into the files: the mix into
    // the one file, or with bStems channel k's own sound into file k. False when a file could
    // not be written whole (the others are written all the same); those go to failures.
    bool RenderBounce(const std::vector<FilePath>& files, bool bSong, BounceType type, bool bStems,
                      std::vector<DrumBounce::Failure>& failures);
    // Frames of one bar at 44100 Hz and the tempo.
    static uint32_t GetBounceFramesPerBar(double dTempo);
    // The file a bounce writes: the chosen name with the type's extension, or, for the
    // channel at that list position, the chosen name's base with "_01", "_02" ... added.
    static String GetBounceFileName(const String& strChosen, BounceType type, checked_uint uChannelIndex);

private:
    // The skins folder below the data folder; not set without a data folder.
    FlaggedValue<FolderPath> SkinsFolder() const;
    // The plug-in's preferences store; null without a plug-in.
    Util::Preferences* GetPluginPreferences() const;

    // Replaces the document with the parsed kit: channels, samples, settings, song, engine.
    void ApplyKit(const KitData& kit, bool bApplySlave, bool bResetProject, const FlaggedValue<FolderPath>& kitFolder);
    // One channel of the kit at list position uIndex: sample (resolved from the kit, taken from
    // the kit's samples decoded ahead), settings, steps, engine.
    // Returns what loading the channel's sample gave.
    ErrorCode ApplyKitChannel(ChannelState& channel, uint32_t uIndex, const KitChannelData& data, float fVersion,
                              const FilePath& samplePath, SamplesAhead& ahead);
    // Points every channel that plays a sample, or whose sample did not fit in memory, at its
    // copy in the bundle's samples folder, which the sample is then known by too; returns the
    // copies it wrote. A copy holds the sample file's own bytes while that file is unchanged,
    // else the sample as it plays, written from memory as WAV (a sample that never loaded
    // has only its file). The writer keeps the copies inside the bundle. The channels that
    // could not be carried are added to strUncarried ("channel 2 (kick.wav)").
    std::vector<FilePath> CopySamplesIntoBundle(const FolderPath& samples, BundleWriter& writer, String& strUncarried);
    // The samples are no longer known by these copies (a failed save took them away).
    void ForgetSampleCopies(const std::vector<FilePath>& copies);
    // What the user reads of a failed save or export: the reason for the system's error number.
    String DescribeSaveFailure(int iErrno) const;
    // The same for a bounce's file, which may also meet a folder of its name.
    String DescribeBounceFailure(int iErrno) const;
    // Asks once whether the existing files may be replaced (none: yes without asking).
    bool AskToReplaceBounceFiles(const std::vector<FilePath>& existing);

    // Selects the channel at that list position and no other.
    void SelectOnlyForKit(uint32_t uIndex);
    // Fills the kept kit from the document (throws std::bad_alloc when it does not fit, with
    // nothing changed), and brings the document back from it (throws std::bad_alloc when what
    // that takes does not fit either).
    void KeepKit(KeptKit& kept);
    void BringBack(const KeptKit& kept);
    // Loads the channel's sample from its path and hands it to the engine; a channel whose
    // sample cannot be loaded stays without one. With samples decoded ahead, its result is
    // taken from there. Returns what loading gave (kErrorNone without a path).
    ErrorCode LoadKitSample(ChannelState& channel, SamplesAhead* pAhead = nullptr);
    // Ascending list positions as the user counts channels (1 the top one), runs joined:
    // {2, 8, 9, 10} gives "3, 9-11".
    static String DescribeChannelNumbers(const std::vector<uint32_t>& positions);

    void PostPart(const ChannelState& channel, uint32_t uPattern);
    // Posts a pattern, tempo or song position command and counts it (m_uRequestsPosted).
    void PostRequest(DSP::ElementCommand* pCommand);
    // Whether the engine has not yet served every request posted.
    bool IsRequestWaiting() const;

    Drum* m_pDrum;
    PluginCore* m_pPlugin;
    PluginDefinition* m_pDefinition = nullptr;
    int32_t m_iCurrentPattern = 0;
    // The pattern, tempo and song position requests posted to the engine (modulo 2^32). While
    // the engine has served fewer, the mirror keeps the values asked for.
    uint32_t m_uRequestsPosted = 0;
    // The song position PollEngine saw last time: only a change the engine made by itself
    // since then is taken into the mirror.
    int32_t m_iSeenEngineSongPosition = 0;
    bool m_bSongMode = false;
    bool m_bSlaveToHost = true;
    bool m_bRecording = false;
    double m_dTempo = 120.0;
    double m_dUserTempo = 120.0;
    int32_t m_iSwing = 0;
    bool m_bDirty = false;
    vector<KitListEntry> m_Kits;
    FlaggedValue<FolderPath> m_DataFolder;
    // The recovery copy whose question is open, under its offered name; empty otherwise.
    FilePath m_offeredRecovery;
    // Set once the program kept its changes because it ends (KeepRecoverable): nothing more
    // is offered then, for a question that nobody can see reads as No.
    bool m_bRecoveryKept = false;
    FlaggedValue<FolderPath> m_ProjectFolder;
    FlaggedValue<String> m_ProjectName;
    ChannelList m_Channels;
    SharedPtr<Song> m_pSong;
    SharedPtr<UndoHistory> m_pUndoHistory;
    vector<PartPresetEntry> m_PartPresets;
    vector<SkinEntry> m_Skins;
    bool m_bSkinChangePending = false;
    String m_strSkinError;
    PluginCore* m_pSkinChangeCore = nullptr;
    FilePath m_AuditionedPath;
    bool m_bProjectOpened = false;
    // Errors that happened while nothing received sigError(code, text): the start-up kit and
    // the start-up document open before the editor exists.
    vector<std::pair<ErrorCode, String>> m_HeldErrors;
    // Where the kit byte stream is parsed into before it is applied (about 3.3 MB).
    KitData m_KitData;
    // The cache of a drum state without a drum element; with one, the element's cache.
    std::unique_ptr<SampleCache> m_pSampleCache;
    // The offline renderer; destroyed before the cache whose samples it may borrow.
    std::unique_ptr<DrumBounce> m_pBounce;
};
} // namespace DSP::Drum
