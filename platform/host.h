/* host.h: the operating-system services the portable code uses, bulk file I/O included.
   host_win32.cpp implements them for the product, host_posix.cpp natively. They are plain C
   symbols so that the native tests can wrap any of them at link time and make it fail; each
   call and its contract is one row of host_calls.h.
   Strings are ANSI and NUL-terminated; ...Size is a capacity in bytes. */
#ifndef PACKWRIGHT_HOST_H
#define PACKWRIGHT_HOST_H

// An open file; null when an open failed. Reads and writes move one position.
typedef struct HostFileHandle *HostFile;

// How a path handed to the file calls is spelt: as HostOpenRead and HostFullPath take it (in
// the Windows ANSI code page; natively as the file system spells names), in UTF-8, as a UTF-8
// command file names its files, or in Windows-1252, as any other command file does.
enum PathSpelling { PATH_HOST = 0, PATH_UTF8 = 1, PATH_WINDOWS1252 = 2 };

extern "C" {
#define HOST_CALL(result, name, parameters, arguments, failed) result name parameters;
#define HOST_ANSWER(result, name, parameters, arguments) result name parameters;
#include "platform/host_calls.h"
#undef HOST_CALL
#undef HOST_ANSWER
}

#endif
