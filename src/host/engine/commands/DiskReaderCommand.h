#pragma once

#include "host/engine/Command.h"
#include "host/engine/DiskReader.h"

namespace Travik
{
// The base of the commands the UI sends the disk reader through "Travik::DiskReader-UI".
// Execute runs under the disk reader's lock, on its thread or, while it is stopped, on the
// sender; the sender deletes the command after it came back, without completing it.
class DiskReaderCommand : public Atomic::Command
{
protected:
    DiskReader& GetDiskReader() const { return *static_cast<DiskReader*>(GetTarget()); }
};
} // namespace Travik
