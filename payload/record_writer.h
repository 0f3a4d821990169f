/* record_writer.h: appends records to the end of a setup, each whole or not at all. A
   signed setup loses its signature first, since records behind a certificate table are
   never reached (signature.h); if the append fails, the file is as it was. One append may
   carry several file records (a command file's ~ADD section), so that the setup is opened
   and walked once for all of them; each is logged "(added)" only once the setup has been
   closed with it. */
#ifndef PACKWRIGHT_RECORD_WRITER_H
#define PACKWRIGHT_RECORD_WRITER_H

#include "payload/signature.h"
#include "platform/host.h"

enum { ADDED_NAME_SIZE = 260 };

// Why the last BeginAppend or AddFileRecord failed, beyond the lines it logs.
enum AppendFailure {
    APPEND_SYSTEM = 1,          // a system call failed; systemError says why
    APPEND_TOO_LARGE = 2,       // the record would take the setup past 2^31 - 1 bytes
    APPEND_PATH_TOO_LONG = 3,   // the file's full path needs 260 bytes or more
    APPEND_NAME_TOO_LONG = 4,   // its name needs 256 bytes or more as a record stores it
    APPEND_NO_NAME = 5,         // the path ends in a separator: no name to store
    APPEND_SAME_FILE = 6,       // the file is the setup itself
    APPEND_FILE_LIMIT = 7,      // the setup holds MAX_FILE_ENTRIES files already
    APPEND_NO_SPELLING = 8,     // the name has no spelling in the record code page
    APPEND_NOT_PLAIN_NAME = 9   // Windows would not take the name for a plain file
};

// The names of the file records an append has written, as the file system spells them, for
// their "(added)" lines once the append stands.
struct AddedNames {
    char *names;      // MAX_FILE_ENTRIES names of ADDED_NAME_SIZE bytes, allocated at the first
    int count;
};

// A setup opened for appended records. A setup with a security entry is not written to: its
// records go to an unsigned copy beside it, which replaces it when the append stands. With
// no setup (a check), every step but the writes is taken, as onto the bare program.
struct SetupAppend {
    HostFile setup;
    const char *path;
    HostFile file;                // where the records go: `setup`, or copy.file
    UnsignedCopy copy;
    long long recordsStart;       // where the first new record goes
    long long recordsEnd;         // where the next one goes
    int fileRecords;              // REC_FILE records the setup holds, the new ones counted
    int broken;                   // a failed record could not be cut off again
    AddedNames added;
    int failure;                  // an AppendFailure, after a failed call
    int systemError;              // HostLastError() at the failed call, with APPEND_SYSTEM
    long long lastLength;         // the data length of the last file record
};

// Opens the setup (created when missing) and makes it ready for a record at the end of its
// records. 0; or -1 with the three open-failure entries logged for the setup. A null
// setupPath begins a check: nothing is opened or written, and nothing is logged.
int BeginAppend(const char *setupPath, SetupAppend *append);

// Closes the setup. When the records did not reach the disk whole (`written` is 0, a failed
// record could not be cut off, or the close fails) the setup is left, or put back, as it was
// before BeginAppend. 0 when the records stand, and then logs the removed signature, if there was
// one, and "<name> (added)" for each file record; else -1 and logs nothing. Afterwards only
// `failure`, `systemError` and `path` are left, for the caller's report.
int FinishAppend(SetupAppend *append, int written);

// Writes `filePath`, spelt as `spelling` (a PathSpelling) says, as a REC_FILE record named
// after its final path component after the records of a begun append, whole or cut off
// again; FinishAppend logs its line. 0; else the outcome LogFileFailure reports: -1 the file cannot be read, named or added, -2 a write to
// the setup failed, -3 the setup holds MAX_FILE_ENTRIES files, -4 the name has no spelling
// in the record code page, -5 the name is not a plain file to Windows (IsPlainFileName), so
// that no installer would write it. The name is judged before the file is opened.
int AddFileRecord(SetupAppend *append, const char *filePath, int spelling);

// The name, as the file system spells it, of the last file record AddFileRecord wrote.
const char *LastAddedName(const SetupAppend *append);

// Logs the three open-failure entries for the file an AddFileRecord `outcome` blames (the
// setup for -2, else the added file) and the reason for -3, -4 and -5.
void LogFileFailure(const char *setupPath, const char *filePath, int outcome);

// Appends `filePath` as one REC_FILE record and logs "<name> (added)". On any failure the
// setup is left as it was, LogFileFailure's entries are logged, and -1 is returned.
int AppendFileRecord(const char *setupPath, const char *filePath);

// Writes a text record of `type` with text[0..length) into a begun append. 0, or -1 when
// a write failed or the setup would grow past 2^31 - 1 bytes.
int AppendTextRecord(SetupAppend *append, int type, const char *text, int length);

#endif
