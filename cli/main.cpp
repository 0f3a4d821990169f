/* main.cpp: the native packwright tool's entry: picks the command, answers --help and
   --version, parses each command's options with getopt_long, and leaves the work to the
   command's own Run function. Every help text here fits 80 columns. */
#include <errno.h>
#include <getopt.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "cli/embedded_program.h"
#include "platform/host.h"

#ifndef PACKWRIGHT_VERSION
#define PACKWRIGHT_VERSION "unknown"
#endif

struct CommandRow {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *usage;     // after "packwright "
    const char *help;      // what the command does, then its options
};

static const char HELP_OPTION[] = "  -h, --help     show this help and exit\n";

static const CommandRow commandTable[] = {
    { "new", RunNew, "new [--force] SETUP",
      "Writes the bare program, the packwright.exe built into this tool, to SETUP.\n"
      "A file already there is kept unless it is empty or a bare program itself.\n"
      "\n"
      "Options:\n"
      "  -f, --force    replace SETUP whatever it holds, records included\n" },
    { "compile", RunCompile, "compile SETUP COMMANDS",
      "Appends to SETUP the licence, information texts and files that the command\n"
      "file COMMANDS lists, as packwright.exe -c does, and prints the report's lines.\n"
      "A SETUP that does not exist is first written as 'new' writes it. Exit 0 only\n"
      "when every text and file was appended.\n"
      "\n"
      "Options:\n" },
    { "-c", RunCompile, "-c SETUP COMMANDS",
      "The same as 'compile SETUP COMMANDS'.\n"
      "\n"
      "Options:\n" },
    { "check", RunCheck, "check COMMANDS",
      "Takes every step 'compile' takes for the command file COMMANDS, onto the bare\n"
      "program, and writes nothing: each file must be there, readable, a Palm\n"
      "database with a name the installer writes, spelt in Windows-1252, within the\n"
      "limits. Prints what would be appended; exit 1 on any problem.\n"
      "\n"
      "Options:\n" },
    { "list", RunList, "list [--json] SETUP",
      "Lists the records of SETUP, one line each, and how their walk ends.\n"
      "Exit 1 when SETUP is not a whole setup.\n"
      "\n"
      "Options:\n"
      "      --json     the same as one JSON object\n" },
    { "verify", RunVerify, "verify SETUP",
      "Checks that SETUP is a whole setup, that every file name is one the installer\n"
      "writes, every file a well-formed Palm database, every checksum right and every\n"
      "branding record one the installer uses.\n"
      "Prints one line per problem; exit 0 only when there is none.\n"
      "\n"
      "Options:\n" },
    { "extract", RunExtract, "extract [--force] [--banner FILE] SETUP [DIR [NAME...]]",
      "Writes the files of SETUP, or the ones named, into the folder DIR (made when\n"
      "missing) under the installer's rules, each whole or not at all. A file already\n"
      "in DIR is kept unless --force is given. With --banner, DIR may be left out.\n"
      "\n"
      "Options:\n"
      "  -f, --force    replace files already in DIR, and FILE\n"
      "      --banner FILE\n"
      "                 write the author's banner the installer shows as a 24-bit\n"
      "                 bitmap file FILE\n" },
    { "show", RunShow, "show SETUP",
      "Prints the licence and the information texts of SETUP in UTF-8, in the order\n"
      "the installer shows them, then the author's notice and web lines and whether\n"
      "the setup has a banner of the author's.\n"
      "\n"
      "Options:\n" },
};

static const char HELP_TEXT[] =
    "Usage: packwright COMMAND [OPTION...] ARGUMENT...\n"
    "Makes and inspects Packwright setups: self-extracting Windows installers of\n"
    "Palm OS files (.prc, .pdb, .pqa).\n"
    "\n"
    "Commands:\n"
    "  new [--force] SETUP         write the bare program (packwright.exe) to SETUP\n"
    "  compile SETUP COMMANDS      append the licence, texts and files the command\n"
    "  -c SETUP COMMANDS           file COMMANDS lists, as packwright.exe -c does\n"
    "  check COMMANDS              what compile would append; writes nothing\n"
    "  list [--json] SETUP         the records of SETUP and how their walk ends\n"
    "  verify SETUP                check that SETUP is whole and its files sound\n"
    "  extract [--force] [--banner FILE] SETUP [DIR [NAME...]]\n"
    "                              write the files of SETUP (or those named) to DIR,\n"
    "                              the banner to FILE\n"
    "  show SETUP                  print the licence, information texts and lines\n"
    "'packwright COMMAND --help' shows the options of one command.\n"
    "\n"
    "Options:\n"
    "  -h, --help                  show this help and exit\n"
    "  -V, --version               show the version and the program's SHA-256\n"
    "\n"
    "Exit status: 0 when the command did all it was asked, 1 when it did not (the\n"
    "output says why), 2 for a wrong command line. See packwright(1).\n"
    "Report bugs with the command, its output and the files it read to the\n"
    "maintainer of your package, or to the Packwright developers.\n";

static const char VERSION_TEXT[] =
    "Copyright (C) 2026 Packwright developers.\n"
    "License MIT: you may use, copy, change and hand it on; see the LICENSE file.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

