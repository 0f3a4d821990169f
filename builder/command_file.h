/* command_file.h: compiles a plain-text command file into records appended to a setup. */
#ifndef PACKWRIGHT_COMMAND_FILE_H
#define PACKWRIGHT_COMMAND_FILE_H

#include <stdio.h>

enum { COMMAND_END = -2, COMMAND_TEXT = -1 };
enum { COMMAND_LINE_SIZE = 512, SECTION_TEXT_SIZE = 5000 };

// 1 to 4 for "~LICENSE", "~INFORMATION", "~AGREE", "~ADD"; -1 for anything else.
int LookupKeyword(const char *token);

// Reads one line (at most 511 characters) into line (512 bytes). COMMAND_END when nothing
// could be read, the keyword value for a keyword line, else COMMAND_TEXT.
int ReadCommandLine(char *line, FILE *commandFile);

// The closing line of a command run, after CompileCommandFile's result.
static const char COMPILE_SUCCEEDED[] = "Success : Command file processed";
static const char COMPILE_FAILED[] = "Error in processing command file.";

// -1 when the command file cannot be opened, otherwise 0 whatever became of single records.
int CompileCommandFile(const char *setupPath, const char *commandPath);

// As CompileCommandFile, and sets *failedRecords to the number of texts and files that
// could not be appended (a file that ends its ~ADD section counts once; the lines skipped
// after it are not counted).
int CompileCommandFileCounted(const char *setupPath, const char *commandPath, int *failedRecords);

#endif
