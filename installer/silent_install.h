/* silent_install.h: a setup run from a script. "/S" and the switches beside it answer what
   the dialogs would ask; nothing is shown, and the exit code tells how it went. The steps
   are run_installer.cpp's; this file only answers them and keeps the log file. */
#ifndef PACKWRIGHT_SILENT_INSTALL_H
#define PACKWRIGHT_SILENT_INSTALL_H

#include "payload/scan.h"

// The exit codes of a silent run.
enum SilentExitCode {
    SILENT_INSTALLED = 0,     // every picked file installed
    SILENT_INCOMPLETE = 1,    // some picked file was not
    SILENT_WRONG_SWITCH = 2,  // a wrong command line; nothing installed
    SILENT_NO_USER = 3,       // Palm Desktop not found, or no user chosen
    SILENT_DAMAGED = 4,       // the licence cannot be read
    SILENT_NO_LOG = 5         // every picked file installed, but the log could not be written
};

enum SilentSwitch { SWITCH_USER, SWITCH_FILES, SWITCH_FOLDER, SWITCH_LOG, SWITCH_COUNT };

struct SilentSwitches {
    char *values[SWITCH_COUNT];  // each switch's value, null when not given
    int silent;                  // 1 when a word asks for a silent run
    const char *fault;           // why the command line is wrong, null when it is not
    const char *faultWord;       // the word the fault is about
};

// Reads the words of the command-line tail into `words` (room for twice the tail's length and 2 bytes):
// the values point into it, NUL-terminated, each with one byte to spare after its NUL. The
// words are NextQuotedWord's (text/tokens.h): "/D=C:\My Files" and /D="C:\My Files" are
// one word. A word that asks for a silent run ("/S", "/SILENT",
// "/VERYSILENT", "/QUIET" or "/Q", in any case) sets `silent`; every other must be a switch, exactly its name ('/', letters in any case, '=') and a value.
// 0; -1 with `fault` and `faultWord` set for the first wrong word: an unknown switch, one
// given twice or without a value (/FILES= naming no file included), or /USER= with /D=;
// or, after all words, for a /D= folder too long to take the temporary files.
int ReadSilentSwitches(const char *tail, char *words, SilentSwitches *switches);

// When a word of the tail asks for a silent run, installs from `setup`, the running program
// opened as for InstallSetup, as the tail's switches say, showing no window, and returns a
// SilentExitCode (SILENT_INCOMPLETE when no memory is left to read the words). -1, having done nothing, when
// no word asks for it.
int RunSilentInstaller(const char *tail, const SetupPayload *setup);

#endif
