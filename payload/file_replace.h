/* file_replace.h: writes a file under a temporary name beside its target and moves it over
   the target only once it is whole, so that a failed write never costs the file that was
   there. Used by the installer, the signature's removal and the native tool. */
#ifndef PACKWRIGHT_FILE_REPLACE_H
#define PACKWRIGHT_FILE_REPLACE_H

#include "platform/host.h"

enum { TEMP_PATH_SIZE = 260 };

// Creates a new, empty temporary file in the folder of `target` and writes its path into
// tempPath (TEMP_PATH_SIZE bytes). Null when none can be made.
HostFile CreateTempBeside(const char *target, char *tempPath);

// Closes `temp`; when `complete` and the close succeeds, moves it over `target`. Otherwise
// removes it and leaves `target` as it was. 0 when `target` now holds the new bytes.
int CommitTemp(HostFile temp, const char *tempPath, const char *target, int complete);

#endif
