#include <gtest/gtest.h>

#include "payload/plain_file_name.h"

// What Windows would not store as a plain file in the install folder, and the names next to
// them that it would: a refusal too many costs a user a file as surely as one too few.
TEST(IsPlainFileName, RefusesDevicesOddEndingsAndForbiddenCharacters)
{
    const char *refused[] = {
        "CON", "con", "Con.txt", "NUL.prc", "nul.tar.gz", "AUX", "PRN.x", "COM0", "com9.pdb",
        "LPT0", "lpt5.prc", "CONIN$", "conout$.pdb", "COM1 .prc", "NUL  ", "a.prc.", "b.pdb ",
        "..x.", "tab\tname.prc", "\x01.prc", "x\x1f", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b",
        // Windows-1252 superscripts one, two, three: Windows reads them as port digits.
        "COM\xb9.prc", "lpt\xb2", "Com\xb3.pdb",
        // Every blank before the dot is dropped, however many make the base long.
        "CON      .prc", "Aux        .pdb", "prn          .x",
    };
    const char *plain[] = {
        "CONSOLE.prc", "COM10.prc", "LPT.pdb", "COMX", "NULL.prc", "AUX1.pdb", "x.CON",
        "my con.prc", "CONOUT$X", "CONIN", "a b.prc", ".hidden.prc", " lead.prc", "\x7f.prc",
        "Caf\xe9.prc", "COM\xb4.prc", "LPT\xb9\xb9",
    };
    for (const char *name : refused)
        EXPECT_EQ(0, IsPlainFileName(name)) << "refused: " << name;
    for (const char *name : plain)
        EXPECT_EQ(1, IsPlainFileName(name)) << "plain: " << name;
}

TEST(IsPlainFileName, AcceptsOnlyNamesInsideTheFolder)
{
    const struct { const char *name; int plain; } cases[] = {
        { "App.prc", 1 }, { "..db.pdb", 1 }, { "Caf\xe9.pqa", 1 }, { "", 0 }, { ".", 0 },
        { "..", 0 }, { "a\\b", 0 }, { "a/b", 0 }, { "C:x", 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << c.name;
}
