/* message_log.h: the one report text of a run, shown by the message dialog.
   Parts that do the work append lines; only the dialogs show them. */
#ifndef PACKWRIGHT_MESSAGE_LOG_H
#define PACKWRIGHT_MESSAGE_LOG_H

enum { MESSAGE_LOG_SIZE = 5000 };

struct MessageLog {
    char text[MESSAGE_LOG_SIZE];  // NUL-terminated; entries end with "\r\r\n"
    unsigned used;                // bytes in use, terminating NUL not counted; always < 5000
};

extern MessageLog g_messageLog;

// Receives each entry as it is logged, masked as the log keeps it, before and whether or not
// it fits the log; "?" for one too long for the log when no memory is left to mask it.
typedef void (*MessageSink)(void *context, const char *text);

// Sets the sink that sees every entry from now on (null for none), and the context it is
// passed. The interactive program sets none; a silent run writes each entry to its log file,
// the native tool prints it, so that none is lost to the log's 5000 bytes.
void SetMessageSink(MessageSink sink, void *context);

// Zeroes the whole log. Called once at start-up.
void ClearMessageLog(void);

// Appends text and its "\r\r\n" separator when both and the NUL fit; otherwise drops it silently.
// Control characters in text are appended as '?', so every entry stays one line.
void LogMessage(const char *text);

// Logs `before`, `name` and `after` as one entry. The name (a path or a name from a command
// file or a setup, of any length) is cut where the entry would outgrow the log, which could
// never hold it, so that no name overruns the line it is built in.
void LogNamed(const char *before, const char *name, const char *after);

// Logs the three entries of a failed open: the error line, the path, a single blank.
void LogOpenFailure(const char *path);

#endif
