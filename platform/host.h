/* host.h: the operating-system services the portable code uses.
   host_win32.cpp implements them for the product; tests/fakes/host_fake.cpp natively.
   Strings are ANSI and NUL-terminated; ...Size is a capacity in bytes. */
#ifndef PACKWRIGHT_HOST_H
#define PACKWRIGHT_HOST_H

// Full path of the running program. 0, or -1 when it cannot be had or needs pathSize or more.
int HostOwnPath(char *path, int pathSize);

// Full path of `name` against the current directory. 0, or -1 when it does not fit.
int HostFullPath(const char *name, char *path, int pathSize);

// Copies `from` onto `to`, replacing an existing file. 0 or -1.
int HostCopyFile(const char *from, const char *to);

// 1 when both paths name one existing file (however spelt), 0 otherwise.
int HostSameFile(const char *first, const char *second);

// Cuts the file back to `length` bytes. 0 or -1.
int HostTruncateFile(const char *path, long long length);

#endif
