/* host.h: the operating-system services the portable code uses, bulk file I/O included.
   host_win32.cpp implements them for the product, host_posix.cpp natively. They are plain C
   symbols so that the native tests can wrap any of them at link time and make it fail.
   Strings are ANSI and NUL-terminated; ...Size is a capacity in bytes. */
#ifndef PACKWRIGHT_HOST_H
#define PACKWRIGHT_HOST_H

// An open file; null when an open failed. Reads and writes move one position.
typedef struct HostFileHandle *HostFile;

extern "C" {

// Full path of the running program. 0, or -1 when it cannot be had or needs pathSize or more.
int HostOwnPath(char *path, int pathSize);

// Opens the running program for reading, however its path is spelt and however long it is
// (on Windows through the wide path, so that a name outside the ANSI code page works). Null
// when it cannot be opened.
HostFile HostOpenOwnFile(void);

// Full path of `name` against the current directory. 0, or -1 when it does not fit.
int HostFullPath(const char *name, char *path, int pathSize);

// 1 when `c` ends one part of a path: on Windows a backslash or a forward slash, natively a
// forward slash only (a backslash is then part of a name).
int HostIsPathSeparator(char c);

// How a path handed to the file calls is spelt: as the calls above take it (in the Windows
// ANSI code page; natively as the file system spells names), in UTF-8, as a UTF-8 command
// file names its files, or in Windows-1252, as any other command file does.
enum PathSpelling { PATH_HOST = 0, PATH_UTF8 = 1, PATH_WINDOWS1252 = 2 };

// Spells `fileName`, a name spelt as `spelling` (a PathSpelling) says, as a record stores it:
// in the Windows ANSI code page, Windows-1252 here. A UTF-8 name is made Windows-1252, and so
// natively is a name as the file system gives it; a Windows-1252 name, and on Windows one as
// the file system gives it, keeps its bytes. 0; -1 when it needs recordNameSize bytes or
// more; -2 when it has no such spelling.
int HostRecordName(const char *fileName, int spelling, char *recordName, int recordNameSize);

// 1 when both paths name one existing file (however spelt), 0 otherwise.
int HostSameFile(const char *first, const char *second);

// 1 when two open files are one file, however their paths were spelt; 0 otherwise.
int HostSameOpenFile(HostFile first, HostFile second);

// 1 when `path` names the same place whatever the current folder and drive: on Windows a
// drive letter, a colon and a separator, or a UNC path "\\server\share..." ('/' and '\'
// both separate there); natively a leading '/'. 0 otherwise.
int HostIsAbsolutePath(const char *path);

// 1 when `path` names an existing folder, 0 otherwise.
int HostIsFolder(const char *path);

// Opens an existing file for reading, at its start. Natively null, without waiting, for
// what is no regular file whose length the system knows: a folder, a device, a pipe, /proc.
HostFile HostOpenRead(const char *path);

// HostOpenRead and HostFullPath for a UTF-8 path (the full path in UTF-8 too). On Windows
// they go through the wide path, so that any name works on any ANSI code page; natively a
// UTF-8 path is what the file system takes.
HostFile HostOpenReadUtf8(const char *path);
int HostFullPathUtf8(const char *name, char *path, int pathSize);

// Opens for reading `path` spelt as `spelling` says: as HostOpenRead or HostOpenReadUtf8
// does, and a Windows-1252 path on Windows as HostOpenRead does (the ANSI code page);
// natively by its UTF-8 spelling, the name such a file has here (and under Wine), or when no
// file has that name, by its bytes as they stand.
HostFile HostOpenSpelt(const char *path, int spelling);

// 1 when the message log shows UTF-8 as it stands (the native tool prints it; the paths and
// names of a Windows-1252 command file stand in it as spelt there), 0 when it is shown in the
// ANSI code page and a UTF-8 path is logged as its Windows-1252 spelling.
int HostLogsUtf8(void);

// Opens a file for reading and writing, created when missing and never truncated, at its start.
HostFile HostOpenUpdate(const char *path);

// Creates a file that must not exist yet, for reading and writing, that goes again when it is
// closed unless HostKeepFile keeps it; on Windows also when the program ends without closing
// it, killed or not. Null when it exists or cannot be made.
HostFile HostCreateNew(const char *path);

// Makes a file that HostCreateNew made stay when it is closed. 0 or -1.
int HostKeepFile(HostFile file);

// Reads up to `size` bytes. The count read, fewer only at the end of the file; -1 on error.
int HostRead(HostFile file, void *buffer, int size);

// Writes all `size` bytes. 0, or -1 when not all of them were written.
int HostWrite(HostFile file, const void *buffer, int size);

// Moves to `offset` bytes from the start. 0 or -1.
int HostSeek(HostFile file, long long offset);

// The file's length in bytes as the system keeps it, or -1. Natively, for a file opened only
// for reading, the length it had when it was opened (what a reader copies either way).
long long HostFileLength(HostFile file);

// Cuts the open file back (or extends it with zeros) to `length` bytes and leaves the
// position there, at the new end. 0 or -1 (the position is then not known).
int HostSetFileLength(HostFile file, long long length);

// Closes the file; 0 when everything written reached the system, else -1.
int HostClose(HostFile file);

// Deletes a file. 0 or -1.
int HostRemoveFile(const char *path);

// Moves `from` over `to`, replacing a file already there in one step; natively `from` first
// takes the permissions of the file it replaces. 0 or -1.
int HostReplaceFile(const char *from, const char *to);

// From now on, a fault the system would ask about in a window of its own (a drive not
// ready, a library that is not a program) fails the call instead.
void HostQuietErrors(void);

// Makes the folder `path` inside an existing one. 0, or -1 when not made (one already there
// included).
int HostMakeFolder(const char *path);

// The system's code for why the host call that just failed did (errno; on Windows
// GetLastError), to be read before any other call.
int HostLastError(void);

// The system's words for an error code of HostLastError, without a final full stop, in
// text (textSize bytes, NUL-terminated, cut to fit).
void HostErrorText(int error, char *text, int textSize);

// Milliseconds on a clock that only moves forward (it wraps after about 49 days, so compare
// differences of two readings, never the readings themselves).
unsigned HostTicks(void);

}

#endif
