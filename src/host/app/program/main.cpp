/*
 * Passes the command line on and returns the program's exit status.
 */
#include "host/app/HostProgram.h"

int main(int argc, char** argv)
{
    return Standalone::RunHostProgram(argc, argv);
}
