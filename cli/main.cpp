/* main.cpp: the native packwright tool's entry: picks the command, answers --help and
   --version, and does what the command's row asks before it runs (its options parsed with
   getopt_long, its operands counted, its setup opened), leaving the work to the command's
   own Run function. Every help text here fits 80 columns. */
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

// The options a command may take, each once: how it is spelt, and the bit a command row
// names it by. --help is every command's.
struct OptionRow {
    int flag;
    char letter;       // its short form, or 0
    const char *name;  // its long form, without "--"
    const char *value; // what the value it takes stands for, or null for none
};

static const OptionRow optionTable[] = {
    { OPTION_FORCE, 'f', "force", NULL },
    { OPTION_JSON, 0, "json", NULL },
    { OPTION_BANNER, 0, "banner", "FILE" },
    { OPTION_HELP, 'h', "help", NULL },
    { OPTION_STRICT, 0, "strict", NULL },
};
enum { OPTION_COUNT = sizeof optionTable / sizeof optionTable[0] };

// One option a command takes, with its help line as that command means it, and how many of
// the command's operands it stands in for when given (--banner FILE for extract's DIR).
struct OptionUse {
    int flag;
    const char *help;
    int operandsSpared;
};

// A command with all that main does before it runs: its options, how many operands it takes
// and whether it opens its first operand as a setup (a SetupUse).
struct CommandRow {
    const char *name;
    int (*run)(const Arguments *arguments);
    OptionUse options[2];  // besides --help; a flag of 0 is none
    int fewestOperands;
    int mostOperands;      // -1: any number
    int setupUse;
    const char *operands;  // the usage line's operands, after the options
    const char *summary;   // its line in 'packwright --help'
    const char *help;      // what the command does, before its options
};

static const char HELP_LINE[] = "show this help and exit";
static const char STRICT_LINE[] = "fail (exit 1) on any warning, appending nothing";

static const CommandRow commandTable[] = {
    { "build", RunBuild, { { OPTION_STRICT, "fail (exit 1) on any warning, writing nothing", 0 } }, 2, 2, SETUP_NOT_OPENED, "SETUP COMMANDS",
      "write SETUP afresh from the command file",
      "Writes SETUP afresh: the bare program and the licence, information texts and\n"
      "files that the command file COMMANDS lists, as 'new' and 'compile' would, into\n"
      "a temporary file beside SETUP that replaces it only once every record is in\n"
      "it. On any failure SETUP is left as it was; exit 1. Two builds from the same\n"
      "files give the same bytes. A file in SETUP's place that is not a setup is kept.\n"
      "Warns first of what would disappoint, as 'check' does.\n" },
    { "new", RunNew, { { OPTION_FORCE, "replace SETUP whatever it holds, records included", 0 } }, 1, 1,
      SETUP_NOT_OPENED, "SETUP", "write the bare program (packwright.exe) to SETUP",
      "Writes the bare program, the packwright.exe built into this tool, to SETUP.\n"
      "A file already there is kept unless it is empty or a bare program itself.\n" },
    { "compile", RunCompile, { { OPTION_STRICT, STRICT_LINE, 0 } }, 2, 2, SETUP_NOT_OPENED, "SETUP COMMANDS",
      "append what the command file COMMANDS lists",
      "Appends to SETUP the licence, information texts and files that the command\n"
      "file COMMANDS lists, as packwright.exe -c does, and prints the report's lines.\n"
      "A SETUP that does not exist is first written as 'new' writes it. Exit 0 only\n"
      "when every text and file was appended. A file whose name SETUP already holds\n"
      "is appended too, with a warning: the installer writes the later one. What in\n"
      "COMMANDS would disappoint (see 'check') is said first, as warnings on standard\n"
      "error.\n" },
    { "-c", RunCompile, { { OPTION_STRICT, STRICT_LINE, 0 } }, 2, 2, SETUP_NOT_OPENED, "SETUP COMMANDS",
      "the same, as packwright.exe -c does",
      "The same as 'compile SETUP COMMANDS'.\n" },
    { "check", RunCheck, { { OPTION_STRICT, "fail (exit 1) on any warning too", 0 } }, 1, 1, SETUP_NOT_OPENED, "COMMANDS", "what compile would append; writes nothing",
      "Takes every step 'compile' takes for the command file COMMANDS, onto the bare\n"
      "program, and writes nothing: each file must be there, readable, a Palm\n"
      "database with a name the installer writes, spelt in Windows-1252, within the\n"
      "limits. Prints what would be appended; exit 1 on any problem. Warns on\n"
      "standard error, with exit 0, of what would disappoint: characters that\n"
      "become '?', a file named twice, no file at all, a keyword in the wrong case,\n"
      "and lines wider than the installer's text area shows.\n" },
    { "list", RunList, { { OPTION_JSON, "the same as one JSON object", 0 } }, 1, 1, SETUP_WHOLE, "SETUP",
      "the records of SETUP and how their walk ends",
      "Lists the records of SETUP, one line each, and how their walk ends.\n"
      "Exit 1 when SETUP is not a whole setup.\n" },
    { "verify", RunVerify, {}, 1, 1, SETUP_READABLE, "SETUP", "check that SETUP is whole and its files sound",
      "Checks that SETUP is a whole setup, that every file name is one the installer\n"
      "writes, every file a well-formed Palm database, every checksum right and every\n"
      "branding record one the installer uses.\n"
      "Prints one line per problem; exit 0 only when there is none.\n" },
    { "extract", RunExtract,
      { { OPTION_FORCE, "replace files already in DIR, and FILE", 0 },
        { OPTION_BANNER, "write the author's banner the installer shows as a 24-bit\n"
                         "                 bitmap file FILE", 1 } },
      2, -1, SETUP_WHOLE, "SETUP [DIR [NAME...]]", "write SETUP's files to DIR, its banner to FILE",
      "Writes the files of SETUP, or the ones named, into the folder DIR (made when\n"
      "missing) under the installer's rules, each whole or not at all. A file already\n"
      "in DIR is kept unless --force is given. With --banner, DIR may be left out.\n" },
    { "show", RunShow, {}, 1, 1, SETUP_WHOLE, "SETUP", "print the texts, lines and title",
      "Prints the licence, the information texts and the title of SETUP in UTF-8, in\n"
      "the order of their records, then the author's notice and web lines and whether\n"
      "the setup has a banner of the author's.\n" },
};

