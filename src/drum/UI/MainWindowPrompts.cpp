// The drum state's questions and messages, answered with alerts over the editor.
#include "drum/UI/MainWindow.h"

#include "UI/Native/Alert.h"
#include "drum/state/DrumState.h"

namespace UI
{
namespace
{
constexpr char kLineBreak[] = "\r\n";
} // namespace

void MainWindow::slotPromptOK(const String& strCaptionMain, const String& strCaptionSub)
{
    // The detail is the message; the headline is only the caption.
    Native::ShowMessage(GetAlertParent(), strCaptionMain, strCaptionSub);
}

void MainWindow::slotPromptYesNo(DSP::Drum::PromptReply& reply, const String& strCaptionMain,
                                 const String& strCaptionSub)
{
    using DSP::Drum::PromptReply;
    switch (Native::AskYesNoReply(GetAlertParent(), kPromptCaption, strCaptionMain + kLineBreak + strCaptionSub))
    {
    case Native::Reply::Yes:
        reply = PromptReply::Yes;
        break;
    case Native::Reply::No:
        reply = PromptReply::No;
        break;
    case Native::Reply::NotAnswered:
        reply = PromptReply::NotAnswered;
        break;
    }
}

void MainWindow::slotPromptSaveProject(DSP::Drum::SaveReply& reply)
{
    DSP::Drum::FlaggedValue<FolderPath> folder;
    DSP::Drum::FlaggedValue<String> name;
    if (const DSP::Drum::DrumState* pState = GetDrumState())
        pState->GetProjectLocation(folder, name);
    const String strName = name.bSet ? name.value : String();
    const String strQuestion =
        strName.IsEmpty() ? GetText("Do you want to save the changes you made in the document?")
                          : GetText("Do you want to save the changes you made in the document \"%1\"?").Arg(strName);
    const String strText = strQuestion + kLineBreak + GetText("Your changes will be lost if you don't save them.");
    // Cancel, Escape and the question's own close answer Cancel; so does a question that could
    // not be shown or that a close request or a quit ended: no caller goes on to lose the
    // changes.
    using DSP::Drum::SaveReply;
    bool bCancelled = true;
    if (Native::AskYesNoCancel(&bCancelled, GetAlertParent(), kPromptCaption, strText))
        reply = SaveReply::Save;
    else
        reply = bCancelled ? SaveReply::Cancel : SaveReply::DontSave;
}
} // namespace UI
