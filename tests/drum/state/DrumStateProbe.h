#pragma once

#include "drum/state/DrumState.h"
#include "object/Object.h"

#include <string>
#include <vector>

namespace DrumStateTest
{
// Answers the drum state's questions as a test sets them up and records what it was asked
// and told, in order.
class Probe : public Object
{
    TAMBORO_OBJECT(DrumStateTest::Probe, Object,
                   SLOTS((slotBrowseFile, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                          (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                          (const String&, strCaption), (const String&, strStartFile)),
                         (slotBrowseBounce, (bool, bSong), (FilePath&, pathOutput), (bool&, bSeparateChannels),
                          (DSP::Drum::BounceType&, bounceType), (const String&, strStartFile)),
                         (slotPromptYesNo, (DSP::Drum::PromptReply&, reply), (const String&, strMain),
                          (const String&, strSub)),
                         (slotPromptOK, (const String&, strMain), (const String&, strSub)),
                         (slotError, (DSP::Drum::ErrorCode, error)), (slotChannel, (DSP::Drum::ChannelID, idChannel)),
                         (slotEvent)))

public:
    explicit Probe(DSP::Drum::DrumState& state);

    void slotBrowseFile(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey, const String& strFileNames,
                        const String& strFilters, const String& strExtensions, const String& strCaption,
                        const String& strStartFile);
    void slotBrowseBounce(bool bSong, FilePath& pathOutput, bool& bSeparateChannels, DSP::Drum::BounceType& bounceType,
                          const String& strStartFile);
    void slotPromptYesNo(DSP::Drum::PromptReply& reply, const String& strMain, const String& strSub);
    void slotPromptOK(const String& strMain, const String& strSub);
    void slotError(DSP::Drum::ErrorCode error);
    void slotChannel(DSP::Drum::ChannelID idChannel);
    void slotEvent();

    // Connects slotChannel or slotEvent to one signal of the drum state (one per probe); its
    // name is logged with each emission ("sigUIUpdateChannel 3").
    void Watch(const char* pszSignal, bool bWithChannel);

    // Answers.
    std::string strBrowseAnswer;
    bool bSeparateAnswer = false;
    DSP::Drum::BounceType bounceTypeAnswer = DSP::Drum::kBounceWAV;
    bool bYesAnswer = true;
    // False: each question ends without an answer, as when the program is being closed.
    bool bAnswers = true;

    // What came in: "browse <key> <start file> <save/open>", "bounce <song> <start file>",
    // "prompt <main>|<sub>", "ok <main>|<sub>", "error <code>", and the watched signals.
    std::vector<std::string> log;

private:
    DSP::Drum::DrumState& m_State;
    std::vector<std::string> m_Watched;
};

// Records the errors that come with a text (sigError(code, text)), as "<code> <text>". A
// test makes one where it looks at them: while none is connected, the drum state holds such
// errors back for the editor.
class ErrorTexts : public Object
{
    TAMBORO_OBJECT(DrumStateTest::ErrorTexts, Object,
                   SLOTS((slotError, (DSP::Drum::ErrorCode, error), (const String&, strAdditional))))

public:
    explicit ErrorTexts(DSP::Drum::DrumState& state) : Object("ErrorTexts")
    {
        Object::Connect(&state, "2sigError(DSP::Drum::ErrorCode,const String&)", this,
                        "1slotError(DSP::Drum::ErrorCode,const String&)");
    }
    void slotError(DSP::Drum::ErrorCode error, const String& strAdditional)
    {
        log.push_back(std::to_string(static_cast<int>(error)) + " " + strAdditional.GetCString());
    }

    std::vector<std::string> log;
};
} // namespace DrumStateTest
