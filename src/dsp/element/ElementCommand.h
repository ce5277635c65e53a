#pragma once

namespace DSP
{
// One unit of work that travels from the user interface to the processing side and back.
// The poster creates it with new and hands it to the element's PostCommand; from then on
// the element owns it and deletes it after telling the host (OnCommandDone).
//
// The round trip: Execute on the processing side; if it returned true, ExecuteUI on the
// user-interface side; if that returned true too, another pass. The trip ends when either
// returns false (or throws: the command is then reported done like one that declined).
class ElementCommand
{
public:
    ElementCommand() = default;
    ElementCommand(const ElementCommand&) = delete;
    ElementCommand& operator=(const ElementCommand&) = delete;

    // Processing thread, or the user-interface thread under the host's processing lock
    // while the host is not processing. False ends the command's work.
    virtual bool Execute() = 0;
    // User-interface thread, only after an Execute that returned true. True asks for
    // another pass.
    virtual bool ExecuteUI() { return false; }
    virtual ~ElementCommand() {}

    // True while the command still has work to do on one side or the other. Touched only
    // by the thread that holds the command at the time; the FIFOs hand it over.
    bool bActive = true;
};
} // namespace DSP