static const char HELP_TEXT[] =
    "Usage: packwright COMMAND [OPTION...] ARGUMENT...\n"
    "Makes and inspects Packwright setups: self-extracting Windows installers of\n"
    "Palm OS files (.prc, .pdb, .pqa).\n"
    "\n"
    "Commands:\n";

// After the commands.
static const char HELP_TAIL[] =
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

static const OptionRow *FindOption(int flag)
{
    for (const OptionRow &option : optionTable)
        if (option.flag == flag)
            return &option;
    return NULL;
}

// "new [--force] SETUP": the command, its options and its operands, in `usage`.
enum { USAGE_SIZE = 80 };
static void FormatUsage(const CommandRow *row, char *usage)
{
    int length = snprintf(usage, USAGE_SIZE, "%s", row->name);
    for (const OptionUse &use : row->options)
        if (use.flag) {
            const OptionRow *option = FindOption(use.flag);
            length += snprintf(usage + length, (size_t)(USAGE_SIZE - length), option->value ? " [--%s %s]" : " [--%s]",
                               option->name, option->value);
        }
    snprintf(usage + length, (size_t)(USAGE_SIZE - length), " %s", row->operands);
}

// "  -f, --force    replace ...": every option's help line starts its words at one column.
static void PrintOptionHelp(int flag, const char *help)
{
    const OptionRow *option = FindOption(flag);
    char letter[8] = "    ";
    if (option->letter)
        snprintf(letter, sizeof letter, "-%c, ", option->letter);
    char spelt[32];
    snprintf(spelt, sizeof spelt, option->value ? "%s %s" : "%s", option->name, option->value);
    // One too long for the column has its help on the next line, at the column.
    if (strlen(spelt) > 9)
        printf("  %s--%s\n%17s%s\n", letter, spelt, "", help);
    else
        printf("  %s--%-9s%s\n", letter, spelt, help);
}

static void ShowCommandHelp(const CommandRow *row)
{
    char usage[USAGE_SIZE];
    FormatUsage(row, usage);
    printf("Usage: packwright %s\n%s\nOptions:\n", usage, row->help);
    for (const OptionUse &use : row->options)
        if (use.flag)
            PrintOptionHelp(use.flag, use.help);
    PrintOptionHelp(OPTION_HELP, HELP_LINE);
}

