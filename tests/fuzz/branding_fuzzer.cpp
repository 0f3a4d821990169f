/* branding_fuzzer.cpp: the installer's reading of the author's banner and lines under
   arbitrary setup bytes: LoadBranding, and the verdict on every branding record that verify
   and list ask for. Checked against fuzz_support.h's own walk: the first branding record
   alone counts, and only when it is whole, its checksum holds and its length and parts value
   agree; then the lines and the banner are that record's bytes. The payload may end before
   the file does, as a signed setup's does.
   Input: a 16-bit count of bytes the payload ends before the file's end; then the bytes
   after the program's. */
#include <stddef.h>
#include <stdint.h>

#include "payload/branding.h"
#include "payload/scan.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fuzz_support;

enum { PREFIX_BYTES = 2, LINES_END = 4 + 2 * 256, PIXELS_BYTES = 976 * 51, LINE_BYTES = 256 };

static std::string g_setupPath;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_setupPath = MakeScratchSetup("branding");
    return 0;
}

// What the installer must make of the first branding record `r`, in BrandingUse's numbers:
// its length first, then whether its bytes are all there and checked, then its parts.
static int ExpectedUse(const Record &r)
{
    if (r.length != LINES_END && r.length != LINES_END + PIXELS_BYTES)
        return BRANDING_WRONG_LENGTH;
    if (!r.Sound())
        return BRANDING_DAMAGED;
    int32_t parts = (int32_t)Little32((const unsigned char *)r.data.data());
    bool withBanner = r.length > LINES_END;
    if (parts == 0 || (parts & ~3) != 0 || ((parts & 2) != 0) != withBanner)
        return BRANDING_WRONG_PARTS;
    return BRANDING_USED;
}

// A line as the dialogs get it: the field's bytes up to its first NUL, at most 255 of them.
static std::string Line(const std::string &data, size_t at)
{
    return std::string(data.c_str() + at, strnlen(data.c_str() + at, LINE_BYTES - 1));
}

struct Judged {
    std::vector<std::pair<long long, int>> uses;  // each branding record's offset and verdict
    std::vector<int32_t> parts;
    const SetupPayload *payload;
};

static int JudgeEach(void *context, long long offset, const SetupRecordHeader *header)
{
    Judged *judged = (Judged *)context;
    if (header->type != TYPE_BRANDING)
        return 0;
    int32_t parts = -1;
    judged->uses.push_back({ offset, JudgeBrandingRecord(judged->payload, offset, header, &parts) });
    judged->parts.push_back(parts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < PREFIX_BYTES)
        return 0;
    const std::string payload((const char *)data + PREFIX_BYTES, size - PREFIX_BYTES);
    long long cut = data[0] | data[1] << 8;
    long long end = (long long)payload.size() - cut < 0 ? 0 : (long long)payload.size() - cut;
    WriteScratchPayload(payload);

    std::vector<const Record *> branded;
    const std::vector<Record> records = Walk(payload, 0, end);
    for (const Record &r : records)
        if (r.type == TYPE_BRANDING)
            branded.push_back(&r);

    HostFile file = HostOpenRead(g_setupPath.c_str());
    Check(file != nullptr, "cannot open the scratch setup for reading");
    SetupPayload opened = { file, STUB_BYTES + end, 0, 0 };
    Judged judged;
    judged.payload = &opened;
    long long walkEnd;
    VisitPayload(&opened, JudgeEach, &judged, &walkEnd);
    Branding branding;
    int loaded = LoadBranding(&opened, &branding);
    HostClose(file);

    Check(judged.uses.size() == branded.size(), "branding records judged: " + std::to_string(judged.uses.size()));
    for (size_t i = 0; i < branded.size(); ++i) {
        const Record &r = *branded[i];
        Check(judged.uses[i].first == STUB_BYTES + r.offset, "a branding record judged at another offset");
        int expected = i == 0 ? ExpectedUse(r) : BRANDING_NOT_FIRST;
        Check(judged.uses[i].second == expected, "branding record " + std::to_string(i + 1) + " judged " +
                                                     std::to_string(judged.uses[i].second) + ", not " +
                                                     std::to_string(expected));
        bool partsRead = i == 0 && expected != BRANDING_WRONG_LENGTH && expected != BRANDING_DAMAGED;
        int32_t parts = partsRead ? (int32_t)Little32((const unsigned char *)r.data.data()) : 0;
        Check(judged.parts[i] == parts, "the parts value told of a branding record");
    }

    bool used = !branded.empty() && ExpectedUse(*branded[0]) == BRANDING_USED;
    Check((loaded == 0) == used, used ? "a usable branding record not loaded" : "branding loaded that must be passed over");
    if (loaded == 0) {
        const std::string &bytes = branded[0]->data;
        Check(branding.parts == (int32_t)Little32((const unsigned char *)bytes.data()), "parts differ from the record");
        Check(branding.notice == Line(bytes, 4) && branding.web == Line(bytes, 4 + LINE_BYTES),
              "lines differ from the record");
        bool banner = (branding.parts & BRANDING_BANNER) != 0;
        Check(banner == (branding.banner != nullptr), "banner against its part");
        if (banner)
            Check(memcmp(branding.banner, bytes.data() + LINES_END, PIXELS_BYTES) == 0, "banner differs from the record");
    } else {
        Check(branding.parts == 0 && branding.banner == nullptr, "a branding passed over still holds parts");
    }
    FreeBranding(&branding);
    return 0;
}
