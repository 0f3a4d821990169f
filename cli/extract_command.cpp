/* extract_command.cpp: `extract` writes file records into a folder with the installer's own
   single-file install (installer/install_file): the same name rules, a temporary file that
   replaces the target only when whole and checked. Names are turned back into UTF-8. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "cli/cli.h"
#include "installer/install_file.h"
#include "text/windows1252.h"

enum { FOLDER_SIZE = 256 };

struct Extraction {
    const SetupPayload *payload;
    char folder[FOLDER_SIZE];   // ends with '/'
    char **names;               // the NAMEs asked for, in UTF-8; all files when none
    int nameCount;
    int *nameFound;
    int extracted;
    int failed;
};

// 1 when the record is one the command line asks for.
static int IsWanted(Extraction *extraction, const char *utf8Name)
{
    if (extraction->nameCount == 0)
        return 1;
    int wanted = 0;
    for (int i = 0; i < extraction->nameCount; ++i)
        if (strcmp(extraction->names[i], utf8Name) == 0) {
            extraction->nameFound[i] = 1;
            wanted = 1;
        }
    return wanted;
}

// Reports a file that could not be extracted. 0, for the walk to go on.
static int ReportFailure(Extraction *extraction, const char *shownName, const char *reason)
{
    PrintError("could not extract %s: %s", shownName, reason);
    ++extraction->failed;
    return 0;
}

static int ExtractRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    Extraction *extraction = (Extraction *)context;
    if (header->type != REC_FILE)
        return 0;
    char shown[SHOWN_NAME_SIZE];
    ShowStoredName(header->name, shown);
    // The file system spells the name in UTF-8; the rest of the header stays as stored.
    SetupRecordHeader onDisk = *header;
    int spelt = Windows1252ToUtf8(header->name, onDisk.name, sizeof onDisk.name);
    if (!IsWanted(extraction, spelt == 0 ? onDisk.name : shown))
        return 0;
    if (!IsPlainFileName(header->name))
        return ReportFailure(extraction, shown, "the name is not one the installer would write");
    if (spelt == -2)
        return ReportFailure(extraction, shown, "the name holds a byte Windows-1252 leaves undefined");
    if (spelt != 0 || strlen(extraction->folder) + strlen(onDisk.name) >= FOLDER_SIZE)
        return ReportFailure(extraction, shown, "the path would be longer than 255 bytes");
    if (InstallFileRecord(extraction->payload, offset, &onDisk, extraction->folder) != 0)
        return ReportFailure(extraction, shown,
                             "the record is damaged or the file could not be written whole; nothing was left");
    printf("%s (extracted)\n", shown);
    ++extraction->extracted;
    return 0;
}

// Makes `folder` when it does not exist yet (one level) and fills extraction->folder.
static int PrepareFolder(const char *folder, Extraction *extraction)
{
    size_t length = strlen(folder);
    if (length == 0 || length + 2 > sizeof extraction->folder) {
        PrintError("the folder name %s is empty or too long", folder);
        return -1;
    }
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        PrintError("cannot make the folder %s: %s", folder, strerror(errno));
        return -1;
    }
    struct stat status;
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        PrintError("%s is not a folder", folder);
        return -1;
    }
    memcpy(extraction->folder, folder, length + 1);
    if (folder[length - 1] != '/')
        strcat(extraction->folder, "/");
    return 0;
}

int RunExtract(int argc, char **argv)
{
    if (argc < 2)
        return UsageError("extract");
    const char *setupPath = argv[0];
    Extraction extraction;
    memset(&extraction, 0, sizeof extraction);
    extraction.names = argv + 2;
    extraction.nameCount = argc - 2;
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0) {
        PrintError("cannot read %s", setupPath);
        return EXIT_FAILED;
    }
    int *found = (int *)calloc((size_t)argc, sizeof *found);
    if (!found || PrepareFolder(argv[1], &extraction) != 0) {
        free(found);
        CloseSetup(&setup);
        return EXIT_FAILED;
    }
    extraction.nameFound = found;
    extraction.payload = &setup.payload;
    long long walkEnd;
    int end = VisitPayload(&setup.payload, ExtractRecord, &extraction, &walkEnd);
    if (end != WALK_AT_END)
        PrintError("warning: %s is damaged; files after the damage cannot be reached", setupPath);
    CloseSetup(&setup);
    for (int i = 0; i < extraction.nameCount; ++i)
        if (!found[i]) {
            PrintError("no file record is named %s", extraction.names[i]);
            ++extraction.failed;
        }
    free(found);
    return extraction.failed > 0 ? EXIT_FAILED : EXIT_DONE;
}
