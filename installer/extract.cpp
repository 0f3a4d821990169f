/* extract.cpp: walks the setup's payload once more and acts on each record in order:
   information texts are shown where they stand, picked files are written into the install
   folder. The walk rule is scan.cpp's; the dialogs are ui/'s. */
#include "installer/extract.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "startup/message_log.h"
#include "ui/dialogs.h"

enum { TARGET_PATH_SIZE = 256, OUTCOME_LINE_SIZE = 300 };

int IsPlainFileName(const char *name)
{
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return 0;
    return strpbrk(name, "\\/:") == NULL;
}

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

// Copies `length` bytes from the setup's current position into `target`. 0, or -1 when the
// data ends early or a read or write fails.
static int CopyRecordData(FILE *setup, FILE *target, long long length)
{
    char *block = (char *)malloc(COPY_BLOCK_SIZE);
    if (!block)
        return -1;
    int result = CopyBytes(setup, target, length, block) == 0 ? 0 : -1;
    free(block);
    return result;
}

// Writes one file record's data as installFolder + name. A target that could not be
// written whole is removed, so that no damaged database reaches the handheld.
static void InstallFile(FILE *setup, const char *installFolder, const SetupRecordHeader *header)
{
    char target[TARGET_PATH_SIZE];
    size_t folderLength = strlen(installFolder);
    size_t nameLength = strlen(header->name);
    if (!IsPlainFileName(header->name) || header->length < 0 ||
        folderLength + nameLength >= sizeof target) {
        LogOutcome("Could not install file: ", header->name, "");
        return;
    }
    memcpy(target, installFolder, folderLength);
    memcpy(target + folderLength, header->name, nameLength + 1);
    FILE *output = fopen(target, "wb");
    if (!output) {
        LogOutcome("Could not install file: ", header->name, "");
        return;
    }
    int copied = CopyRecordData(setup, output, header->length) == 0;
    if (fclose(output) != 0 || !copied) {
        remove(target);
        LogOutcome("Could not install file: ", header->name, "");
        return;
    }
    LogOutcome("", header->name, " (installed)");
}

// Shows an information text. 1 when the user closed it without OK (the run is interrupted).
static int ShowInformation(FILE *setup, const SetupRecordHeader *header)
{
    char *text = LoadRecordText(setup, header->length);
    if (!text)
        return 0;
    int interrupted = ShowMessageDialog(text, header->type) == 1;
    free(text);
    return interrupted;
}

int ExtractPayload(const char *setupPath, const char *installFolder, const FileList *files,
                   int count)
{
    FILE *setup = fopen(setupPath, "rb");
    if (!setup) {
        LogMessage("Error in setup file.");
        return 0;
    }
    int ordinal = 0;
    SetupRecordHeader header;
    for (long long offset = STUB_LENGTH; offset >= 0 && ReadRecordHeader(setup, offset, &header) == 0;
         offset = NextRecordOffset(offset, &header)) {
        int interrupted = 0;
        if (header.type == REC_INFORMATION) {
            interrupted = ShowInformation(setup, &header);
        } else if (header.type == REC_FILE) {
            if (ordinal < count && files->entries[ordinal].selected == 1)
                InstallFile(setup, installFolder, &header);
            ++ordinal;
        }
        if (interrupted) {
            LogMessage("Installation interrupted");
            break;
        }
    }
    fclose(setup);
    return 0;
}
