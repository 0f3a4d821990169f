/* run_installer.cpp: a setup's whole run: licence, file choice, Palm Desktop user,
   extraction, report. Each step may end the run; the exit code tells how far it came. */
#include "installer/run_installer.h"

#include <stdlib.h>
#include <string.h>

#include "installer/extract.h"
#include "installer/palm_users.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "platform/host.h"
#include "text/message_log.h"
#include "ui/dialogs.h"

static const char INSTALL_SUBFOLDER[] = "\\install\\";

int ShowLicence(HostFile setup, long long offset)
{
    SetupPayload payload;
    if (OpenPayload(setup, &payload) != 0)
        return 0;
    SetupRecordHeader header;
    char *text = NULL;
    if (ReadRecordHeader(&payload, offset, &header) == 0)
        text = LoadRecordText(&payload, offset, &header);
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
static int InstallForPalmUser(const PalmUserSource *users, HostFile setup, const FileList *files,
                              int count)
{
    char directory[PALM_DIRECTORY_SIZE] = { 0 };
    int chosen = ChoosePalmUser(users, directory, sizeof directory);
    if (chosen == -1)
        return 1;
    if (chosen < 0)
        LogMessage("Could not install: the Palm Desktop user's folder could not be found.");
    else if (AppendInstallFolder(directory) != 0)
        LogMessage("Could not install: the Palm Desktop user's folder name is too long.");
    else
        ExtractPayload(setup, directory, files, count);
    ShowMessageDialog(g_messageLog.text, MODE_NOTICE);
    return 1;
}

// Everything from the scan to the end, with the file list allocated and the setup open
// (or null, when it could not be opened again).
static int InstallFromList(FileList *files, HostFile setup)
{
    int count = 0;
    long long licenceOffset = -1;
    ScanPayload(setup, files, &count, MAX_FILE_ENTRIES, &licenceOffset);
    if (licenceOffset >= 0 && !ShowLicence(setup, licenceOffset))
        return 0;
    if (ChooseFiles(files, count) != 0)
        return 0;
    PalmUserSource users;
    if (LocatePalmDesktop(&users) != 0) {
        ShowMessageBox(NULL, "Could not find Palm Desktop.", 0);
        return 0;
    }
    return InstallForPalmUser(&users, setup, files, count);
}

int RunInstaller(void)
{
    FileList *files = (FileList *)calloc(1, sizeof(FileList));
    if (!files)
        return 0;
    HostFile setup = HostOpenOwnFile();
    int exitCode = InstallFromList(files, setup);
    if (setup)
        HostClose(setup);
    free(files);
    return exitCode;
}
