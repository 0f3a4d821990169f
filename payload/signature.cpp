/* signature.cpp: the certificate table of a signed setup, and the unsigned copy that takes
   appended records. The walk is scan.cpp's; the PE fields are pe_image.cpp's. */
#include "payload/signature.h"

#include <stdint.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/pe_image.h"

enum { SIGNER_ALIGNMENT = 8 };

// 1 when the file's security entry names a table that starts after the program's bytes and
// runs to the end of the file, as a signer appends it; 0 when it names none; -1 when the
// headers cannot be read.
static int FindTable(HostFile file, long long length, PeSignature *signature)
{
    int headers = ReadPeHeaders(file, length, signature);
    if (headers != 0)
        return headers == -2 ? -1 : 0;
    return signature->tableSize > 0 && signature->tableOffset >= STUB_LENGTH &&
           signature->tableOffset + signature->tableSize == length;
}

// Keeps where the record at `offset` ends by its header (its data may run past the bytes).
static int NoteRecordEnd(void *context, long long offset, const SetupRecordHeader *header)
{
    *(long long *)context = offset + RECORD_HEADER_SIZE + header->length;
    return 0;
}

// 1 when file[from, to) is the padding a signing tool writes before the table: 1 to 7 zeros.
static int IsSignerPadding(HostFile file, long long from, long long to)
{
    long long count = to - from;
    uint64_t bytes = 0;  // the padding is fewer than its 8 bytes
    return count > 0 && count < SIGNER_ALIGNMENT && HostSeek(file, from) == 0 &&
           HostRead(file, &bytes, (int)count) == (int)count && bytes == 0;
}

// Where the records of `file` must end, with payload->isSigned and paddingAt set; -1.
static long long FindPayloadEnd(HostFile file, SetupPayload *payload)
{
    long long length = HostFileLength(file);
    PeSignature signature;
    int found = length >= 0 ? FindTable(file, length, &signature) : -1;
    if (found <= 0)
        return found < 0 ? -1 : length;
    // A record whose header lies before the table and whose data runs across its start owns
    // those bytes: the entry is then stale. A header that the table's start cuts off is no
    // record, and ends the walk as a header cut off by the end of an unsigned file does.
    SetupPayload before = { file, signature.tableOffset, 1, 0 };
    long long walkEnd;
    long long lastEnd = STUB_LENGTH;
    if (VisitPayload(&before, NoteRecordEnd, &lastEnd, &walkEnd) == WALK_UNREADABLE)
        return -1;
    payload->isSigned = lastEnd <= signature.tableOffset;
    if (!payload->isSigned)
        return length;
    // Bytes too few for a header that are the signer's zeros are no tail of the records (a
    // walk that ends anywhere else leaves none or 272 and more bytes before the table).
    if (IsSignerPadding(file, walkEnd, signature.tableOffset))
        payload->paddingAt = walkEnd;
    return signature.tableOffset;
}

int OpenPayload(HostFile file, SetupPayload *payload)
{
    payload->file = file;
    payload->isSigned = 0;
    payload->paddingAt = 0;
    payload->end = file ? FindPayloadEnd(file, payload) : -1;
    return payload->end >= 0 ? 0 : -1;
}

int FindAppendPoint(HostFile setup, AppendPoint *point)
{
    SetupPayload payload;
    int records;
    long long walkEnd;
    if (OpenPayload(setup, &payload) != 0)
        return -1;
    int walk = WalkPayload(&payload, &records, &point->fileRecords, &walkEnd);
    point->at = walk == WALK_AT_END ? walkEnd : payload.end;
    long long length = HostFileLength(setup);
    // A table of more than 2^31 - 1 bytes is no signature of a setup; nothing is cut for it.
    if (walk == WALK_UNREADABLE || length < 0 || length - point->at > INT32_MAX)
        return -1;
    PeSignature *signature = &point->signature;
    int headers = ReadPeHeaders(setup, length, signature);
    point->clearEntry = headers == 0 && (signature->tableOffset != 0 || signature->tableSize != 0) &&
                        signature->tableOffset + signature->tableSize > STUB_LENGTH;
    return headers == -2 ? -1 : 0;
}

// Clears the security entry and stores the checksum of the program's bytes without it, as
// the build stored it. 0 or -1.
static int ClearSignatureFields(HostFile file, long long length, const PeSignature *signature)
{
    static const unsigned char zeros[SECURITY_ENTRY_SIZE] = { 0 };
    if (HostSeek(file, signature->securityEntry) != 0 || HostWrite(file, zeros, sizeof zeros) != 0)
        return -1;
    uint32_t checksum;
    long long covered = length < STUB_LENGTH ? length : (long long)STUB_LENGTH;
    if (ComputePeChecksum(file, covered, signature->checksumField, &checksum) != 0)
        return -1;
    unsigned char field[4] = { (unsigned char)checksum, (unsigned char)(checksum >> 8),
                               (unsigned char)(checksum >> 16), (unsigned char)(checksum >> 24) };
    if (HostSeek(file, signature->checksumField) != 0 || HostWrite(file, field, sizeof field) != 0)
        return -1;
    return HostSeek(file, length);
}

int BeginUnsignedCopy(HostFile setup, const AppendPoint *point, const char *setupPath, UnsignedCopy *copy)
{
    copy->file = CreateTempBeside(setupPath, copy->path);
    if (!copy->file)
        return -1;
    uint32_t crc = 0;
    if (HostSeek(setup, 0) == 0 && CopyBytes(setup, copy->file, point->at, &crc, NULL) == 0 &&
        (!point->clearEntry || ClearSignatureFields(copy->file, point->at, &point->signature) == 0))
        return 0;
    CommitTemp(copy->file, copy->path, setupPath, 0);
    copy->file = NULL;
    return -1;
}

int WriteUnsignedCopy(HostFile program, const char *target)
{
    AppendPoint point;
    UnsignedCopy copy;
    if (FindAppendPoint(program, &point) != 0 || BeginUnsignedCopy(program, &point, target, &copy) != 0)
        return -1;
    return CommitTemp(copy.file, copy.path, target, 1);
}