void PrintError(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("packwright: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
}

void LastErrorText(char *text)
{
    HostErrorText(HostLastError(), text, ERROR_TEXT_SIZE);
}

static const CommandRow *FindCommand(const char *name)
{
    for (const CommandRow &row : commandTable)
        if (strcmp(row.name, name) == 0)
            return &row;
    return NULL;
}

int UsageError(const char *command)
{
    const CommandRow *row = FindCommand(command);
    if (row)
        fprintf(stderr, "Usage: packwright %s\n", row->usage);
    fprintf(stderr, "Try 'packwright %s --help' for more.\n", row ? row->name : "");
    return EXIT_USAGE;
}

static void ShowCommandHelp(const CommandRow *row)
{
    printf("Usage: packwright %s\n%s%s", row->usage, row->help, HELP_OPTION);
}

int ParseArguments(int argc, char **argv, int accepted, Arguments *arguments)
{
    static const struct option longOptions[] = {
        { "force", no_argument, NULL, 'f' },
        { "json", no_argument, NULL, 'j' },
        { "banner", required_argument, NULL, 'b' },
        { "help", no_argument, NULL, 'h' },
        { NULL, 0, NULL, 0 },
    };
    memset(arguments, 0, sizeof *arguments);
    const char *command = argv[0];
    opterr = 0;  // the message below names the option and the command
    int option;
    int longIndex = -1;
    while ((option = getopt_long(argc, argv, "fh", longOptions, &longIndex)) != -1) {
        if (option == 'h') {
            ShowCommandHelp(FindCommand(command));
            return EXIT_DONE;
        }
        if (option == 'f' && (accepted & OPTION_FORCE)) {
            arguments->force = 1;
        } else if (option == 'j' && (accepted & OPTION_JSON)) {
            arguments->json = 1;
        } else if (option == 'b' && (accepted & OPTION_BANNER)) {
            arguments->banner = optarg;
        } else if (option == '?' && optopt == 'b' && (accepted & OPTION_BANNER)) {
            PrintError("%s: option '--banner' needs a file name", command);
            return UsageError(command);
        } else {
            // As it was written: a long option by its name, a short one by its letter; a long
            // one getopt_long does not know is left whole in argv.
            char word[64];
            if (option == '?' && (optopt == 0 || strncmp(argv[optind - 1], "--", 2) == 0))
                snprintf(word, sizeof word, "%s", argv[optind - 1]);
            else if (longIndex >= 0)
                snprintf(word, sizeof word, "--%s", longOptions[longIndex].name);
            else
                snprintf(word, sizeof word, "-%c", option == '?' ? optopt : option);
            PrintError("%s: unknown option '%s'", command, word);
            return UsageError(command);
        }
        longIndex = -1;
    }
    arguments->count = argc - optind;
    arguments->operands = argv + optind;
    return -1;
}

static int ShowVersion(void)
{
    printf("packwright %s\n", PACKWRIGHT_VERSION);
    printf("packwright.exe: %d bytes, SHA-256 %s\n", (int)STUB_LENGTH, g_embeddedProgramSha256);
    fputs(VERSION_TEXT, stdout);
    return EXIT_DONE;
}

// The options before the command: --help and --version. -1 when a command follows at
// argv[optind]; otherwise the exit status.
static int ParseGlobalOptions(int argc, char **argv)
{
    static const struct option longOptions[] = {
        { "help", no_argument, NULL, 'h' },
        { "version", no_argument, NULL, 'V' },
        { NULL, 0, NULL, 0 },
    };
    opterr = 0;
    // '+': stop at the command, whose own options come after it.
    int option = getopt_long(argc, argv, "+hV", longOptions, NULL);
    if (option == 'h') {
        fputs(HELP_TEXT, stdout);
        return EXIT_DONE;
    }
    if (option == 'V')
        return ShowVersion();
    if (option != -1) {
        PrintError("unknown option '%s'", argv[optind - 1]);
        fputs("Try 'packwright --help' for more.\n", stderr);
        return EXIT_USAGE;
    }
    if (optind >= argc) {
        fputs("Usage: packwright COMMAND [OPTION...] ARGUMENT...\n", stderr);
        fputs("Try 'packwright --help' for more.\n", stderr);
        return EXIT_USAGE;
    }
    return -1;
}

// Makes getopt_long start afresh on the command's own arguments, with its default order
// (options and operands mixed) rather than the '+' the global options asked for: glibc and
// musl start afresh at optind 0, the BSDs and macOS at optreset.
static void RestartOptionParsing(void)
{
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
    optreset = 1;
    optind = 1;
#else
    optind = 0;
#endif
}

int main(int argc, char **argv)
{
    // A page that runs one command after another in one process starts each afresh.
    RestartOptionParsing();
    // "-c" is a command that looks like an option, as packwright.exe spells it.
    int first = 1;
    if (argc < 2 || strcmp(argv[1], "-c") != 0) {
        int status = ParseGlobalOptions(argc, argv);
        if (status >= 0)
            return status;
        first = optind;
    }
    const CommandRow *row = FindCommand(argv[first]);
    if (!row) {
        PrintError("unknown command '%s'", argv[first]);
        fputs("Try 'packwright --help' for more.\n", stderr);
        return EXIT_USAGE;
    }
    RestartOptionParsing();
    int status = row->run(argc - first, argv + first);
    // Output that could not be written is a failure a script must see.
    if (fflush(stdout) != 0 && status == EXIT_DONE)
        status = EXIT_FAILED;
    return status;
}
