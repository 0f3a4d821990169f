/* main.cpp: the native packwright tool's entry: picks the command, answers --help and
   --version, and leaves the work to the command's own Run function. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "cli/embedded_program.h"

#ifndef PACKWRIGHT_VERSION
#define PACKWRIGHT_VERSION "unknown"
#endif

struct CommandRow {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *usage;
};

static const CommandRow commandTable[] = {
    { "new", RunNew, "new SETUP" },
    { "compile", RunCompile, "compile SETUP COMMANDS" },
    { "-c", RunCompile, "-c SETUP COMMANDS" },
    { "list", RunList, "list SETUP [--json]" },
    { "verify", RunVerify, "verify SETUP" },
    { "extract", RunExtract, "extract SETUP DIR [NAME...]" },
};

static const char HELP_TEXT[] =
    "Usage: packwright COMMAND ARGUMENTS...\n"
    "Makes and inspects Packwright setups: self-extracting Windows installers of Palm OS\n"
    "files (.prc, .pdb, .pqa).\n"
    "\n"
    "Commands:\n"
    "  new SETUP                  write the bare program (packwright.exe) to SETUP\n"
    "  compile SETUP COMMANDS     append the licence, information texts and files that the\n"
    "  -c SETUP COMMANDS          command file COMMANDS lists, as packwright.exe -c does\n"
    "  list SETUP [--json]        list the records of SETUP and how its walk ends\n"
    "  verify SETUP               check that SETUP is whole and every file a Palm database\n"
    "  extract SETUP DIR [NAME...]  write the files of SETUP (or the ones named) into DIR\n"
    "\n"
    "Options:\n"
    "  -h, --help                 show this help and exit\n"
    "  -V, --version              show the version and the embedded program's SHA-256\n"
    "\n"
    "Exit status: 0 when the command did all it was asked, 1 when it did not (the output\n"
    "says why), 2 for a wrong command line. See packwright(1).\n";

void PrintError(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("packwright: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
}

int UsageError(const char *command)
{
    for (const CommandRow &row : commandTable)
        if (strcmp(row.name, command) == 0)
            fprintf(stderr, "Usage: packwright %s\n", row.usage);
    fputs("Try 'packwright --help' for more.\n", stderr);
    return EXIT_USAGE;
}

static int ShowVersion(void)
{
    printf("packwright %s\n", PACKWRIGHT_VERSION);
    printf("packwright.exe: %d bytes, SHA-256 %s\n", (int)STUB_LENGTH, g_embeddedProgramSha256);
    return EXIT_DONE;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("Usage: packwright COMMAND ARGUMENTS...\n", stderr);
        fputs("Try 'packwright --help' for more.\n", stderr);
        return EXIT_USAGE;
    }
    const char *command = argv[1];
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
        fputs(HELP_TEXT, stdout);
        return EXIT_DONE;
    }
    if (strcmp(command, "--version") == 0 || strcmp(command, "-V") == 0)
        return ShowVersion();
    for (const CommandRow &row : commandTable)
        if (strcmp(row.name, command) == 0) {
            int status = row.run(argc - 2, argv + 2);
            // Output that could not be written is a failure a script must see.
            if (fflush(stdout) != 0 && status == EXIT_DONE)
                status = EXIT_FAILED;
            return status;
        }
    PrintError("unknown command '%s'", command);
    fputs("Try 'packwright --help' for more.\n", stderr);
    return EXIT_USAGE;
}
