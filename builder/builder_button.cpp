/* builder_button.cpp: the builder dialog's third button. The first successful press copies
   the running program to a new setup; every later press appends one chosen file to it. */
#include "builder/builder_button.h"

#include "payload/signature.h"
#include "payload/record_writer.h"
#include "platform/host.h"

char g_setupPath[SETUP_PATH_SIZE];

// Copies the running program, without a signature, to `target`. 0 or -1; never onto itself.
static int CopyProgramTo(const char *target)
{
    char ownPath[SETUP_PATH_SIZE];
    if (HostOwnPath(ownPath, sizeof ownPath) == 0 && HostSameFile(ownPath, target))
        return -1;
    HostFile own = HostOpenOwnFile();
    if (!own)
        return -1;
    int copied = WriteUnsignedCopy(own, target);
    HostClose(own);
    return copied;
}

// Asks for the new setup's name and copies the running program there. 1 when created.
static int CreateSetup(WindowRef dialog)
{
    if (!AskFileName(dialog, 1, g_setupPath)) {
        g_setupPath[0] = '\0';
        return 0;
    }
    if (CopyProgramTo(g_setupPath) != 0) {
        ShowMessageBox(dialog, "Error in creating the file.", 1);
        g_setupPath[0] = '\0';
        return 0;
    }
    return 1;
}

// Asks for a Palm file and appends it to the setup. 1 when added.
static int AddFile(WindowRef dialog)
{
    char filePath[SETUP_PATH_SIZE];
    if (!AskFileName(dialog, 0, filePath))
        return 0;
    if (AppendFileRecord(g_setupPath, filePath) != 0) {
        ShowMessageBox(dialog, ADD_FILE_FAILED, 1);
        return 0;
    }
    return 1;
}

int BuilderButton(WindowRef dialog)
{
    return g_setupPath[0] == '\0' ? CreateSetup(dialog) : AddFile(dialog);
}
