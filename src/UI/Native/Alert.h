#pragma once

#include <cstdint>
#include <vector>

#include "Util/String.h"

namespace UI
{
class Font;
class Window;
} // namespace UI

// Alerts: modal message boxes that show a text and wait for the user's answer. Each is a
// dialog window of our own (the text wrapped to its width, up to three buttons: the
// default one rightmost, the cancel button left of it, a third at the left edge), run in a
// nested loop of the event loop. Return and keypad Enter answer the default button, Escape
// the cancel button (an alert without one is dismissed by Escape as by its OK button), and
// closing the alert's own window is Escape, except for AskYesNoReply, whose own close is no
// answer. While an alert runs, the frames of the parent's context take no input. Under a
// ModalScript the script answers (ModalKind::Alert, the button labels as choices, default
// first).
//
// The caption is the window's title (the message itself never includes it). When no
// window can be shown (no display), every alert answers false without asking and leaves
// *pbCancelled as it was. So does an alert whose nested loop is ended before it is answered
// (a close request for the window it stands over, a quit): AskYesNoReply tells that apart
// from "No".
//
// UI thread only; every call blocks until the user has answered.
namespace UI::Native
{
// An OK button; true when the user dismissed the alert. Held until later, and true at once,
// while a HeldMessages holds the UI thread's messages.
bool ShowMessage(Window* pParent, const String& strCaption, const String& strText, bool bOption = false);
// OK and Cancel; true for OK.
bool AskOkCancel(Window* pParent, const String& strCaption, const String& strText, bool bOption = false);
// "Yes" and "No" (the cancel button); true for "Yes".
bool AskYesNo(Window* pParent, const String& strCaption, const String& strText, bool bOption = false,
              bool bFlag2 = false);
// How a Yes/No question ended: a button (Escape answers "No"), or no answer at all: its own
// window was closed (its close box, the window manager's close: a user who decides later), its
// nested loop was ended before anyone answered, or it could not be shown.
enum class Reply
{
    Yes,
    No,
    NotAnswered,
};
// AskYesNo for a caller to whom no answer means something else than "No".
Reply AskYesNoReply(Window* pParent, const String& strCaption, const String& strText);
// "Yes", "No" and "Cancel": true for "Yes" (*pbCancelled false); false for "No"
// (*pbCancelled false) and for Cancel or Escape (*pbCancelled true); false without an answer
// (*pbCancelled as it was: a caller that sets it first takes that as Cancel). A null
// pbCancelled makes it a plain "Yes"/"No" question.
bool AskYesNoCancel(bool* pbCancelled, Window* pParent, const String& strCaption, const String& strText,
                    bool bOption = false, bool bFlag2 = false);
// "Retry" and "Cancel"; true for "Retry".
bool AskRetryCancel(Window* pParent, const String& strCaption, const String& strText, bool bOption = false);

// The shared body. bYesNo or bRetry always bring a cancel button.
bool RunAlert(Window* pParent, const String& strCaption, const String& strText, bool bCancelButton, bool bYesNo,
              bool bUnused, bool* pbCancelled, bool bRetry);

// The buttons of an alert and what the keys and the window's close answer: buttons are
// numbered 1 (default), 2 (cancel), 3 (third), as the result of an alert.
struct AlertButtons
{
    String strDefault;
    String strCancel; // empty: none
    String strThird;  // empty: none

    static AlertButtons For(bool bCancelButton, bool bYesNo, bool bRetry, bool bWithThird);
    // The labels in button order, empty ones left out.
    std::vector<String> Labels() const;
    // 1 for Return and keypad Enter, 2 for Escape (1 without a cancel button), 0 for others.
    uint32_t ButtonForKey(uint32_t uKey) const;
    // The number of the button with that label, 0 when none has it.
    uint32_t ButtonForLabel(const String& strLabel) const;
};

// What the alert answers for button uButton.
bool AlertResult(uint32_t uButton, bool* pbCancelled);

// The text broken into lines no wider than iWidth at blanks (a word wider than the line is
// broken between characters); line breaks in the text are kept.
std::vector<String> WrapText(Font* pFont, const String& strText, int32_t iWidth);
} // namespace UI::Native
