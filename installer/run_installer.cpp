/* run_installer.cpp: a setup's whole run: licence, file choice, Palm Desktop user,
   extraction, report. Each step may end the run; the outcome tells how far it came, and
   the interactive run turns it into its exit code. */
#include "installer/run_installer.h"

#include <stdlib.h>
#include <string.h>

#include "installer/palm_users.h"
#include "payload/branding.h"
#include "payload/file_replace.h"
#include "payload/record_text.h"
#include "payload/scan.h"
#include "payload/setup_title.h"
#include "platform/host.h"
#include "text/message_log.h"
#include "ui/dialogs.h"

static const char INSTALL_SUBFOLDER[] = "\\install\\";
static const char PALM_DESKTOP_NOT_FOUND[] = "Could not find Palm Desktop.";
static const char NO_USER_NAMES[] = "No Palm Desktop user's name could be read.";
static_assert((int)TEMP_FOLDER_LIMIT < (int)PALM_DIRECTORY_SIZE, "the install folder fits the user's directory buffer");

int ShowLicence(ShowTextCall showText, void *context, const SetupPayload *setup, long long offset)
{
    SetupRecordHeader header;
    char *text = NULL;
    // A setup that could not be opened has no header to read.
    if (ReadRecordHeader(setup, offset, &header) == 0)
        text = LoadRecordText(setup, offset, &header);
    if (!text)
        return -1;
    int result = showText(context, text, header.type);
    free(text);
    return result == 0;
}

// Appends "\install\" to the user's directory (PALM_DIRECTORY_SIZE bytes). -1 when the
// folder is too long to take the temporary that every file is written through.
static int AppendInstallFolder(char *directory)
{
    if (strlen(directory) + sizeof INSTALL_SUBFOLDER - 1 > TEMP_FOLDER_LIMIT)
        return -1;
    strcat(directory, INSTALL_SUBFOLDER);
    return 0;
}

// Writes the picked files into `folder`. INSTALL_DONE or INSTALL_INCOMPLETE.
static int Extract(const InstallerAnswers *answers, const SetupPayload *setup, const FileList *files, int count,
                   const char *folder)
{
    return ExtractPayload(setup, folder, files, count, answers->showText, answers->context, answers->extractOptions) == 0
               ? INSTALL_DONE
               : INSTALL_INCOMPLETE;
}

// The steps after the file choice, once Palm Desktop has been found.
static int InstallForPalmUser(const InstallerAnswers *answers, const PalmUserSource *users,
                              const SetupPayload *setup, const FileList *files, int count)
{
    char directory[PALM_DIRECTORY_SIZE] = { 0 };
    int chosen = ChoosePalmUser(users, answers->chooseUser, answers->context, directory, sizeof directory);
    if (chosen == -3) {
        LogMessage(NO_USER_NAMES);
        return INSTALL_NO_USER_NAMES;
    }
    if (chosen == -1) {
        LogMessage("No Palm Desktop user was chosen.");
        return INSTALL_NO_USER;
    }
    if (chosen < 0)
        LogMessage("Could not install: the Palm Desktop user's folder could not be found.");
    else if (AppendInstallFolder(directory) != 0)
        LogMessage("Could not install: the Palm Desktop user's folder name is too long.");
    else
        return Extract(answers, setup, files, count, directory);
    return INSTALL_INCOMPLETE;
}

