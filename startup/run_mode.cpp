/* run_mode.cpp: decides the run's role from the command-line tail and the program's own
   file, parses the -c command, and hands over to the compiler, builder or installer. */
#include "startup/run_mode.h"

#include <stdio.h>
#include <string.h>

#include "builder/command_file.h"
#include "installer/run_installer.h"
#include "payload/setup_format.h"
#include "platform/host.h"
#include "startup/message_log.h"
#include "ui/dialogs.h"

int g_runMode = RUN_BUILDER;

int IsBareStub(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return -1;
    int isBare = fseek(file, 0, SEEK_END) == 0 && ftell(file) == STUB_LENGTH;
    fclose(file);
    return isBare ? 1 : 0;
}

static int IsTokenSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int NextToken(const char *text, int *pos)
{
    while (text[*pos] != '\0' && IsTokenSpace(text[*pos]))
        ++*pos;
    int length = 0;
    while (text[*pos + length] != '\0' && !IsTokenSpace(text[*pos + length]))
        ++length;
    return length;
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
    if (CompileCommandFile(setupPath, commandPath) != 0)
        LogMessage("Error in processing command file.");
    else
        LogMessage("Success : Command file processed");
}

int RunProgram(const char *tail)
{
    char ownPath[OWN_PATH_SIZE];
    int ownPathKnown = HostOwnPath(ownPath, sizeof ownPath) == 0;
    g_runMode = ownPathKnown && IsBareStub(ownPath) == 0 ? RUN_INSTALLER : RUN_BUILDER;
    ClearMessageLog();
    if (tail[0] != '\0') {
        g_runMode = RUN_COMMAND;
        RunCommand(tail);
        ShowMessageDialog(g_messageLog.text, MODE_NOTICE);
        return 1;
    }
    if (!ownPathKnown)
        LogMessage("The program's own path is too long to be read; only the builder can run.");
    if (g_runMode == RUN_BUILDER)
        return ShowMessageDialog(g_messageLog.text, MODE_BUILDER);
    return RunInstaller();
}
