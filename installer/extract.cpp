/* extract.cpp: walks the setup's payload once more and acts on each record in order:
   information texts are shown where they stand, picked files are written into the install
   folder. The walk rule is scan.cpp's; the dialogs are ui/'s. */
#include "installer/extract.h"

#include <stdlib.h>
#include <string.h>

#include "installer/install_file.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "text/message_log.h"
#include "ui/dialogs.h"

enum { OUTCOME_LINE_SIZE = 300 };

// Logs `prefix` + name + `suffix` as one entry.
static void LogOutcome(const char *prefix, const char *name, const char *suffix)
{
    char line[OUTCOME_LINE_SIZE];
    line[0] = '\0';
    strncat(line, prefix, sizeof line - 1);
    strncat(line, name, sizeof line - strlen(line) - 1);
    strncat(line, suffix, sizeof line - strlen(line) - 1);
    LogMessage(line);
}

// Installs one picked file record and logs its outcome.
static void InstallFile(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        const char *installFolder)
{
    if (InstallFileRecord(payload, offset, header, installFolder) == 0)
        LogOutcome("", header->name, " (installed)");
    else
        LogOutcome("Could not install file: ", header->name, "");
}

// Shows an information text. 1 when the user closed it without OK (the run is interrupted).
static int ShowInformation(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    char *text = LoadRecordText(payload, offset, header);
    if (!text)
        return 0;
    int interrupted = ShowMessageDialog(text, header->type) == 1;
    free(text);
    return interrupted;
}

int ExtractPayload(HostFile setup, const char *installFolder, const FileList *files, int count)
{
    SetupPayload payload;
    if (OpenPayload(setup, &payload) != 0) {
        LogMessage("Error in setup file.");
        return 0;
    }
    int ordinal = 0;
    SetupRecordHeader header;
    for (long long offset = STUB_LENGTH; offset >= 0 && ReadRecordHeader(&payload, offset, &header) == 0;
         offset = NextRecordOffset(offset, &header)) {
        int interrupted = 0;
        if (header.type == REC_INFORMATION) {
            interrupted = ShowInformation(&payload, offset, &header);
        } else if (header.type == REC_FILE) {
            if (ordinal < count && files->entries[ordinal].selected == 1)
                InstallFile(&payload, offset, &header, installFolder);
            ++ordinal;
        }
        if (interrupted) {
            LogMessage("Installation interrupted");
            break;
        }
    }
    return 0;
}
