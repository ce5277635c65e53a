#pragma once

#include "host/engine/Command.h"

#include "Util/FilePath.h"

namespace Travik
{
class Clip;

// What the disk reader answers an AddClipCommand: the error code (0 when the clip was
// added), the file decoded for it (empty when none) and the clip. The sender makes it,
// the disk reader fills it and sends it back through its pipe, and the sender's
// ProcessLowQueue completes (OnComplete, the sender's own) and deletes it.
class AddClipReply : public Atomic::Command
{
public:
    // The error code of a refused reply that never reached the clip loading: another add
    // of the same clip id was still waiting for the engine.
    static constexpr int kErrorSuperseded = 5;

    int iErrorCode = 0;
    FilePath decodedPath;
    Clip* pClip = nullptr;
};
} // namespace Travik
