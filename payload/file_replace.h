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
// tempPath (TEMP_PATH_SIZE bytes). Null when none can be made. A name that a file already
// has, whatever it is, is passed over and that file left alone. Until CommitTemp moves it
// into place, the temporary goes with its handle: on Windows even when the program is
// killed, so that no run leaves one behind and none has to be swept away by name.
HostFile CreateTempBeside(const char *target, char *tempPath);

// Closes `temp`; when `complete` and the close succeeds, moves it over `target`. Otherwise
// removes it and leaves `target` as it was. 0 when `target` now holds the new bytes.
int CommitTemp(HostFile temp, const char *tempPath, const char *target, int complete);

#endif
