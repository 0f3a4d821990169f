/* plain_file_name.cpp: the one test of whether a name is a plain file to Windows. The
   installer asks it before it writes a file record, and every writer before it adds one, so
   that no setup carries a file its installer would refuse. */
#include "payload/plain_file_name.h"

#include <string.h>

#include "platform/host.h"
#include "text/tokens.h"

enum { DEVICE_NAME_SIZE = 8 };

static const char *const deviceNames[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };

// 1 for the digits of a port name. Windows counts the superscripts one, two and three
// (0xB9, 0xB2, 0xB3 in Windows-1252, as in ISO 8859-1) as digits there too: "COM\xb9" is COM1.
static int IsPortDigit(char c)
{
    return (c >= '0' && c <= '9') || c == '\xb9' || c == '\xb2' || c == '\xb3';
}

// 1 when `name` opens a device whatever its extension: Windows looks at the part before the
// first dot, trailing blanks dropped.
static int IsDeviceName(const char *name)
{
    // However many blanks stand before the dot: "CON      .prc" is CON as well.
    size_t length = strcspn(name, ".");
    while (length > 0 && name[length - 1] == ' ')
        --length;
    if (length >= DEVICE_NAME_SIZE)
        return 0;  // longer than any device name
    char base[DEVICE_NAME_SIZE];
    for (size_t i = 0; i < length; ++i)
        base[i] = UpperAscii(name[i]);
    base[length] = '\0';
    for (const char *device : deviceNames)
        if (strcmp(base, device) == 0)
            return 1;
    return length == 4 && (memcmp(base, "COM", 3) == 0 || memcmp(base, "LPT", 3) == 0) &&
           IsPortDigit(base[3]);
}

int IsPlainFileName(const char *name)
{
    size_t length = strlen(name);
    if (length == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return 0;
    for (const char *p = name; *p; ++p)
        if ((unsigned char)*p < 32 || strchr("\\/:<>\"|?*", *p))
            return 0;
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return 0;
    return !IsDeviceName(name);
}

const char *FinalComponent(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (HostIsPathSeparator(*p))
            name = p + 1;
    return name;
}
