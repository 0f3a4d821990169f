/* extract.h: writes the picked files into the install folder, showing information texts
   at their place among them. */
#ifndef PACKWRIGHT_EXTRACT_H
#define PACKWRIGHT_EXTRACT_H

#include "payload/setup_format.h"

// 1 when `name` may be written inside the install folder: not empty, not "." or "..",
// no "\", "/" or ":".
int IsPlainFileName(const char *name);

// Walks the payload of `setupPath`; `installFolder` ends with a separator. Always 0; the
// outcome of each file goes to the message log.
int ExtractPayload(const char *setupPath, const char *installFolder, const FileList *files,
                   int count);

#endif
