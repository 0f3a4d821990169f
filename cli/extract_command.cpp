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
#include "payload/branding.h"
#include "payload/plain_file_name.h"
#include "payload/record_check.h"
#include "text/windows1252.h"

enum { FOLDER_SIZE = 256 };

struct Extraction {
    const SetupPayload *payload;
    char folder[FOLDER_SIZE];   // ends with '/'
    char **names;               // the NAMEs asked for, in UTF-8; all files when none
    int nameCount;
    int *nameFound;
    int force;                  // files already in the folder may be replaced
    char *written;              // the names this run wrote, each FOLDER_SIZE bytes
    int writtenCount;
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

// Why a file record whose name the installer takes could not be installed from the setup.
static const char *DamageWords(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    switch (CheckRecordData(payload, offset, header)) {
    case RECORD_DATA_PAST_END: return "the record is damaged: its data runs past the end of the setup";
    case RECORD_DATA_MISMATCH: return "the record is damaged: its data does not match its CRC-32";
    case RECORD_DATA_UNREADABLE: return "the record's data could not be read";
    }
    return "the file could not be written whole";
}

// 1 when this run wrote `name` already: a later record of that name replaces it, as a later
// record replaces an earlier one in an install.
static int WroteEarlier(const Extraction *extraction, const char *name)
{
    for (int i = 0; i < extraction->writtenCount; ++i)
        if (strcmp(extraction->written + (size_t)i * FOLDER_SIZE, name) == 0)
            return 1;
    return 0;
}

// Notes a name this run wrote. 0, or -1 without memory.
static int NoteWritten(Extraction *extraction, const char *name)
{
    char *grown = (char *)realloc(extraction->written, (size_t)(extraction->writtenCount + 1) * FOLDER_SIZE);
    if (!grown)
        return -1;
    extraction->written = grown;
    snprintf(grown + (size_t)extraction->writtenCount++ * FOLDER_SIZE, FOLDER_SIZE, "%s", name);
    return 0;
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
    // The file system spells the name in UTF-8; the header stays as stored, for its checksum.
    char onDisk[SHOWN_NAME_SIZE];
    int spelt = Windows1252ToUtf8(header->name, onDisk, sizeof onDisk);
    if (!IsWanted(extraction, spelt == 0 ? onDisk : shown))
        return 0;
    if (!IsPlainFileName(header->name))
        return ReportFailure(extraction, shown, "the name is not one the installer would write");
    if (spelt == -2)
        return ReportFailure(extraction, shown, "the name holds a byte Windows-1252 leaves undefined");
    if (spelt != 0 || strlen(extraction->folder) + strlen(onDisk) >= FOLDER_SIZE)
        return ReportFailure(extraction, shown, "the path would be longer than 255 bytes");
    // Fits: the length was checked just above.
    char target[FOLDER_SIZE + SHOWN_NAME_SIZE];
    snprintf(target, sizeof target, "%s%s", extraction->folder, onDisk);
    struct stat status;
    if (!extraction->force && lstat(target, &status) == 0 && !WroteEarlier(extraction, onDisk)) {
        char reason[sizeof target + 40];
        snprintf(reason, sizeof reason, "%s exists; --force replaces it", target);
        return ReportFailure(extraction, shown, reason);
    }
    int installed = InstallFileRecord(extraction->payload, offset, header, extraction->folder, onDisk, NULL);
    if (installed == -2) {
        char reason[sizeof target + ERROR_TEXT_SIZE + 20];
        char systemText[ERROR_TEXT_SIZE];
        LastErrorText(systemText);
        snprintf(reason, sizeof reason, "cannot write %s: %s", target, systemText);
        return ReportFailure(extraction, shown, reason);
    }
    if (installed != 0)
        return ReportFailure(extraction, shown, DamageWords(extraction->payload, offset, header));
    // Without memory to note it, a later record of this name is kept out as a file there.
    if (!WroteEarlier(extraction, onDisk))
        NoteWritten(extraction, onDisk);
    printf("%s (extracted)\n", shown);
    ++extraction->extracted;
    return 0;
}

// Counts the records a walk reaches, for the sentence on where it ended.
struct Counter {
    Extraction *extraction;
    int records;
};

static int ExtractCounted(void *context, long long offset, const SetupRecordHeader *header)
{
    Counter *counter = (Counter *)context;
    ++counter->records;
    return ExtractRecord(counter->extraction, offset, header);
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

// Writes `head` and `pixels` into a new file `temporary` and moves it over `path`. 0, or -1
// after saying why; no temporary is left either way.
static int WriteBannerFile(const char *temporary, const char *path, const unsigned char *head,
                           const unsigned char *pixels)
{
    HostFile file = HostCreateNew(temporary);
    int written = file && HostWrite(file, head, BANNER_FILE_HEADER_SIZE) == 0 &&
                  HostWrite(file, pixels, BANNER_PIXELS_SIZE) == 0 && HostKeepFile(file) == 0;
    int error = HostLastError();
    if (file && HostClose(file) != 0 && written) {
        written = 0;
        error = HostLastError();
    }
    if (written && HostReplaceFile(temporary, path) == 0)
        return 0;
    if (written)
        error = HostLastError();
    if (file)
        HostRemoveFile(temporary);
    char reason[ERROR_TEXT_SIZE];
    HostErrorText(error, reason, sizeof reason);
    if (file)
        PrintError("cannot write the banner to %s: %s", path, reason);
    else
        PrintError("cannot write the banner to %s: its temporary file %s cannot be made: %s", path, temporary, reason);
    return -1;
}

// Writes the banner the installer shows from `setupPath`'s payload into the bitmap file
// `path`, whole or not at all, keeping a file already there unless `force`. 0, or -1 after
// saying why.
static int ExtractBanner(const SetupPayload *payload, const char *setupPath, const char *path, int force)
{
    Branding branding;
    if (LoadBranding(payload, &branding) != 0 || !(branding.parts & BRANDING_BANNER)) {
        FreeBranding(&branding);
        PrintError("cannot extract the banner: %s holds none of its author's that the installer shows (it shows "
                   "the program's own)", setupPath);
        return -1;
    }
    struct stat status;
    int result = -1;
    char *temporary = (char *)malloc(strlen(path) + sizeof ".packwright.tmp");
    if (!force && lstat(path, &status) == 0) {
        PrintError("cannot write the banner to %s: it exists; --force replaces it", path);
    } else if (!temporary) {
        PrintError("cannot write the banner to %s: no memory", path);
    } else {
        unsigned char head[BANNER_FILE_HEADER_SIZE];
        MakeBannerFileHeader(head);
        strcat(strcpy(temporary, path), ".packwright.tmp");
        result = WriteBannerFile(temporary, path, head, branding.banner);
    }
    if (result == 0)
        printf("%s (the banner, extracted)\n", path);
    free(temporary);
    FreeBranding(&branding);
    return result;
}

int RunExtract(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    const OpenedSetup &setup = arguments->setup;
    int force = (arguments->options & OPTION_FORCE) != 0;
    int bannerFailed = arguments->banner && ExtractBanner(&setup.payload, setupPath, arguments->banner, force) != 0;
    // With --banner alone (main lets it stand for DIR) no file is written.
    if (arguments->count == 1)
        return bannerFailed ? EXIT_FAILED : EXIT_DONE;
    Extraction extraction;
    memset(&extraction, 0, sizeof extraction);
    extraction.names = arguments->operands + 2;
    extraction.nameCount = arguments->count - 2;
    extraction.force = force;
    extraction.failed = bannerFailed;
    int *found = (int *)calloc((size_t)arguments->count, sizeof *found);
    if (!found || PrepareFolder(arguments->operands[1], &extraction) != 0) {
        free(found);
        return EXIT_FAILED;
    }
    extraction.nameFound = found;
    extraction.payload = &setup.payload;
    long long walkEnd;
    Counter counter = { &extraction, 0 };
    int end = VisitPayload(&setup.payload, ExtractCounted, &counter, &walkEnd);
    char damage[300];
    int damaged = DescribeDamage(&setup, end, walkEnd, counter.records, damage, sizeof damage);
    fflush(stdout);
    if (damaged) {
        PrintError("%s: %s Files after the damage cannot be reached.", setupPath, damage);
        ++extraction.failed;
    }
    for (int i = 0; i < extraction.nameCount; ++i)
        if (!found[i]) {
            if (damaged)
                PrintError("could not extract %s: no file record of that name before the damage",
                           extraction.names[i]);
            else
                PrintError("no file record is named %s", extraction.names[i]);
            ++extraction.failed;
        }
    free(found);
    free(extraction.written);
    return extraction.failed > 0 ? EXIT_FAILED : EXIT_DONE;
}
