/* open_setup.cpp: opening a setup for the reading commands: its walk's facts, and whether
   it starts with a setup's program at all. The words and JSON they print are
   setup_output.cpp's. */
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "payload/pe_image.h"
#include "payload/signature.h"

int OpenSetup(const char *path, OpenedSetup *setup)
{
    memset(setup, 0, sizeof *setup);
    HostFile file = HostOpenRead(path);
    if (!file)
        return -1;
    setup->fileLength = HostFileLength(file);
    if (setup->fileLength < 0 || OpenPayload(file, &setup->payload) != 0) {
        HostClose(file);
        return -1;
    }
    // A setup's program is padded to STUB_LENGTH: a Windows program whose sections run
    // further is one of its own, whatever follows it.
    long long imageEnd;
    setup->isProgram = setup->fileLength >= STUB_LENGTH &&
                       ReadPeImageEnd(file, setup->fileLength, &imageEnd) == 0 && imageEnd <= STUB_LENGTH;
    setup->isSigned = setup->payload.isSigned;
    return 0;
}

int DescribeNotASetup(const OpenedSetup *setup, char *line, int lineSize)
{
    if (setup->isProgram)
        return 0;
    long long imageEnd;
    if (setup->fileLength < STUB_LENGTH)
        snprintf(line, (size_t)lineSize,
                 "not a setup: %lld bytes long, shorter than the %d-byte program a setup starts with.",
                 setup->fileLength, (int)STUB_LENGTH);
    else if (ReadPeImageEnd(setup->payload.file, setup->fileLength, &imageEnd) != 0)
        snprintf(line, (size_t)lineSize, "not a setup: it does not start with a Windows program.");
    else
        snprintf(line, (size_t)lineSize,
                 "not a setup: a Windows program of its own, whose sections run to byte %lld, past "
                 "the %d bytes of a setup's program.", imageEnd, (int)STUB_LENGTH);
    return 1;
}

int OpenReadableSetup(const char *path, OpenedSetup *setup)
{
    if (OpenSetup(path, setup) == 0)
        return 0;
    char reason[ERROR_TEXT_SIZE];
    LastErrorText(reason);
    PrintError("cannot read %s: %s", path, reason);
    return -1;
}

int OpenWholeProgram(const char *path, OpenedSetup *setup)
{
    if (OpenReadableSetup(path, setup) != 0)
        return -1;
    char line[200];
    if (DescribeNotASetup(setup, line, sizeof line)) {
        PrintError("%s: %s", path, line);
        CloseSetup(setup);
        return -1;
    }
    return 0;
}

void CloseSetup(OpenedSetup *setup)
{
    HostClose(setup->payload.file);
    setup->payload.file = NULL;
}
