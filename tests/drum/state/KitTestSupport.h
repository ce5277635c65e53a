/*
 * Connects five slots to the signals by which a drum state asks for a path, a yes or no, or a save
 * decision, or reports an error. A test sets the answer fields before it triggers the state; the
 * slot copies them into the signal's reference parameters and records what came with the question.
 * Answers are read when the question arrives, so a test can change them between two steps on the
 * same object.
 */
#pragma once

// What the kit and bundle tests share: a stand-in for the drum editor's main window that
// answers the drum state's questions with the values a test sets and counts what it was asked.

#include "drum/state/DrumState.h"
#include "object/Object.h"

#include <vector>

namespace KitTest
{
class Answers : public Object
{
    // Each slot's parameter types stand here, in its declaration and in the text given to Connect;
    // a change to one has to be made in all three.
    TAMBORO_OBJECT(
        KitTest::Answers, Object,
        SLOTS((slotSaveAs, (FilePath&, pathOutput), (const String&, strConfigKey), (const String&, strFileNames),
               (const String&, strFilters), (const String&, strExtensions), (const String&, strCaption),
               (bool&, bSaveSamplesToKit), (const String&, strStartFile)),
              (slotOpen, (FilePath&, pathOutput), (const String&, strConfigKey), (const String&, strFileNames),
               (const String&, strFilters), (const String&, strExtensions), (const String&, strCaption)),
              (slotYesNo, (DSP::Drum::PromptReply&, reply), (const String&, strMain), (const String&, strSub)),
              (slotSaveProject, (DSP::Drum::SaveReply&, reply)),
              (slotError, (DSP::Drum::ErrorCode, error), (const String&, strAdditional))))

public:
    explicit Answers(DSP::Drum::DrumState& state) : Object("Answers")
    {
        using DSP::Drum::DrumState;
        // Signal and slot are named in string literals, so the compiler does not notice a misspelt
        // type or name here.
        Object::Connect(&state,
                        "2sigBrowseProjectSaveAs(FilePath&,const String&,const String&,const String&,"
                        "const String&,const String&,bool&,const String&)",
                        this,
                        "1slotSaveAs(FilePath&,const String&,const String&,const String&,const String&,"
                        "const String&,bool&,const String&)");
        Object::Connect(&state,
                        "2sigBrowseProjectOpen(FilePath&,const String&,const String&,const String&,"
                        "const String&,const String&)",
                        this,
                        "1slotOpen(FilePath&,const String&,const String&,const String&,const String&,"
                        "const String&)");
        Object::Connect(&state, "2sigPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)", this,
                        "1slotYesNo(DSP::Drum::PromptReply&,const String&,const String&)");
        Object::Connect(&state, "2sigUIPromptSaveProject(DSP::Drum::SaveReply&)", this,
                        "1slotSaveProject(DSP::Drum::SaveReply&)");
        Object::Connect(&state, "2sigError(DSP::Drum::ErrorCode,const String&)", this,
                        "1slotError(DSP::Drum::ErrorCode,const String&)");
    }

    void slotSaveAs(FilePath& pathOutput, const String& strConfigKey, const String&, const String&, const String&,
                    const String& strCaption, bool& bSaveSamplesToKit, const String& strStartFile)
    {
        ++m_uSaveAsAsked;
        m_strLastKey = strConfigKey;
        m_strLastCaption = strCaption;
        m_strLastStart = strStartFile;
        // Written even when the test set no path: the caller's value is then replaced by a
        // default-constructed one.
        pathOutput = m_SaveAsPath;
        bSaveSamplesToKit = m_bCopySamples;
    }
    void slotOpen(FilePath& pathOutput, const String& strConfigKey, const String&, const String& strFilters,
                  const String&, const String&)
    {
        // Shared with slotSaveAs, so it holds the key of whichever browse question came last.
        // Opens are not counted, and the caption and start file of an earlier save stay as they
        // were.
        m_strLastKey = strConfigKey;
        m_strLastFilters = strFilters;
        pathOutput = m_OpenPath;
    }
    void slotYesNo(DSP::Drum::PromptReply& reply, const String& strMain, const String&)
    {
        ++m_uYesNoAsked;
        m_strLastQuestion = strMain;
        reply = m_bYes ? DSP::Drum::PromptReply::Yes : DSP::Drum::PromptReply::No;
    }
    void slotSaveProject(DSP::Drum::SaveReply& reply)
    {
        ++m_uSaveProjectAsked;
        // The question is counted either way; without an answer, reply keeps the value the caller
        // gave it.
        if (m_bAnswersSave)
            reply = m_SaveReply;
    }
    void slotError(DSP::Drum::ErrorCode error, const String& strAdditional)
    {
        // Errors add up in order while the text is overwritten: after two errors the vector holds
        // both, and the text belongs to back().
        m_Errors.push_back(error);
        m_strLastErrorText = strAdditional;
    }

    // Answers.
    FilePath m_SaveAsPath;
    bool m_bCopySamples = false;
    FilePath m_OpenPath;
    bool m_bYes = false;
    DSP::Drum::SaveReply m_SaveReply = DSP::Drum::SaveReply::DontSave;
    // False: the save question gets no answer, as where nothing can ask.
    bool m_bAnswersSave = true;

    // What was asked.
    unsigned m_uSaveAsAsked = 0;
    // Nothing here resets the counts, so a later step has to compare with the count before it: a
    // second question gives 2, not 1.
    unsigned m_uYesNoAsked = 0;
    unsigned m_uSaveProjectAsked = 0;
    String m_strLastKey;
    String m_strLastCaption;
    String m_strLastStart;
    String m_strLastFilters;
    String m_strLastQuestion;
    std::vector<DSP::Drum::ErrorCode> m_Errors;
    String m_strLastErrorText;
};
} // namespace KitTest
