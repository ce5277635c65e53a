#pragma once

#include <cstdint>

namespace DSP::Drum
{
// What a Yes/No question of the drum state (sigPromptYesNo) was answered. NotAnswered: the
// question ended without an answer -- its own window was closed (its close box: a user who
// decides later), a close request or a quit ended it, nothing could show it, or nobody
// received it. Each asker takes that as the answer that loses nothing: "delete?" and
// "replace?" as No, the offer of a recovery copy by keeping the copy for the next start.
enum class PromptReply : uint8_t
{
    NotAnswered,
    No,
    Yes,
};

// What the question "save the changes first?" (sigUIPromptSaveProject) was answered. Cancel
// also stands for no answer (the question's own close, its loop ended by a close request or
// a quit, nothing could show it, nobody received it): the command that asked stops, so that
// changes are never thrown away without someone having said so.
enum class SaveReply : uint8_t
{
    Cancel,
    DontSave,
    Save,
};
} // namespace DSP::Drum
