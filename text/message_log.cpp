/* message_log.cpp: the run's report text. Appends whole entries or nothing; the message
   dialog shows the text, nothing here shows or stores it. */
#include "text/message_log.h"

#include <stdlib.h>
#include <string.h>

#include "text/shown_text.h"

MessageLog g_messageLog;
static MessageSink g_messageSink;
static void *g_messageSinkContext;

static const char ENTRY_SEPARATOR[] = "\r\r\n";  // the edit control shows it as one break
enum { SEPARATOR_LENGTH = 3 };

void ClearMessageLog(void)
{
    memset(&g_messageLog, 0, sizeof g_messageLog);
}

void SetMessageSink(MessageSink sink, void *context)
{
    g_messageSink = sink;
    g_messageSinkContext = context;
}

void LogMessage(const char *text)
{
    size_t length = strlen(text);
    // The entry, its separator and the terminating NUL must all fit in the 5000 bytes.
    int fits = g_messageLog.used + length + SEPARATOR_LENGTH < MESSAGE_LOG_SIZE;
    if (!fits && !g_messageSink)
        return;
    // The entry is masked where the log keeps it, so each sink sees it as the report does;
    // one the log cannot take is masked in a copy of its own, for the sink alone.
    char *entry = fits ? g_messageLog.text + g_messageLog.used : (char *)malloc(length + 1);
    if (!entry) {
        g_messageSink(g_messageSinkContext, "?");
        return;
    }
    memcpy(entry, text, length + 1);
    // One entry is one line: a name in it cannot end the line or begin another.
    MaskControlCharacters(entry, length);
    if (g_messageSink)
        g_messageSink(g_messageSinkContext, entry);
    if (!fits) {
        free(entry);
        return;
    }
    g_messageLog.used += (unsigned)length;
    memcpy(g_messageLog.text + g_messageLog.used, ENTRY_SEPARATOR, SEPARATOR_LENGTH + 1);
    g_messageLog.used += SEPARATOR_LENGTH;
}

void LogNamed(const char *before, const char *name, const char *after)
{
    // Static: a frame larger than a page would need a stack probe on Windows.
    static char entry[MESSAGE_LOG_SIZE];
    strcpy(entry, before);
    strncat(entry, name, sizeof entry - 1 - strlen(before) - strlen(after));
    strcat(entry, after);
    LogMessage(entry);
}

void LogOpenFailure(const char *path)
{
    LogMessage("Packwright Error - Could not open file.");
    LogMessage(path);
    LogMessage(" ");
}
