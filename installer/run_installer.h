/* run_installer.h: a setup's whole run, from the licence to the report. The steps are one
   sequence; who answers its questions (the dialogs, or a script's switches) is a parameter. */
#ifndef PACKWRIGHT_RUN_INSTALLER_H
#define PACKWRIGHT_RUN_INSTALLER_H

#include "installer/extract.h"
#include "installer/palm_users.h"
#include "payload/setup_format.h"
#include "platform/host.h"

// What the installer's steps ask of whoever runs them. The interactive run passes the dialogs.
struct InstallerAnswers {
    // The answerer's own state (a silent run's switches and log), passed to each call.
    void *context;
    // Shows the licence and the information texts (ShowMessageDialog's part).
    ShowTextCall showText;
    // Marks the files to install as ChooseFiles does: 0 picked, 1 cancelled; -2 when a file
    // asked for is not in the setup (logged).
    int (*chooseFiles)(void *context, FileList *files, int count);
    // Picks a Palm Desktop user as RunUsersDialog does: the index, or -1 for none.
    PickUserCall chooseUser;
    // The folder to write the files into in place of a Palm Desktop user's, ending with a
    // separator; null to find Palm Desktop and ask for a user.
    const char *folder;
    // ExtractPayload's options: EXTRACT_SHOW_PROGRESS when a long copy may show its window
    // (a run that shows no window leaves it out), EXTRACT_SAY_WHY for why a file was not.
    int extractOptions;
};

// Where the steps ended. Only the first two reached the user's folder, and only they end an
// interactive run with the report.
enum InstallOutcome {
    INSTALL_DONE = 0,             // every picked file installed
    INSTALL_INCOMPLETE = 1,       // some picked file was not (the user's folder unusable included)
    INSTALL_STOPPED = 2,          // licence declined, choice cancelled, or no memory
    INSTALL_NO_PALM_DESKTOP = 3,  // Palm Desktop or its library not found
    INSTALL_NO_USER = 4,          // no users, or none chosen
    INSTALL_NO_USER_NAMES = 5,    // Palm Desktop has users, but none of their names can be read
    INSTALL_DAMAGED = 6,          // the licence cannot be read
    INSTALL_NOT_IN_SETUP = 7,     // a file asked for is not in the setup
    INSTALL_OUTCOME_COUNT
};

// Runs the steps with `setup`, the running program's own file as OpenPayload opened it once
// for the whole run (its end -1 when it could not be); their lines go to the log.
// Returns an InstallOutcome.
int InstallSetup(const InstallerAnswers *answers, const SetupPayload *setup);

// The interactive run of `setup`, opened as for InstallSetup. Returns the exit code: 0 when
// it ends before Palm Desktop's library is loaded, 1 after. When Palm Desktop is not found,
// or no user's name can be read, a message box says so.
int RunInstaller(const SetupPayload *setup);

// Shows the licence record at `offset` through showText, with `context`. 1 when agreed, 0
// when declined, -1 when it cannot be loaded.
int ShowLicence(ShowTextCall showText, void *context, const SetupPayload *setup, long long offset);

#endif
