/* read_commands.cpp: `list` prints each record the walk reaches, and `verify` says what
   would keep a setup from installing as it should. Both walk with payload/scan's walk. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli.h"
#include "payload/branding.h"
#include "payload/plain_file_name.h"
#include "payload/record_check.h"
#include "payload/setup_title.h"

// --- list ---------------------------------------------------------------------------------

struct Listing {
    const SetupPayload *payload;
    int json;
    // ListRecord raises this before it prints, so records are numbered from 1; after the walk it
    // is the number of the last record reached, which DescribeWalkEnd may name.
    int records;
};

// Goes on with the record's line, so it starts with two spaces and prints no newline; ListRecord
// ends the line. `info` is read only when `check` is PALM_WELL_FORMED.
static void PrintPalmText(int check, const PalmDatabaseInfo *info)
{
    if (check != PALM_WELL_FORMED) {
        printf("  (not a Palm database: %s)", PalmCheckText(check));
        return;
    }
    // The extra 100 bytes are for the fixed words, type, creator and count around the name;
    // DescribePalmDatabase cuts longer text to this size.
    char words[SHOWN_NAME_SIZE + 100];
    DescribePalmDatabase(info, words, sizeof words);
    printf("  (%s)", words);
}

// Adds a member to the record object ListRecord has open: it starts with a comma and closes only
// the inner object, so it must come after another member.
static void PrintPalmJson(int check, const PalmDatabaseInfo *info)
{
    printf(", \"palm\": {\"well_formed\": %s", check == PALM_WELL_FORMED ? "true" : "false");
    if (check != PALM_WELL_FORMED) {
        printf(", \"problem\": ");
        WriteJsonString(stdout, PalmCheckText(check));
    } else {
        printf(", \"name\": ");
        WriteJsonString(stdout, info->name);
        printf(", \"type\": ");
        WriteJsonString(stdout, info->type);
        printf(", \"creator\": ");
        WriteJsonString(stdout, info->creator);
        printf(", \"records\": %d, \"resource\": %s", info->recordCount, info->isResource ? "true" : "false");
    }
    printf("}");
}

// "ok" when the record's bytes match its checksum, "bad" when they do not (or are not all
// there, or could not be read), "none" when it carries none.
static const char *ChecksumWord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    // Filled only because the call wants it. What counts here is the return value, which is 0 for
    // a record without a checksum; CheckRecordData does the comparing.
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        return "none";
    return CheckRecordData(payload, offset, header) == RECORD_DATA_WHOLE ? "ok" : "bad";
}

static int ListRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    Listing *listing = (Listing *)context;
    int index = ++listing->records;
    char typeWords[TYPE_WORDS_SIZE];
    DescribeRecordType(header->type, typeWords);
    PalmDatabaseInfo info;
    int check = header->type == REC_FILE ? CheckStoredDatabase(listing->payload, offset, header, &info) : 0;
    const char *checksum = ChecksumWord(listing->payload, offset, header);
    char unused[BRANDING_REASON_SIZE] = "";
    if (header->type == REC_BRANDING)
        DescribeBrandingUse(listing->payload, offset, header, unused, sizeof unused);
    char title[TITLE_SIZE] = "";
    if (header->type == REC_TITLE)
        DescribeTitleUse(listing->payload, offset, header, title, unused, sizeof unused);
    if (listing->json) {
        printf("%s\n    {\"index\": %d, \"offset\": %lld, \"type\": %d, \"type_name\": \"%s\", "
               "\"length\": %d, \"name\": ", index == 1 ? "" : ",", index, offset, (int)header->type,
               typeWords, (int)header->length);
        WriteJsonString(stdout, header->name);
        printf(", \"checksum\": \"%s\"", checksum);
        if (header->type == REC_FILE)
            PrintPalmJson(check, &info);
        if (header->type == REC_TITLE && !unused[0]) {
            printf(", \"title\": ");
            WriteJsonString(stdout, title);
        }
        if (header->type == REC_BRANDING || header->type == REC_TITLE) {
            printf(", \"used\": %s", unused[0] ? "false" : "true");
            if (unused[0]) {
                printf(", \"unused_because\": ");
                WriteJsonString(stdout, unused);
            }
        }
        printf("}");
        return 0;
    }
    char name[SHOWN_NAME_SIZE];
    ShowStoredName(header->name, name);
    printf("%5d %10lld  %-11s %10d  %s", index, offset, typeWords, (int)header->length, checksum);
    if (name[0])
        printf("%*s  %s", (int)(sizeof "checksum" - 1 - strlen(checksum)), "", name);
    if (header->type == REC_FILE)
        PrintPalmText(check, &info);
    if (title[0]) {
        char shown[SHOWN_NAME_SIZE];
        ShowStoredName(title, shown);
        printf("%*s  \"%s\"", (int)(sizeof "checksum" - 1 - strlen(checksum)), "", shown);
    }
    if (unused[0])
        printf("%*s  (not used by the installer: %s)", (int)(sizeof "checksum" - 1 - strlen(checksum)), "", unused);
    printf("\n");
    return 0;
}

int RunList(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    int json = (arguments->options & OPTION_JSON) != 0;
    const OpenedSetup &setup = arguments->setup;
    Listing listing = { &setup.payload, json, 0 };
    if (json) {
        printf("{\"setup\": ");
        WriteJsonUtf8String(stdout, setupPath);
        printf(", \"file_length\": %lld, \"payload_end\": %lld, \"signed\": %s, \"records\": [",
               setup.fileLength, setup.payload.end, setup.isSigned ? "true" : "false");
    } else {
        printf("%5s %10s  %-11s %10s  %-8s  %s\n", "#", "offset", "type", "length", "checksum", "name");
    }
    long long walkEnd;
    int end = VisitPayload(&setup.payload, ListRecord, &listing, &walkEnd);
    char sentence[200];
    DescribeWalkEnd(&setup, end, walkEnd, listing.records, sentence, sizeof sentence);
    if (json) {
        printf("%s],\n \"walk\": {\"end\": \"%s\", \"walk_end\": %lld, \"text\": ", listing.records ? "\n" : "",
               WalkEndName(end), walkEnd);
        WriteJsonString(stdout, sentence);
        printf("}}\n");
    } else {
        printf("%s\n", sentence);
    }
    char damage[300];
    int damaged = DescribeDamage(&setup, end, walkEnd, listing.records, damage, sizeof damage);
    if (damaged) {
        fflush(stdout);
        PrintError("%s: %s", setupPath, damage);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

// --- verify -------------------------------------------------------------------------------

struct Verification {
    const char *setupPath;
    const SetupPayload *payload;
    int records;
    int fileRecords;
    int problems;
    // The names and record numbers of the files an installer lists.
    char (*names)[RECORD_NAME_SIZE];
    int recordOfName[MAX_FILE_ENTRIES];
};

// Prints what is said of record `index` as a line of its own.
static void ReportRecordNote(Verification *verification, int index, const SetupRecordHeader *header,
                             const char *note)
{
    char name[SHOWN_NAME_SIZE];
    ShowStoredName(header->name, name);
    if (name[0])
        printf("%s: record %d (%s): %s\n", verification->setupPath, index, name, note);
    else
        printf("%s: record %d: %s\n", verification->setupPath, index, note);
}

// Prints one problem of record `index`; each makes the setup fail the check.
static void ReportRecordProblem(Verification *verification, int index, const SetupRecordHeader *header,
                                const char *problem)
{
    ReportRecordNote(verification, index, header, problem);
    ++verification->problems;
}

// A note on a file whose name an earlier file of those an installer lists has: it pairs
// them by position and writes both, so the later one stays.
static void NoteRepeatedName(Verification *verification, int index, const SetupRecordHeader *header)
{
    int listed = verification->fileRecords - 1;
    if (!verification->names || listed >= MAX_FILE_ENTRIES)
        return;
    for (int i = 0; i < listed; ++i)
        if (NamesOneFile(verification->names[i], header->name)) {
            char note[100];
            snprintf(note, sizeof note, "record %d has this name too; the installer writes both, "
                     "and this later one stays", verification->recordOfName[i]);
            ReportRecordNote(verification, index, header, note);
            break;
        }
    memcpy(verification->names[listed], header->name, RECORD_NAME_SIZE);
    verification->recordOfName[listed] = index;
}

static int VerifyRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    Verification *verification = (Verification *)context;
    int index = ++verification->records;
    if (header->type == REC_FILE) {
        ++verification->fileRecords;
        NoteRepeatedName(verification, index, header);
        if (!IsPlainFileName(header->name))
            ReportRecordProblem(verification, index, header, "the name is not one the installer would write");
        // The installer offers the first hundred files only.
        if (verification->fileRecords > MAX_FILE_ENTRIES)
            ReportRecordProblem(verification, index, header, "a setup holds at most 100 files; no installer offers this one");
        // A cut record is the walk's problem; its Palm database is cut with it.
        PalmDatabaseInfo info;
        int cut = !RecordDataAt(verification->payload, offset, header).whole;
        int check = cut ? PALM_WELL_FORMED : CheckStoredDatabase(verification->payload, offset, header, &info);
        if (check != PALM_WELL_FORMED) {
            char problem[160];
            snprintf(problem, sizeof problem, "not a well-formed Palm database: %s", PalmCheckText(check));
            ReportRecordProblem(verification, index, header, problem);
        }
    }
    // One the installer passes over as damaged is told of below, as any record is.
    char unused[BRANDING_REASON_SIZE];
    if (header->type == REC_BRANDING) {
        int use = DescribeBrandingUse(verification->payload, offset, header, unused, sizeof unused);
        if (use != BRANDING_USED && use != BRANDING_DAMAGED) {
            char problem[BRANDING_REASON_SIZE + 40];
            snprintf(problem, sizeof problem, "not used by the installer: %s", unused);
            ReportRecordProblem(verification, index, header, problem);
        }
    }
    if (header->type == REC_TITLE) {
        int use = DescribeTitleUse(verification->payload, offset, header, NULL, unused, sizeof unused);
        if (use != TITLE_USED && use != TITLE_DAMAGED) {
            char problem[BRANDING_REASON_SIZE + 40];
            snprintf(problem, sizeof problem, "not used by the installer: %s", unused);
            ReportRecordProblem(verification, index, header, problem);
        }
    }
    // Data running past the end is the walk's problem, reported once after it.
    int data = CheckRecordData(verification->payload, offset, header);
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        ReportRecordNote(verification, index, header, "carries no checksum; its bytes cannot be checked");
    if (data == RECORD_DATA_MISMATCH)
        ReportRecordProblem(verification, index, header, "the record does not match its CRC-32");
    else if (data == RECORD_DATA_UNREADABLE)
        ReportRecordProblem(verification, index, header, "the data could not be read");
    return 0;
}

int RunVerify(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    const OpenedSetup &setup = arguments->setup;
    // Records behind what is no setup's program are no records: nothing to walk.
    char line[300];
    if (DescribeNotASetup(&setup, line, sizeof line)) {
        printf("%s: %s\n", setupPath, line);
        return EXIT_FAILED;
    }
    Verification verification = { setupPath, &setup.payload, 0, 0, 0, NULL, {} };
    // Without memory for the names, none is compared.
    verification.names = (char (*)[RECORD_NAME_SIZE])malloc((size_t)MAX_FILE_ENTRIES * RECORD_NAME_SIZE);
    long long walkEnd;
    int end = VisitPayload(&setup.payload, VerifyRecord, &verification, &walkEnd);
    free(verification.names);
    if (DescribeDamage(&setup, end, walkEnd, verification.records, line, sizeof line)) {
        printf("%s: %s\n", setupPath, line);
        ++verification.problems;
    }
    if (verification.problems > 0)
        return EXIT_FAILED;
    printf("%s: %d records, %d files; the records end exactly at the end, every file is a "
           "well-formed Palm database the installer would write.\n",
           setupPath, verification.records, verification.fileRecords);
    return EXIT_DONE;
}
