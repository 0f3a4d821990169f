/* install_file.h: writes one file record into a folder as a plain file, whole and checked,
   or not at all. Shared by the installer and the native tool's extract. */
#ifndef PACKWRIGHT_INSTALL_FILE_H
#define PACKWRIGHT_INSTALL_FILE_H

#include "payload/byte_copy.h"
#include "payload/scan.h"

// Writes the data of the REC_FILE record whose header, already read as stored, is at
// `offset` as folder + name (`folder` ends with a separator; `name` is header->name, or its
// spelling on a file system that spells names otherwise). The bytes go to a temporary file
// beside the target first; only when their length and, if the record carries one, its
// CRC-32 are right does that file replace the target. 0 when installed; when not, a file
// that was already there keeps its bytes, and the result is -1 when the name is refused or
// the data could not be read, -2 when the file could not be written (HostLastError says
// why), and for a damaged record INSTALL_FILE_CUT_SHORT (its data runs past the payload's
// end) or INSTALL_FILE_MISMATCH (its CRC-32 does not hold). `watch`, when not null, is told
// of each block written.
enum { INSTALL_FILE_CUT_SHORT = -3, INSTALL_FILE_MISMATCH = -4 };
int InstallFileRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                      const char *folder, const char *name, const CopyWatch *watch);

#endif