// 'packwright --help': each command's usage and summary, the summary on a line of its own
// when the usage leaves it no room.
static void ShowHelp(void)
{
    fputs(HELP_TEXT, stdout);
    for (const CommandRow &row : commandTable) {
        char usage[USAGE_SIZE];
        FormatUsage(&row, usage);
        // Every summary starts at one column, two spaces at least after its usage.
        const int column = 30;
        if (2 + (int)strlen(usage) + 2 > column)
            printf("  %s\n%*s%s\n", usage, column, "", row.summary);
        else
            printf("  %-*s%s\n", column - 2, usage, row.summary);
    }
    fputs(HELP_TAIL, stdout);
}

static int UsageError(const CommandRow *row)
{
    char usage[USAGE_SIZE];
    FormatUsage(row, usage);
    fprintf(stderr, "Usage: packwright %s\nTry 'packwright %s --help' for more.\n", usage, row->name);
    return EXIT_USAGE;
}

// Takes the options out of a command's arguments with getopt_long: the ones its row names
// and --help, anywhere before a "--". -1 when the command goes on with `arguments`; otherwise
// its exit status: EXIT_DONE after printing its help, EXIT_USAGE after naming an unknown option.
static int ParseOptions(const CommandRow *row, int argc, char **argv, Arguments *arguments)
{
    // getopt_long knows every option, whichever the command takes, so that one it does not
    // take is named in full however it was cut short.
    struct option longOptions[OPTION_COUNT + 1];
    char letters[2 * OPTION_COUNT + 1];
    int letterCount = 0;
    memset(longOptions, 0, sizeof longOptions);
    for (int i = 0; i < OPTION_COUNT; ++i) {
        longOptions[i].name = optionTable[i].name;
        longOptions[i].has_arg = optionTable[i].value ? required_argument : no_argument;
        longOptions[i].val = optionTable[i].flag;
        if (optionTable[i].letter)
            letters[letterCount++] = optionTable[i].letter;
    }
    letters[letterCount] = '\0';
    int accepted = OPTION_HELP;
    for (const OptionUse &use : row->options)
        accepted |= use.flag;
    opterr = 0;  // the message below names the option and the command
    int option;
    int longIndex = -1;
    while ((option = getopt_long(argc, argv, letters, longOptions, &longIndex)) != -1) {
        // A long option comes as its flag, a short one as its letter.
        int flag = option;
        for (const OptionRow &known : optionTable)
            if (known.letter == option)
                flag = known.flag;
        if (flag == OPTION_HELP) {
            ShowCommandHelp(row);
            return EXIT_DONE;
        }
        if (option != '?' && (accepted & flag)) {
            arguments->options |= flag;
            if (flag == OPTION_BANNER)
                arguments->banner = optarg;
        } else if (option == '?' && optopt == OPTION_BANNER && (accepted & OPTION_BANNER)) {
            PrintError("%s: option '--banner' needs a file name", row->name);
            return UsageError(row);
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
            PrintError("%s: unknown option '%s'", row->name, word);
            return UsageError(row);
        }
        longIndex = -1;
    }
    arguments->count = argc - optind;
    arguments->operands = argv + optind;
    return -1;
}

// What the row asks before its command runs: the options, the operand count, the setup
// opened. -1 when the command runs with `arguments`; otherwise the exit status.
static int PrepareCommand(const CommandRow *row, int argc, char **argv, Arguments *arguments)
{
    memset(arguments, 0, sizeof *arguments);
    arguments->command = row->name;
    int status = ParseOptions(row, argc, argv, arguments);
    if (status >= 0)
        return status;
    int fewest = row->fewestOperands;
    for (const OptionUse &use : row->options)
        if (use.flag && (arguments->options & use.flag))
            fewest -= use.operandsSpared;
    if (arguments->count < fewest ||
        (row->mostOperands >= 0 && arguments->count > row->mostOperands))
        return UsageError(row);
    if (row->setupUse == SETUP_READABLE && OpenReadableSetup(arguments->operands[0], &arguments->setup) != 0)
        return EXIT_FAILED;
    if (row->setupUse == SETUP_WHOLE && OpenWholeProgram(arguments->operands[0], &arguments->setup) != 0)
        return EXIT_FAILED;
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
        ShowHelp();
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
    Arguments arguments;
    int status = PrepareCommand(row, argc - first, argv + first, &arguments);
    if (status < 0) {
        status = row->run(&arguments);
        if (row->setupUse != SETUP_NOT_OPENED)
            CloseSetup(&arguments.setup);
    }
    // Output that could not be written is a failure a script must see.
    if (fflush(stdout) != 0 && status == EXIT_DONE)
        status = EXIT_FAILED;
    return status;
}
