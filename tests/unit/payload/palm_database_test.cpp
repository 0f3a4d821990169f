#include <gtest/gtest.h>

#include <string>

#include "payload/palm_database.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

static std::string Big16(unsigned value)
{
    return std::string{ (char)(value >> 8), (char)value };
}

static std::string Big32(unsigned long value)
{
    return Big16((unsigned)(value >> 16)) + Big16((unsigned)value);
}

// A Palm database made byte by byte: header, record list, then each record's data. A
// record database's entries are offset, attributes, 3-byte unique id; a resource
// database's are type, id, offset.
static std::string Database(const std::string &name, unsigned attributes, const std::string &type,
                            const std::string &creator, const std::vector<std::string> &records)
{
    bool resource = attributes & 1;
    std::string header = name;
    header.resize(32, '\0');
    header += Big16(attributes) + Big16(1) + Big32(0) + Big32(0) + Big32(0) + Big32(0);
    header += Big32(0) + Big32(0) + type + creator + Big32(0) + Big32(0) + Big16((unsigned)records.size());
    size_t offset = header.size() + records.size() * (resource ? 10 : 8) + 2;
    std::string list, data;
    for (size_t i = 0; i < records.size(); ++i) {
        list += resource ? "code" + Big16((unsigned)i) + Big32(offset) : Big32(offset) + std::string("\x40\0\0", 3) + (char)i;
        offset += records[i].size();
        data += records[i];
    }
    return header + list + std::string(2, '\0') + data;
}

struct Checked {
    int check;
    PalmDatabaseInfo info;
};

// Checks `bytes` placed after a few bytes of something else, as a record's data lies in a setup.
static Checked Check(const std::string &bytes)
{
    ScratchFolder folder;
    WriteBytes(folder.File("db"), "lead" + bytes + "trail");
    OpenedFile file(folder.File("db"));
    Checked checked;
    checked.check = CheckPalmDatabase(file.file, 4, (long long)bytes.size(), &checked.info);
    return checked;
}

TEST(CheckPalmDatabase, ReadsAWellFormedRecordAndResourceDatabase)
{
    Checked records = Check(Database("ToDoDB", 0x0008, "DATA", "todo", { "one", "", "three" }));
    EXPECT_EQ(PALM_WELL_FORMED, records.check);
    EXPECT_STREQ("ToDoDB", records.info.name);
    EXPECT_STREQ("DATA", records.info.type);
    EXPECT_STREQ("todo", records.info.creator);
    EXPECT_EQ(3, records.info.recordCount);
    EXPECT_EQ(0, records.info.isResource);

    Checked resources = Check(Database("Hello, World", 0x0001, "appl", "WRLD", { "code0", "data" }));
    EXPECT_EQ(PALM_WELL_FORMED, resources.check);
    EXPECT_EQ(1, resources.info.isResource);
    EXPECT_EQ(2, resources.info.recordCount);
    EXPECT_EQ(PALM_WELL_FORMED, Check(Database("Empty", 0, "DATA", "test", {})).check);
}

TEST(CheckPalmDatabase, FindsEachFault)
{
    std::string good = Database("Name", 0, "DATA", "test", { "aaaa", "bbbb" });
    std::string resource = Database("Name", 1, "appl", "test", { "aaaa", "bbbb" });
    // The record list starts at 78; entry i's offset is at 78 + 8i (78 + 10i + 6 for resources).
    auto with = [](std::string bytes, size_t at, const std::string &value) { return bytes.replace(at, value.size(), value); };
    const struct { const char *what; std::string bytes; int check; int badEntry; } cases[] = {
        { "cut inside the header", good.substr(0, 77), PALM_NO_HEADER, -1 },
        { "name without its NUL", with(good, 0, std::string(32, 'n')), PALM_NAME_UNTERMINATED, -1 },
        { "empty name", with(good, 0, std::string(4, '\0')), PALM_NAME_EMPTY, -1 },
        { "type with a control byte", with(good, 60, "DA\nA"), PALM_TYPE_NOT_PRINTABLE, -1 },
        { "creator above 0x7E", with(good, 64, "te\x80t"), PALM_CREATOR_NOT_PRINTABLE, -1 },
        { "more entries than bytes", with(good, 76, Big16(2000)), PALM_LIST_PAST_END, -1 },
        { "cut inside the list", good.substr(0, 90), PALM_LIST_PAST_END, -1 },
        { "offset inside the list", with(good, 86, Big32(80)), PALM_OFFSET_IN_LIST, 1 },
        { "offset past the end", with(good, 86, Big32(good.size() + 1)), PALM_OFFSET_PAST_END, 1 },
        { "offsets descending", with(good, 78, Big32(good.size() - 1)), PALM_OFFSETS_DESCENDING, 1 },
        { "cut before the last record", good.substr(0, good.size() - 5), PALM_OFFSET_PAST_END, 1 },
        { "resource offset past the end", with(resource, 94, Big32(resource.size() + 9)), PALM_OFFSET_PAST_END, 1 },
        { "resource database read with record entries",
          with(with(resource, 32, Big16(0)), 76, Big16(3)), PALM_OFFSET_PAST_END, 0 },  // "code" as an offset
        { "application block inside the list", with(good, 52, Big32(80)), PALM_BLOCK_OUT_OF_PLACE, -1 },
        { "sort block after the first record", with(good, 56, Big32(good.size() - 2)), PALM_BLOCK_OUT_OF_PLACE, -1 },
    };
    for (const auto &c : cases) {
        Checked checked = Check(c.bytes);
        EXPECT_EQ(c.check, checked.check) << c.what;
        EXPECT_EQ(c.badEntry, checked.info.badEntry) << c.what;
        EXPECT_STRNE("unknown fault", PalmCheckText(checked.check));
    }
    // The last record may be empty: its offset is then the end itself.
    EXPECT_EQ(PALM_WELL_FORMED, Check(Database("Name", 0, "DATA", "test", { "aaaa", "" })).check);
    std::string blocks = with(with(good, 52, Big32(96)), 56, Big32(96));
    EXPECT_EQ(PALM_WELL_FORMED, Check(blocks).check) << "blocks right after the list";
}
