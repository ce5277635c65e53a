#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "UI/Native/KeyCodes.h"
#include "Util/String.h"

// The scripted-answer seam of the modal pieces of the UI (menus, alerts, the in-place
// editor, the file dialogs): while a ModalScript lives, a modal piece shows no window; it
// reports what it asks (a ModalQuestion) and takes the script's next answer, a gesture of
// the user (a key, a choice, typed text, a click outside), which it applies to the same
// model its window uses. So a test answers a question the way a person would, and the
// rules that turn gestures into results (Return answers the default button, Escape
// cancels, a rejected character is not typed) run in tests as they run on screen.
//
// UI thread only. Scripts nest: the innermost one answers; destroying it brings the
// enclosing one back.
namespace UI::Native
{
enum class ModalKind
{
    Alert,      // choices: the buttons, default first, then the cancel button, then the third
    Menu,       // choices: the entries that can be chosen, as paths ("Edit/Copy", "Sub/Item")
    ValueEdit,  // text: the text the field starts with
    KeyCapture, // waits for one key
    OpenFile,   // the file dialogs' kinds, answered with a path (Choose) or Escape
    SaveFile,
    ChooseFolder,
};

// What a modal piece asks: its kind, its text (the alert's message, the field's first text,
// a dialog's prompt) and what can be chosen.
struct ModalQuestion
{
    ModalKind eKind = ModalKind::Alert;
    String strText;
    std::vector<String> choices;
};

// One gesture of the user.
struct ModalAnswer
{
    enum class Gesture
    {
        Key,          // a key press: uKey (program key code) with uModifiers held
        Choose,       // clicks the button, entry or path named strText
        Type,         // types strText character by character, then presses uKey
        ClickOutside, // types strText (when not empty), then clicks outside the piece
    };
    Gesture eGesture = Gesture::Key;
    uint32_t uKey = kKeyEscape;
    // The modifier word's bits (0x08 Control, 0x10 Shift, 0x20 Command) and 0x40 for Option.
    uint32_t uModifiers = 0;
    String strText;

    static ModalAnswer Press(uint32_t uKey, uint32_t uModifiers = 0) { return {Gesture::Key, uKey, uModifiers, {}}; }
    static ModalAnswer Choose(const String& strLabel) { return {Gesture::Choose, 0, 0, strLabel}; }
    static ModalAnswer Type(const String& strText, uint32_t uThenKey = kKeyReturn)
    {
        return {Gesture::Type, uThenKey, 0, strText};
    }
    static ModalAnswer ClickOutside(const String& strTyped = String())
    {
        return {Gesture::ClickOutside, 0, 0, strTyped};
    }
};

constexpr uint32_t kModalOptionBit = 0x40;

// Answers every modal question asked while it lives, from its list in order. A question
// that comes when the list is used up is answered with Escape and counted as unanswered.
class ModalScript
{
public:
    ModalScript(std::initializer_list<ModalAnswer> answers = {});
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    void Add(const ModalAnswer& answer) { m_answers.push_back(answer); }

    // Every question asked so far, in order.
    const std::vector<ModalQuestion>& GetQuestions() const noexcept { return m_questions; }
    size_t GetUnusedAnswerCount() const noexcept { return m_answers.size() - m_uNext; }
    size_t GetUnansweredCount() const noexcept { return m_uUnanswered; }

    // For the modal pieces: the script in force, or null (a window is shown).
    static ModalScript* GetActive() noexcept;
    // Records the question and hands out the next answer (Escape when none is left).
    ModalAnswer Answer(const ModalQuestion& question);

private:
    std::vector<ModalAnswer> m_answers;
    size_t m_uNext = 0;
    std::vector<ModalQuestion> m_questions;
    size_t m_uUnanswered = 0;
    ModalScript* m_pEnclosing;
};
} // namespace UI::Native
