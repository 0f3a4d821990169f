/* run_mode.h: which of the three roles a run plays, and where the command line's tail starts.
   main_win32.cpp hands over the command-line tail; RunProgram does the rest. */
#ifndef PACKWRIGHT_RUN_MODE_H
#define PACKWRIGHT_RUN_MODE_H

#include "payload/scan.h"
#include "platform/host.h"

enum RunMode { RUN_BUILDER = 0, RUN_INSTALLER = 1, RUN_COMMAND = 2 };

enum { ARGUMENT_SIZE = 256 };

extern int g_runMode;

// For the program's own file as OpenPayload opened it: -1 when it could not be (it then
// serves only the builder), 1 when it holds exactly the STUB_LENGTH program bytes (a
// certificate table after them not counted), else 0.
int IsBareStub(const SetupPayload *own);

// The command line after the program's name: a name that starts with a double quote runs
// to the next one; any other ends before the first byte of value 32 or less. Bytes 1 to 32
// after the name are skipped, so a non-empty tail starts above 32.
const char *CommandLineTail(const char *commandLine);

// Runs the role the command-line tail and the own file choose; returns the exit code.
int RunProgram(const char *tail);

#endif