// Everything from the scan to the end, with the file list allocated.
static int InstallFromList(const InstallerAnswers *answers, FileList *files, const SetupPayload *setup)
{
    int count = 0;
    long long licenceOffset = -1;
    int listed = ScanPayload(setup, files, &count, MAX_FILE_ENTRIES, &licenceOffset);
    if (licenceOffset >= 0) {
        int agreed = ShowLicence(answers->showText, answers->context, setup, licenceOffset);
        if (agreed < 0)
            LogMessage("The licence could not be read.");
        if (agreed != 1)
            return agreed < 0 ? INSTALL_DAMAGED : INSTALL_STOPPED;
    }
    int chosen = answers->chooseFiles(answers->context, files, count);
    if (chosen != 0)
        return chosen < 0 ? INSTALL_NOT_IN_SETUP : INSTALL_STOPPED;
    int outcome;
    PalmUserSource users;
    // A folder of the caller's own needs no Palm Desktop: the registry is not asked.
    if (answers->folder) {
        outcome = Extract(answers, setup, files, count, answers->folder);
    } else if (LocatePalmDesktop(&users) != 0) {
        LogMessage(PALM_DESKTOP_NOT_FOUND);
        return INSTALL_NO_PALM_DESKTOP;
    } else {
        outcome = InstallForPalmUser(answers, &users, setup, files, count);
    }
    // A list the scan cut short leaves files of the setup uninstalled.
    return outcome == INSTALL_DONE && listed != 0 ? INSTALL_INCOMPLETE : outcome;
}

int InstallSetup(const InstallerAnswers *answers, const SetupPayload *setup)
{
    FileList *files = (FileList *)calloc(1, sizeof(FileList));
    if (!files)
        return INSTALL_STOPPED;
    int outcome = InstallFromList(answers, files, setup);
    free(files);
    return outcome;
}

// The author's banner and lines, when the setup carries them, in every dialog from here on,
// and the setup's title in every window's caption.
static void ShowBranding(const SetupPayload *setup)
{
    // A setup that could not be opened has no records, and so no branding either.
    Branding branding;
    if (LoadBranding(setup, &branding) == 0) {
        UseBranding(branding.parts & BRANDING_LINES ? branding.notice : NULL, branding.web, branding.banner);
        FreeBranding(&branding);
    }
    char title[TITLE_SIZE];
    if (LoadTitle(setup, title) == 0)
        UseTitle(title);
}

// The dialogs ask the user, who is all the context they need.
static int ShowTextDialog(void *, const char *text, int mode)
{
    return ShowMessageDialog(text, mode);
}

static int ChooseFilesDialog(void *, FileList *files, int count)
{
    return ChooseFiles(files, count);
}

static int ChooseUserDialog(void *, const UserNames *users)
{
    return RunUsersDialog(users);
}

// How an interactive run ends after each InstallOutcome: the report closes every run that
// reached the extraction; a message box says why a run found no Palm Desktop, or no user's
// name (without it, a library whose every name call fails would end the run without a
// word); the exit code is 1 once Palm Desktop's library was loaded.
struct InteractiveEnd {
    unsigned char report;
    unsigned char exitCode;
    const char *box;
};
static const InteractiveEnd interactiveEnds[] = {
    { 1, 1, NULL },                    // INSTALL_DONE
    { 1, 1, NULL },                    // INSTALL_INCOMPLETE
    { 0, 0, NULL },                    // INSTALL_STOPPED
    { 0, 0, PALM_DESKTOP_NOT_FOUND },  // INSTALL_NO_PALM_DESKTOP
    { 0, 1, NULL },                    // INSTALL_NO_USER
    { 0, 1, NO_USER_NAMES },           // INSTALL_NO_USER_NAMES
    { 0, 0, NULL },                    // INSTALL_DAMAGED
    { 0, 0, NULL },                    // INSTALL_NOT_IN_SETUP
};
static_assert(sizeof interactiveEnds / sizeof interactiveEnds[0] == INSTALL_OUTCOME_COUNT, "an end for each outcome");

int RunInstaller(const SetupPayload *setup)
{
    static const InstallerAnswers dialogs = { NULL, ShowTextDialog, ChooseFilesDialog, ChooseUserDialog, NULL,
                                              EXTRACT_SHOW_PROGRESS };
    ShowBranding(setup);
    const InteractiveEnd *end = &interactiveEnds[InstallSetup(&dialogs, setup)];
    if (end->box)
        ShowMessageBox(NULL, end->box, 0);
    if (end->report)
        ShowMessageDialog(g_messageLog.text, MODE_NOTICE);
    return end->exitCode;
}
