/* extract.cpp: walks the setup's payload once more and acts on each record in order:
   information texts are shown where they stand, picked files are written into the install
   folder. The walk is scan.cpp's, the same that listed the files; how a text is shown is
   the caller's. */
#include "installer/extract.h"

#include <stdlib.h>
#include <string.h>

#include "installer/copy_progress.h"
#include "installer/install_file.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "text/message_log.h"

enum { OUTCOME_LINE_SIZE = 300 };

void LogOutcome(const char *prefix, const char *name, const char *suffix)
{
    char line[OUTCOME_LINE_SIZE];
    line[0] = '\0';
    strncat(line, prefix, sizeof line - 1);
    strncat(line, name, sizeof line - strlen(line) - 1);
    strncat(line, suffix, sizeof line - strlen(line) - 1);
    LogMessage(line);
}

// Installs one picked file record and logs its outcome, with why when `options` ask it and
// the record is damaged. 0 when installed, else -1.
static int InstallFile(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                       const char *installFolder, const CopyWatch *watch, int options)
{
    int installed = InstallFileRecord(payload, offset, header, installFolder, header->name, watch);
    if (installed == 0) {
        LogOutcome("", header->name, " (installed)");
        return 0;
    }
    LogOutcome("Could not install file: ", header->name, "");
    if (options & EXTRACT_SAY_WHY && installed <= INSTALL_FILE_CUT_SHORT)
        LogMessage(installed == INSTALL_FILE_CUT_SHORT ? "Its record is cut short." : "Its record fails its checksum.");
    return -1;
}

// Shows an information text. 1 when the user closed it without OK (the run is interrupted).
static int ShowInformation(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                           ShowTextCall showText, void *context)
{
    char *text = LoadRecordText(payload, offset, header);
    if (!text)
        return 0;
    int interrupted = showText(context, text, header->type) == 1;
    free(text);
    return interrupted;
}

// The bytes of the picked files, which the window's bar runs up to. A listed length may claim
// up to 2^31 - 1 bytes that the setup does not hold (the last record's data cut short), so
// the sum needs 64 bits.
static long long PickedBytes(const FileList *files, int count)
{
    long long total = 0;
    for (int i = 0; i < count; ++i)
        if (files->entries[i].selected == 1)
            total += files->entries[i].length;
    return total;
}

static void NoteCopied(void *context, int bytes)
{
    NoteCopyProgress((CopyProgress *)context, bytes, HostTicks());
}

struct Extraction {
    const SetupPayload *payload;
    const char *installFolder;
    const FileList *files;
    int count;
    ShowTextCall showText;
    void *context;        // showText's
    int options;          // ExtractOptions
    CopyProgress *copy;   // the window's pacing
    CopyWatch watch;      // tells `copy` of each block written
    int ordinal;          // of the next REC_FILE record, which pairs it with its list entry
    int result;
};

// Shows an information text where it stands and installs a picked file; stops the walk when
// the user closed a text without OK.
static int ExtractRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    Extraction *extraction = (Extraction *)context;
    if (header->type == REC_INFORMATION) {
        int interrupted = ShowInformation(extraction->payload, offset, header, extraction->showText, extraction->context);
        ResumeCopyProgress(extraction->copy, HostTicks());
        if (interrupted) {
            LogMessage("Installation interrupted");
            return 1;
        }
    }
    if (header->type == REC_FILE) {
        int ordinal = extraction->ordinal++;
        if (ordinal < extraction->count && extraction->files->entries[ordinal].selected == 1) {
            extraction->copy->name = header->name;
            NoteCopied(extraction->copy, 0);
            extraction->result |= InstallFile(extraction->payload, offset, header, extraction->installFolder,
                                              &extraction->watch, extraction->options);
        }
    }
    return 0;
}

// The walk itself, with the window's pacing in `copy`; ExtractPayload's result.
static int ExtractRecords(const SetupPayload *payload, const char *installFolder, const FileList *files,
                          int count, ShowTextCall showText, void *context, int options, CopyProgress *copy)
{
    Extraction extraction = { payload, installFolder, files, count, showText, context, options, copy,
                              { NoteCopied, copy }, 0, 0 };
    long long walkEnd;
    if (VisitPayload(payload, ExtractRecord, &extraction, &walkEnd) == WALK_STOPPED)
        return -1;
    // A header the scan read but this walk could not leaves picked files behind it unwritten.
    for (int ordinal = extraction.ordinal; ordinal < count; ++ordinal)
        if (files->entries[ordinal].selected == 1) {
            LogOutcome("Could not install file: ", files->entries[ordinal].name, "");
            extraction.result = -1;
        }
    return extraction.result;
}

int ExtractPayload(const SetupPayload *setup, const char *installFolder, const FileList *files, int count,
                   ShowTextCall showText, void *context, int options)
{
    if (setup->end < 0) {
        LogMessage(SETUP_FILE_ERROR);
        return -1;
    }
    CopyProgress copy;
    StartCopyProgress(&copy, (options & EXTRACT_SHOW_PROGRESS) != 0, PickedBytes(files, count), HostTicks());
    int result = ExtractRecords(setup, installFolder, files, count, showText, context, options, &copy);
    EndCopyProgress(&copy);
    return result;
}
