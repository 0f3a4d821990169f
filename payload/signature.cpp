/* signature.cpp: the certificate table of a signed setup, and the unsigned copy that takes
   appended records. The walk is scan.cpp's; the PE fields are pe_image.cpp's. */
#include "payload/signature.h"

#include <stdint.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/pe_image.h"

enum { SIGNER_ALIGNMENT = 8 };

// 1 when the file's security entry names a table that starts after the program's bytes and
// lies inside the file, 0 when it names none, -1 when the headers cannot be read.
static int FindTable(HostFile file, long long length, PeSignature *signature)
{
    int headers = ReadPeHeaders(file, length, signature);
    if (headers != 0)
        return headers == -2 ? -1 : 0;
    return signature->tableSize > 0 && signature->tableOffset >= STUB_LENGTH &&
           signature->tableOffset + signature->tableSize <= length;
}

static int NoVisit(void *, long long, const SetupRecordHeader *)
{
    return 0;
}

long long FindPayloadEnd(HostFile file, int *isSigned)
{
    *isSigned = 0;
    long long length = HostFileLength(file);
    PeSignature signature;
    int found = length >= 0 ? FindTable(file, length, &signature) : -1;
    if (found <= 0)
        return found < 0 ? -1 : length;
    // The table counts only where the records before it end.
    SetupPayload before = { file, signature.tableOffset, 1 };
    long long walkEnd;
    int walk = VisitPayload(&before, NoVisit, NULL, &walkEnd);
    if (walk == WALK_UNREADABLE)
        return -1;
    *isSigned = walk == WALK_AT_END;
    return *isSigned ? signature.tableOffset : length;
}

int IsSignerPadding(HostFile file, long long from, long long to)
{
    long long count = to - from;
    unsigned char bytes[SIGNER_ALIGNMENT];
    if (count <= 0 || count >= SIGNER_ALIGNMENT || HostSeek(file, from) != 0 ||
        HostRead(file, bytes, (int)count) != (int)count)
        return 0;
    for (long long i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return 0;
    return 1;
}

int FindAppendPoint(const SetupPayload *payload, int walk, long long walkEnd, long long *appendAt,
                    int *clearEntry)
{
    *clearEntry = 0;
    *appendAt = walk == WALK_AT_END ? walkEnd : payload->end;
    long long length = HostFileLength(payload->file);
    // A table of more than 2^31 - 1 bytes is no signature of a setup; nothing is cut for it.
    if (walk == WALK_UNREADABLE || length < 0 || length - *appendAt > INT32_MAX)
        return -1;
    PeSignature signature;
    int headers = ReadPeHeaders(payload->file, length, &signature);
    if (headers == -2)
        return -1;
    // An entry naming bytes of the program itself is the program's business, not a setup's.
    *clearEntry = headers == 0 && (signature.tableOffset != 0 || signature.tableSize != 0) &&
                  signature.tableOffset + signature.tableSize > STUB_LENGTH;
    return 0;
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

// Copies from[0, length) into a new file beside `besidePath`, its signature fields cleared
// when `clear`. 0 with copy->file open at its end; -1 with nothing left behind.
static int CopyBeside(HostFile from, long long length, int clear, const char *besidePath, UnsignedCopy *copy)
{
    copy->file = CreateTempBeside(besidePath, copy->path);
    if (!copy->file)
        return -1;
    PeSignature signature;
    uint32_t crc = 0;
    int complete = HostSeek(from, 0) == 0 && CopyBytes(from, copy->file, length, &crc) == 0;
    if (complete && clear)
        complete = ReadPeHeaders(copy->file, length, &signature) == 0 &&
                   ClearSignatureFields(copy->file, length, &signature) == 0;
    if (complete)
        return 0;
    CommitTemp(copy->file, copy->path, besidePath, 0);
    copy->file = NULL;
    return -1;
}

int BeginUnsignedCopy(HostFile setup, long long length, const char *setupPath, UnsignedCopy *copy)
{
    return CopyBeside(setup, length, 1, setupPath, copy);
}

int WriteUnsignedCopy(HostFile program, const char *target)
{
    SetupPayload payload;
    if (OpenPayload(program, &payload) != 0)
        return -1;
    long long walkEnd, end;
    int records, fileRecords, clear;
    int walk = WalkPayload(&payload, &records, &fileRecords, &walkEnd);
    UnsignedCopy copy;
    if (FindAppendPoint(&payload, walk, walkEnd, &end, &clear) != 0 ||
        CopyBeside(program, end, clear, target, &copy) != 0)
        return -1;
    return CommitTemp(copy.file, copy.path, target, 1);
}
