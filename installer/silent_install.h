/* silent_install.h: a setup run from a script. "/S" and the switches after it answer what
   the dialogs would ask; nothing is shown, and the exit code tells how it went. The steps
   are run_installer.cpp's; this file only answers them and keeps the log file. */
#ifndef PACKWRIGHT_SILENT_INSTALL_H
#define PACKWRIGHT_SILENT_INSTALL_H

// The exit codes of a run with "/S".
enum SilentExitCode {
    SILENT_INSTALLED = 0,     // every picked file installed
    SILENT_INCOMPLETE = 1,    // some picked file was not
    SILENT_WRONG_SWITCH = 2,  // a wrong command line; nothing installed
    SILENT_NO_USER = 3,       // Palm Desktop not found, or no user chosen
    SILENT_DAMAGED = 4        // the licence cannot be read, or a picked name is not in the setup
};

enum SilentSwitch { SWITCH_USER, SWITCH_FILES, SWITCH_FOLDER, SWITCH_LOG, SWITCH_COUNT };

struct SilentSwitches {
    char *values[SWITCH_COUNT];  // each switch's value, null when not given
    const char *fault;           // why the command line is wrong, null when it is not
    const char *faultWord;       // the word the fault is about
};

// 1 when the first word of the command-line tail (which starts with a byte above 32) is
// "/S", in any case.
int IsSilentCommand(const char *tail);

// Reads the switches that follow "/S" in the tail into `words` (room for twice the tail's
// length and 2 bytes): the values point into it, NUL-terminated, each with one byte to
// spare after its NUL. A word runs to the next blank outside double quotes, which are
// dropped: "/D=C:\My Files" and /D="C:\My Files" are one word. Switch names are matched in
// any case. 0; -1 with `fault` and `faultWord` set for the first wrong word: an unknown
// switch, one given twice or without a value, or /USER= with /D=.
int ReadSilentSwitches(const char *tail, char *words, SilentSwitches *switches);

// Installs from the setup that is the running program as the tail's switches say, showing
// no window. Returns a SilentExitCode.
int RunSilentInstaller(const char *tail);

#endif
