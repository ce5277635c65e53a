#pragma once

#include "host/engine/commands/EngineCommand.h"

#include "Util/FilePath.h"

namespace Travik
{
class OutputLog;

// Switches the engine's output log on (into a new WAV file at the path) or off. The file
// work stays off the audio thread: the log is opened when the command is sent, swapped in by
// Execute, and the one it replaces is finished and deleted on completion. When the log is
// already in the asked state nothing changes, the path included.
class LogCommand : public EngineCommand
{
public:
    LogCommand(const FilePath& path, bool bEnable);
    ~LogCommand() override;

    void OnSend() override;
    bool Execute() override;
    bool OnComplete() override;

private:
    void FinishWriter();

    FilePath m_path;
    bool m_bEnable;
    // Before Execute the new writer (null when it could not be opened: the log is then on
    // without a writer); after it, the writer to finish.
    OutputLog* m_pWriter = nullptr;
};
} // namespace Travik
