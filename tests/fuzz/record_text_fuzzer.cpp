/* record_text_fuzzer.cpp: loading a text record for display under arbitrary bytes. The
   record stands right after the program bytes; the payload may end before the file does, as
   a signed setup's does. Checked against fuzz_support.h's reading: a text comes back exactly
   when it may be shown, as its bytes with "\n" made "\r\n", and costs what the file holds
   (the fuzz script caps single allocations).
   Input: a 16-bit count of bytes the payload ends before the file's end; then the record. */
#include <stddef.h>
#include <stdint.h>

#include "payload/record_text.h"
#include "payload/scan.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fuzz_support;

enum { PREFIX_BYTES = 2 };

static std::string g_setupPath;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_setupPath = MakeScratchSetup("text");
    return 0;
}

// What LoadRecordText must give for the record at the start of bytes[0, end): the bytes
// present with zeros for the rest, "\n" made "\r\n", NUL-terminated; false for no text.
static bool ExpectedText(const std::string &bytes, long long end, std::string *text)
{
    const unsigned char *header = (const unsigned char *)bytes.data();
    int32_t length = (int32_t)Little32(header + 256);
    if (length < 0 || length == 0x7FFFFFFF)
        return false;
    long long present = end - HEADER_BYTES < length ? end - HEADER_BYTES : length;
    std::string raw = bytes.substr(HEADER_BYTES, (size_t)present);
    int mark = ChecksumMark(header);
    if (mark && (present != length || !ChecksumHolds(header, mark, raw)))
        return false;
    text->clear();
    for (char c : raw) {
        if (c == '\n')
            *text += '\r';
        *text += c;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < PREFIX_BYTES + HEADER_BYTES)
        return 0;
    const std::string record((const char *)data + PREFIX_BYTES, size - PREFIX_BYTES);
    long long cut = data[0] | data[1] << 8;
    long long end = (long long)record.size() - cut < HEADER_BYTES ? HEADER_BYTES : (long long)record.size() - cut;
    WriteScratchPayload(record);

    HostFile file = HostOpenRead(g_setupPath.c_str());
    SetupPayload payload = { file, STUB_BYTES + end, 0, 0 };
    SetupRecordHeader header;
    Check(ReadRecordHeader(&payload, STUB_BYTES, &header) == 0, "header not read");
    char *text = LoadRecordText(&payload, STUB_BYTES, &header);
    HostClose(file);

    std::string expected;
    bool shown = ExpectedText(record, end, &expected);
    Check(shown == (text != nullptr), shown ? "text not loaded" : "text loaded that must be passed over");
    if (text)
        Check(memcmp(text, expected.c_str(), expected.size() + 1) == 0, "loaded text differs");
    free(text);
    return 0;
}
