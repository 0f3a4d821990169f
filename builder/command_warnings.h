/* command_warnings.h: what in a command file compiles without a failure and still gives a
   setup other than its author meant. The native tool's compile and check say it before they
   compile. */
#ifndef PACKWRIGHT_COMMAND_WARNINGS_H
#define PACKWRIGHT_COMMAND_WARNINGS_H

#include <stdio.h>

// The text of the warning for a command file that adds no file.
static const char INSTALLS_NOTHING[] = "the setup would install nothing";

// Reads the command file `file` (open for binary reading, at its start, as
// CompileCommandStream takes it) through and logs (LogMessage) one warning for each of:
// a stored text or ~NOTICE line with characters that become '?', by line; a file name an
// ~ADD section gives again (the installer writes each); no file at all, when the setup
// holds `filesHeld` files before the compile;
// a line whose first word is a keyword spelt in another case, read as text; and each text
// whose lines are wider than the installer's text area shows (LogLongLines). Sets
// *warnings to their number and returns the file again at its start (itself, or a copy of
// a pipe's bytes) for the compile; null, with `file` closed, when it cannot be read.
FILE *LogCommandWarnings(FILE *file, int filesHeld, int *warnings);

#endif
