/* run_installer.cpp: a setup's whole run: licence, file choice, Palm Desktop user,
   extraction, report. Each step may end the run; the exit code tells how far it came. */
#include "installer/run_installer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "installer/extract.h"
#include "installer/palm_users.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "platform/host.h"
#include "startup/message_log.h"
#include "startup/run_mode.h"
#include "ui/dialogs.h"

static const char INSTALL_SUBFOLDER[] = "\\install\\";

int ShowLicence(const char *setupPath, long long offset)
{
    FILE *setup = fopen(setupPath, "rb");
    if (!setup)
        return 0;
    SetupRecordHeader header;
    char *text = NULL;
    if (ReadRecordHeader(setup, offset, &header) == 0)
        text = LoadRecordText(setup, header.length);
    fclose(setup);
    if (!text)
        return 0;
    int result = ShowMessageDialog(text, header.type);
    free(text);
    return result == 0;
}

// Appends "\install\" to the user's directory (PALM_DIRECTORY_SIZE bytes). -1 when it does not fit.
static int AppendInstallFolder(char *directory)
{
    if (strlen(directory) + sizeof INSTALL_SUBFOLDER > PALM_DIRECTORY_SIZE)
        return -1;
    strcat(directory, INSTALL_SUBFOLDER);
    return 0;
}

// The steps after the file choice, once Palm Desktop has been found. Returns the exit code.
static int InstallForPalmUser(const PalmUserSource *users, const char *ownPath,
                              const FileList *files, int count)
{
    char directory[PALM_DIRECTORY_SIZE] = { 0 };
    if (ChoosePalmUser(users, directory, sizeof directory) < 0)
        return 1;
    if (AppendInstallFolder(directory) != 0)
        LogMessage("Could not install: the Palm Desktop user's folder name is too long.");
    else
        ExtractPayload(ownPath, directory, files, count);
    ShowMessageDialog(g_messageLog.text, MODE_NOTICE);
    return 1;
}

// Everything from the scan to the end, with the file list already allocated.
static int InstallFromList(FileList *files)
{
    char ownPath[OWN_PATH_SIZE];
    if (HostOwnPath(ownPath, sizeof ownPath) != 0)
        return 0;
    int count = 0;
    long long licenceOffset = -1;
    ScanPayload(ownPath, files, &count, MAX_FILE_ENTRIES, &licenceOffset);
    if (licenceOffset >= 0 && !ShowLicence(ownPath, licenceOffset))
        return 0;
    if (ChooseFiles(files, count) != 0)
        return 0;
    PalmUserSource users;
    if (LocatePalmDesktop(&users) != 0) {
        ShowMessageBox(NULL, "Could not find Palm Desktop.", 0);
        return 0;
    }
    return InstallForPalmUser(&users, ownPath, files, count);
}

int RunInstaller(void)
{
    FileList *files = (FileList *)calloc(1, sizeof(FileList));
    if (!files)
        return 0;
    int exitCode = InstallFromList(files);
    free(files);
    return exitCode;
}
