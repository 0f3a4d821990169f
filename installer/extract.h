/* extract.h: writes the picked files into the install folder, showing information texts
   at their place among them. */
#ifndef PACKWRIGHT_EXTRACT_H
#define PACKWRIGHT_EXTRACT_H

#include "payload/setup_format.h"
#include "platform/host.h"

// Walks the payload of the open setup; `installFolder` ends with a separator. Always 0; the
// outcome of each file goes to the message log ("Error in setup file." when `setup` is null).
int ExtractPayload(HostFile setup, const char *installFolder, const FileList *files, int count);

#endif
