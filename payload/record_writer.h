/* record_writer.h: appends records to the end of a setup, each whole or not at all. A
   signed setup loses its signature first, since records behind a certificate table are
   never reached; if the append fails, the file is put back byte for byte. */
#ifndef PACKWRIGHT_RECORD_WRITER_H
#define PACKWRIGHT_RECORD_WRITER_H

#include "payload/pe_image.h"
#include "platform/host.h"

// A setup opened for one appended record, with what it takes to put it back as it was.
struct SetupAppend {
    HostFile file;
    const char *path;
    long long recordsStart;       // where the new record goes
    int fileRecords;              // REC_FILE records the setup holds already
    int wasSigned;
    PeSignature signature;        // where the removed signature was, when wasSigned
    unsigned char savedFields[SECURITY_ENTRY_SIZE + 4];  // security entry, then checksum
    char *savedTail;              // the bytes cut off from recordsStart on (padding, table)
    long long savedTailLength;
};

// Opens the setup (created when missing) and makes it ready for a record at the end of its
// records. 0; or -1 with the three open-failure entries logged for the setup.
int BeginAppend(const char *setupPath, SetupAppend *append);

// Closes the setup. When the record did not reach the disk whole (`written` is 0, or the
// close fails) the setup is put back as it was before BeginAppend. 0 when the record stands
// (and the removed signature logged, if there was one), else -1; logs nothing else.
int FinishAppend(SetupAppend *append, int written);

// Appends `filePath` as a REC_FILE record named after its final path component and logs
// "<name> (added)". On any failure the setup is left as it was, the three open-failure
// entries are logged, and -1 is returned.
int AppendFileRecord(const char *setupPath, const char *filePath);

// Writes a text record of `type` with text[0..length) into a begun append. 0, or -1 when
// a write failed or the setup would grow past 2^31 - 1 bytes.
int AppendTextRecord(SetupAppend *append, int type, const char *text, int length);

#endif
