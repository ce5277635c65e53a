/*
 * Stands in for the user interface of a drum state: it answers the state's questions from preset
 * values and logs each one as a line of text. The constructor connects the question and error
 * signals to slots, which hand answers back through reference parameters. Watch adds further
 * signals, whose arrivals go into the same log, so a test can also check their order.
 */
#include "drum/state/DrumStateProbe.h"

namespace DrumStateTest
{
// In the connection strings a leading 2 marks a signal and 1 a slot, and both sides list the same
// parameters. The state is kept by reference for Watch and must outlive the probe.
Probe::Probe(DSP::Drum::DrumState& state) : Object("Probe"), m_State(state)
{
    Object::Connect(&state,
                    "2sigBrowseFile(FilePath&,bool,const String&,const String&,const String&,const String&,const "
                    "String&,const String&)",
                    this,
                    "1slotBrowseFile(FilePath&,bool,const String&,const String&,const String&,const String&,const "
                    "String&,const String&)");
    Object::Connect(&state, "2sigBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)", this,
                    "1slotBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)");
    Object::Connect(&state, "2sigPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)", this,
                    "1slotPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)");
    Object::Connect(&state, "2sigPromptOK(const String&,const String&)", this,
                    "1slotPromptOK(const String&,const String&)");
    Object::Connect(&state, "2sigError(DSP::Drum::ErrorCode)", this, "1slotError(DSP::Drum::ErrorCode)");
}

void Probe::slotBrowseFile(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey, const String&,
                           const String&, const String&, const String&, const String& strStartFile)
{
    // A typical line is "browse LastMidiFolder Pattern 00.mid save"; a true bSaveOrOpen means
    // open.
    log.push_back(std::string("browse ") + strConfigKey.GetCString() + " " + strStartFile.GetCString() +
                  (bSaveOrOpen ? " open" : " save"));
    // An empty answer gives an empty path, which the state takes as a cancelled dialog.
    pathOutput = strBrowseAnswer.empty() ? FilePath() : FilePath(strBrowseAnswer.c_str());
}

void Probe::slotBrowseBounce(bool bSong, FilePath& pathOutput, bool& bSeparateChannels,
                             DSP::Drum::BounceType& bounceType, const String& strStartFile)
{
    log.push_back(std::string("bounce ") + (bSong ? "song " : "pattern ") + strStartFile.GetCString());
    pathOutput = strBrowseAnswer.empty() ? FilePath() : FilePath(strBrowseAnswer.c_str());
    bSeparateChannels = bSeparateAnswer;
    bounceType = bounceTypeAnswer;
}

void Probe::slotPromptYesNo(DSP::Drum::PromptReply& reply, const String& strMain, const String& strSub)
{
    using DSP::Drum::PromptReply;
    log.push_back(std::string("prompt ") + strMain.GetCString() + "|" + strSub.GetCString());
    // bAnswers comes first: when it is false the reply is NotAnswered, whatever bYesAnswer says.
    reply = !bAnswers ? PromptReply::NotAnswered : bYesAnswer ? PromptReply::Yes : PromptReply::No;
}

void Probe::slotPromptOK(const String& strMain, const String& strSub)
{
    log.push_back(std::string("ok ") + strMain.GetCString() + "|" + strSub.GetCString());
}

void Probe::slotError(DSP::Drum::ErrorCode error)
{
    log.push_back("error " + std::to_string(static_cast<int>(error)));
}

void Probe::slotChannel(DSP::Drum::ChannelID idChannel)
{
    // The line carries the name given to the latest Watch, followed by the channel's identifier.
    log.push_back(m_Watched.empty() ? "channel" : m_Watched.back() + " " + std::to_string(idChannel));
}

void Probe::slotEvent()
{
    log.push_back(m_Watched.empty() ? "event" : m_Watched.back());
}

void Probe::Watch(const char* pszSignal, bool bWithChannel)
{
    m_Watched.push_back(pszSignal);
    // A name with its parameters is taken as it stands (a signal with more than the channel).
    const std::string strName = pszSignal;
    // "sigX" becomes "2sigX()", or "2sigX(DSP::Drum::ChannelID)" with a channel; a name that
    // already has a parenthesis only gets the 2.
    const std::string strSignal = "2" + strName +
                                  (strName.find('(') != std::string::npos ? ""
                                   : bWithChannel                         ? "(DSP::Drum::ChannelID)"
                                                                          : "()");
    // The flag alone picks the slot, so a signal with other parameters is watched without it and
    // its arguments are not logged.
    Object::Connect(&m_State, strSignal.c_str(), this,
                    bWithChannel ? "1slotChannel(DSP::Drum::ChannelID)" : "1slotEvent()");
}
} // namespace DrumStateTest
