/* run_installer.h: a setup's whole run, from the licence to the report. */
#ifndef PACKWRIGHT_RUN_INSTALLER_H
#define PACKWRIGHT_RUN_INSTALLER_H

#include "platform/host.h"

// Returns the exit code: 0 when the run ends before Palm Desktop's library is loaded, 1 after.
int RunInstaller(void);

// Shows the licence record at `offset`. 1 when the user agreed, 0 when not or not shown.
int ShowLicence(HostFile setup, long long offset);

#endif
