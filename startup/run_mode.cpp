/* run_mode.cpp: decides the run's role from the command-line tail and the program's own
   file, parses the -c command, and hands over to the compiler, builder or installer. */
#include "startup/run_mode.h"

#include <stdio.h>
#include <string.h>

#include "builder/builder_button.h"
#include "builder/command_file.h"
#include "installer/run_installer.h"
#include "installer/silent_install.h"
#include "payload/signature.h"
#include "platform/host.h"
#include "text/message_log.h"
#include "text/tokens.h"
#include "ui/dialogs.h"

int g_runMode = RUN_BUILDER;

int IsBareStub(const SetupPayload *own)
{
    // A signature appended to the bare program makes no setup of it: its table is not counted.
    return own->end < 0 ? -1 : own->end == STUB_LENGTH;
}

const char *CommandLineTail(const char *commandLine)
{
    const unsigned char *p = (const unsigned char *)commandLine;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p > ' ')
            ++p;
    }
    while (*p >= 1 && *p <= ' ')
        ++p;
    return (const char *)p;
}

// Copies the next token of `tail` into argument (ARGUMENT_SIZE bytes) and moves *pos past it.
// -1 when the token is too long for the buffer; argument is then left empty.
static int TakeArgument(const char *tail, int *pos, char *argument)
{
    int length = NextToken(tail, pos);
    argument[0] = '\0';
    if (length >= ARGUMENT_SIZE)
        return -1;
    memcpy(argument, tail + *pos, length);
    argument[length] = '\0';
    *pos += length;
    return 0;
}

// Parses "-c setup commands" and compiles; every outcome ends as lines of the log.
static void RunCommand(const char *tail)
{
    int pos = 0;
    int length = NextToken(tail, &pos);
    if (length < 2 || strncmp(tail + pos, "-c", 2) != 0) {
        LogMessage("Unknown Command.");
        return;
    }
    pos += length;
    char setupPath[ARGUMENT_SIZE];
    char commandPath[ARGUMENT_SIZE];
    if (TakeArgument(tail, &pos, setupPath) != 0 || TakeArgument(tail, &pos, commandPath) != 0) {
        LogMessage("Path too long: a path may have at most 255 characters.");
        return;
    }
    if (commandPath[0] == '\0') {
        LogMessage("Not enough parameters.");
        return;
    }
    LogMessage(CompileCommandFile(setupPath, commandPath) != 0 ? COMPILE_FAILED : COMPILE_SUCCEEDED);
}

// The installer's run of the own file, silent or interactive, when the tail and the file ask
// for one: its exit code; -1 when the run is the builder's or a command's.
static int RunSetup(const char *tail, int bare, const SetupPayload *own)
{
    // A setup that a word such as "/S" asks to be silent installs from its switches, without
    // a window; so does a program whose own file cannot be read, which may well be a setup.
    if (tail[0] != '\0')
        return bare != 1 ? RunSilentInstaller(tail, own) : -1;
    return bare == 0 ? RunInstaller(own) : -1;
}

int RunProgram(const char *tail)
{
    // The own file opens however long its path is, so a setup stored deep is a setup still.
    // It is opened once for the whole install, and closed before the builder or a command
    // writes setups of their own.
    HostFile own = HostOpenOwnFile();
    SetupPayload payload;
    OpenPayload(own, &payload);
    int bare = IsBareStub(&payload);
    g_runMode = bare == 0 ? RUN_INSTALLER : RUN_BUILDER;
    ClearMessageLog();
    int installed = RunSetup(tail, bare, &payload);
    if (own)
        HostClose(own);
    if (installed >= 0)
        return installed;
    if (tail[0] != '\0') {
        g_runMode = RUN_COMMAND;
        RunCommand(tail);
        ShowMessageDialog(g_messageLog.text, MODE_NOTICE);
        return 1;
    }
    return ShowBuilderDialog(g_messageLog.text, BuilderButton);
}
