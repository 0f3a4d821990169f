/* extract.h: writes the picked files into the install folder, showing information texts
   at their place among them. */
#ifndef PACKWRIGHT_EXTRACT_H
#define PACKWRIGHT_EXTRACT_H

#include "payload/scan.h"
#include "payload/setup_format.h"
#include "platform/host.h"

// Shows a licence (MODE_LICENSE) or an information text (MODE_NOTICE) as ShowMessageDialog
// does: 0 for "&Agree" or OK, 1 for declined or closed. `context` is the caller's, passed on.
typedef int (*ShowTextCall)(void *context, const char *text, int mode);

// Logs `prefix` + name + `suffix` as one entry of the message log, cut to 299 characters.
void LogOutcome(const char *prefix, const char *name, const char *suffix);

// How an extraction reports, as bits: whether it may show its window while a long copy runs
// (ui/dialogs.h's ShowCopyProgress; a run that must show no window leaves the bit out), and
// whether a file that is not installed because its record is damaged gets a second line
// saying why (a log file has it; the report dialog keeps one line a file).
enum ExtractOptions { EXTRACT_NO_PROGRESS = 0, EXTRACT_SHOW_PROGRESS = 1, EXTRACT_SAY_WHY = 2 };

// Walks the payload of the opened setup; `installFolder` ends with a separator. Information
// texts go to showText, with `context`. The outcome of each file goes to the message log
// ("Error in setup file." when the setup could not be opened). 0 when every picked file was
// installed; -1 when one was not, the setup could not be read, or the user stopped the walk.
// The window, if it showed, is closed again before the call returns.
int ExtractPayload(const SetupPayload *setup, const char *installFolder, const FileList *files, int count,
                   ShowTextCall showText, void *context, int options);

#endif
