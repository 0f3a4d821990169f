/* file_replace.h: writes a file under a temporary name beside its target and moves it over
   the target only once it is whole, so that a failed write never costs the file that was
   there. Used by the installer, the signature's removal and the native tool. */
#ifndef PACKWRIGHT_FILE_REPLACE_H
#define PACKWRIGHT_FILE_REPLACE_H

#include "platform/host.h"

// A temporary's path, and its longest name, "packwright-999.tmp", with the NUL. A folder of
// at most TEMP_FOLDER_LIMIT bytes, its closing separator included, takes every temporary.
enum { TEMP_PATH_SIZE = 260, TEMP_NAME_SIZE = 19, TEMP_FOLDER_LIMIT = TEMP_PATH_SIZE - TEMP_NAME_SIZE };

// Creates a new, empty temporary file in the folder of `target` and writes its path into
// tempPath (TEMP_PATH_SIZE bytes). Null when none can be made.
HostFile CreateTempBeside(const char *target, char *tempPath);

// Removes the temporaries that runs killed before their end left in `folder` (ending with a
// separator): every file named as CreateTempBeside names them. One still open in another
// running program cannot be removed on Windows, and stays; natively it would be removed, so
// only the installer calls this.
void RemoveStaleTemps(const char *folder);

// Closes `temp`; when `complete` and the close succeeds, moves it over `target`. Otherwise
// removes it and leaves `target` as it was. 0 when `target` now holds the new bytes.
int CommitTemp(HostFile temp, const char *tempPath, const char *target, int complete);

#endif
