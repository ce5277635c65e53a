/*
 * Runs mido in a separate python process, so that files can be checked by an independent reader.
 */
#include "drum/midi/MidoReader.h"

#include "support/TestSupport.h"

namespace TestSupport
{
std::string MidoPython()
{
    // The search starts processes, so it is done once and its result kept, even when empty.
    static const std::string strFound = [] {
        for (const char* pCandidate : {"/usr/bin/python3", "python3"})
        {
            // Exit code 0 needs both a working interpreter and a successful import.
            if (RunCommand(std::string(pCandidate) + " -c 'import mido' >/dev/null 2>&1") == 0)
                return std::string(pCandidate);
        }
        return std::string();
    }();
    return strFound;
}

std::string MidoDump(const std::string& strFile)
{
    // The script is passed inside double quotes on the shell command line, so it uses only single
    // quotes itself.
    const std::string strScript = "import sys, mido\n"
                                  "try:\n"
                                  "    f = mido.MidiFile(sys.argv[1])\n"
                                  "except Exception as e:\n"
                                  "    print('error:', e); sys.exit(0)\n"
                                  "print('type=%d ticks=%d tracks=%d' % (f.type, f.ticks_per_beat, len(f.tracks)))\n"
                                  "for i, t in enumerate(f.tracks):\n"
                                  "    print('track', i)\n"
                                  "    for m in t:\n"
                                  "        print(m)\n";
    return CommandOutput(MidoPython() + " -c \"" + strScript + "\" '" + strFile + "' 2>&1");
}
} // namespace TestSupport
