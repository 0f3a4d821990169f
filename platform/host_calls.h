/* host_calls.h: the one list of host calls, each row under its contract. host.h declares
   them from it, the native test build wraps each one at link time (CMake reads the names
   here) and the fake host defines each wrapper from it, so no call is left out of one of
   them. HOST_CALL(result, name, parameters, arguments, failed) is a call that can fail and
   then returns `failed`; HOST_ANSWER(result, name, parameters, arguments) one whose contract
   has no failure. The result and name stay on a row's first line, where CMake reads them.
   No include guard: a reader defines both macros, includes this, and undefines them. */

// Full path of the running program. 0, or -1 when it cannot be had or needs pathSize or more.
HOST_CALL(int, HostOwnPath, (char *path, int pathSize), (path, pathSize), -1)

// Opens the running program for reading, however its path is spelt and however long it is
// (on Windows through the wide path, so that a name outside the ANSI code page works). Null
// when it cannot be opened.
HOST_CALL(HostFile, HostOpenOwnFile, (void), (), nullptr)

// Full path of `name` against the current directory. 0, or -1 when it does not fit.
HOST_CALL(int, HostFullPath, (const char *name, char *path, int pathSize), (name, path, pathSize), -1)

// 1 when `c` ends one part of a path: on Windows a backslash or a forward slash, natively a
// forward slash only (a backslash is then part of a name).
HOST_ANSWER(int, HostIsPathSeparator, (char c), (c))

// Spells `fileName`, a name spelt as `spelling` (a PathSpelling) says, as a record stores it:
// in the Windows ANSI code page, Windows-1252 here. A UTF-8 name is made Windows-1252, and so
// natively is a name as the file system gives it; a Windows-1252 name, and on Windows one as
// the file system gives it, keeps its bytes. 0; -1 when it needs recordNameSize bytes or
// more; -2 when it has no such spelling.
HOST_CALL(int, HostRecordName, (const char *fileName, int spelling, char *recordName, int recordNameSize),
          (fileName, spelling, recordName, recordNameSize), -1)

// 1 when both paths name one existing file (however spelt), 0 otherwise.
HOST_ANSWER(int, HostSameFile, (const char *first, const char *second), (first, second))

// 1 when two open files are one file, however their paths were spelt; 0 otherwise.
HOST_ANSWER(int, HostSameOpenFile, (HostFile first, HostFile second), (first, second))

// 1 when `path` names the same place whatever the current folder and drive: on Windows a
// drive letter, a colon and a separator, or a UNC path "\\server\share..." ('/' and '\'
// both separate there); natively a leading '/'. 0 otherwise.
HOST_ANSWER(int, HostIsAbsolutePath, (const char *path), (path))

// 1 when `path` names an existing folder, 0 otherwise.
HOST_ANSWER(int, HostIsFolder, (const char *path), (path))

// Opens an existing file for reading, at its start. Natively null, without waiting, for
// what is no regular file whose length the system knows: a folder, a device, a pipe, /proc.
HOST_CALL(HostFile, HostOpenRead, (const char *path), (path), nullptr)

// HostOpenRead and HostFullPath for a UTF-8 path (the full path in UTF-8 too). On Windows
// they go through the wide path, so that any name works on any ANSI code page; natively a
// UTF-8 path is what the file system takes.
HOST_CALL(HostFile, HostOpenReadUtf8, (const char *path), (path), nullptr)
HOST_CALL(int, HostFullPathUtf8, (const char *name, char *path, int pathSize), (name, path, pathSize), -1)

// Opens for reading `path` spelt as `spelling` says: as HostOpenRead or HostOpenReadUtf8
// does, and a Windows-1252 path on Windows as HostOpenRead does (the ANSI code page);
// natively by its UTF-8 spelling, the name such a file has here (and under Wine), or when no
// file has that name, by its bytes as they stand.
HOST_CALL(HostFile, HostOpenSpelt, (const char *path, int spelling), (path, spelling), nullptr)

// 1 when the message log shows UTF-8 as it stands (the native tool prints it; the paths and
// names of a Windows-1252 command file stand in it as spelt there), 0 when it is shown in the
// ANSI code page and a UTF-8 path is logged as its Windows-1252 spelling.
HOST_ANSWER(int, HostLogsUtf8, (void), ())

// Opens a file for reading and writing, created when missing and never truncated, at its start.
HOST_CALL(HostFile, HostOpenUpdate, (const char *path), (path), nullptr)

// Creates a file that must not exist yet, for reading and writing, that goes again when it is
// closed unless HostKeepFile keeps it; on Windows also when the program ends without closing
// it, killed or not. Null when it exists or cannot be made.
HOST_CALL(HostFile, HostCreateNew, (const char *path), (path), nullptr)

// Makes a file that HostCreateNew made stay when it is closed. 0 or -1.
HOST_CALL(int, HostKeepFile, (HostFile file), (file), -1)

// Reads up to `size` bytes. The count read, fewer only at the end of the file; -1 on error.
HOST_CALL(int, HostRead, (HostFile file, void *buffer, int size), (file, buffer, size), -1)

// Writes all `size` bytes. 0, or -1 when not all of them were written.
HOST_CALL(int, HostWrite, (HostFile file, const void *buffer, int size), (file, buffer, size), -1)

// Moves to `offset` bytes from the start. 0 or -1.
HOST_CALL(int, HostSeek, (HostFile file, long long offset), (file, offset), -1)

// The file's length in bytes as the system keeps it, or -1. Natively, for a file opened only
// for reading, the length it had when it was opened (what a reader copies either way).
HOST_CALL(long long, HostFileLength, (HostFile file), (file), -1)

// Cuts the open file back (or extends it with zeros) to `length` bytes and leaves the
// position there, at the new end. 0 or -1 (the position is then not known).
HOST_CALL(int, HostSetFileLength, (HostFile file, long long length), (file, length), -1)

// Closes the file; 0 when everything written reached the system, else -1.
HOST_CALL(int, HostClose, (HostFile file), (file), -1)

// Deletes a file. 0 or -1.
HOST_CALL(int, HostRemoveFile, (const char *path), (path), -1)

// Moves `from` over `to`, replacing a file already there in one step; natively `from` first
// takes the permissions of the file it replaces. 0 or -1.
HOST_CALL(int, HostReplaceFile, (const char *from, const char *to), (from, to), -1)

// From now on, a fault the system would ask about in a window of its own (a drive not
// ready, a library that is not a program) fails the call instead.
HOST_ANSWER(void, HostQuietErrors, (void), ())

// Makes the folder `path` inside an existing one. 0, or -1 when not made (one already there
// included).
HOST_CALL(int, HostMakeFolder, (const char *path), (path), -1)

// The system's code for why the host call that just failed did (errno; on Windows
// GetLastError), to be read before any other call.
HOST_ANSWER(int, HostLastError, (void), ())

// The system's words for an error code of HostLastError, without a final full stop, in
// text (textSize bytes, NUL-terminated, cut to fit).
HOST_ANSWER(void, HostErrorText, (int error, char *text, int textSize), (error, text, textSize))

// Milliseconds on a clock that only moves forward (it wraps after about 49 days, so compare
// differences of two readings, never the readings themselves).
HOST_ANSWER(unsigned, HostTicks, (void), ())
