/* write_commands.cpp: `new` writes the embedded program; `compile` hands the command file to
   builder/'s compiler, prints its log line by line and tells a build script, through the
   exit status, whether every record was appended. */
#include <stdio.h>
#include <string.h>

#include "builder/command_file.h"
#include "cli/cli.h"
#include "cli/embedded_program.h"
#include "payload/file_replace.h"
#include "text/message_log.h"

int RunNew(int argc, char **argv)
{
    if (argc != 1)
        return UsageError("new");
    const char *target = argv[0];
    // Through a temporary file beside the target: a failed write leaves what was there.
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = CreateTempBeside(target, tempPath);
    if (!temp) {
        PrintError("cannot write %s", target);
        return EXIT_FAILED;
    }
    int complete = HostWrite(temp, g_embeddedProgram, STUB_LENGTH) == 0;
    if (CommitTemp(temp, tempPath, target, complete) != 0) {
        PrintError("cannot write %s", target);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

// Each log entry is a line of standard output.
static void PrintLogEntry(const char *text)
{
    printf("%s\n", text);
}

// Where the compiler's first record will go: the end of the setup's records, or -1 when
// there is no such place an installer would reach. Warns about a setup that is no setup.
static long long RecordsStart(const char *setupPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0) {
        PrintError("warning: %s cannot be read; a missing setup is made of records only "
                   "(make it with 'packwright new' first)", setupPath);
        return -1;
    }
    int records, fileRecords;
    long long walkEnd;
    int end = WalkPayload(&setup.payload, &records, &fileRecords, &walkEnd);
    if (!setup.isProgram) {
        PrintError("warning: %s does not start with the program; it will not run as an installer",
                   setupPath);
        walkEnd = -1;
    } else if (end != WALK_AT_END) {
        char sentence[200];
        DescribeWalkEnd(&setup, end, walkEnd, records, sentence, sizeof sentence);
        PrintError("warning: %s is damaged: %s No installer reaches records appended after that.",
                   setupPath, sentence);
        walkEnd = -1;
    }
    CloseSetup(&setup);
    return walkEnd;
}

struct NewRecords {
    const SetupPayload *payload;
    long long start;
};

// Warns about a file record from the compile that is no well-formed Palm database.
static int WarnAboutFile(void *context, long long offset, const SetupRecordHeader *header)
{
    const NewRecords *added = (const NewRecords *)context;
    if (offset < added->start || header->type != REC_FILE)
        return 0;
    PalmDatabaseInfo info;
    int check = CheckFileRecord(added->payload, offset, header, &info);
    if (check != PALM_WELL_FORMED) {
        char shown[SHOWN_NAME_SIZE];
        ShowStoredName(header->name, shown);
        PrintError("warning: %s is not a well-formed Palm database: %s", shown, PalmCheckText(check));
    }
    return 0;
}

static void CheckAddedFiles(const char *setupPath, long long start)
{
    OpenedSetup setup;
    if (start < 0 || OpenSetup(setupPath, &setup) != 0)
        return;
    NewRecords added = { &setup.payload, start };
    long long walkEnd;
    VisitPayload(&setup.payload, WarnAboutFile, &added, &walkEnd);
    CloseSetup(&setup);
}

int RunCompile(int argc, char **argv)
{
    if (argc != 2)
        return UsageError("compile");
    const char *setupPath = argv[0];
    const char *commandPath = argv[1];
    long long start = RecordsStart(setupPath);
    SetMessageSink(PrintLogEntry);
    int failedRecords = 0;
    int compiled = CompileCommandFileCounted(setupPath, commandPath, &failedRecords);
    LogMessage(compiled != 0 ? COMPILE_FAILED : COMPILE_SUCCEEDED);
    SetMessageSink(NULL);
    fflush(stdout);
    if (compiled != 0)
        PrintError("cannot open the command file %s", commandPath);
    else if (failedRecords > 0)
        PrintError("%d record%s could not be appended", failedRecords, failedRecords == 1 ? "" : "s");
    CheckAddedFiles(setupPath, start);
    return compiled != 0 || failedRecords > 0 ? EXIT_FAILED : EXIT_DONE;
}
