/* host_posix.cpp: the host services on a POSIX system (Linux, macOS), for the native
   packwright tool and the native tests. Thin wrappers over the system calls; the portable
   code decides what a failure means. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/host.h"
#include "text/windows1252.h"

// An open file: its descriptor, and which file it is, taken once when it was opened, so
// that asking whether two open files are one costs no further call (the compile asks it of
// every file it adds). A file opened only for reading also keeps the length it had then,
// which is what a reader takes (-1 for one opened to be written, whose length is asked).
// A file that HostCreateNew made keeps its path until HostKeepFile, to be removed at its close.
struct HostFileHandle {
    int descriptor;
    dev_t device;
    ino_t inode;
    long long readLength;
    char *removeAtClose;
};

// The handle of a descriptor just opened, whose status is `status`; null, with the
// descriptor closed and errno kept, when there is none or no handle can be had.
static HostFile FromOpened(int descriptor, const struct stat *status, long long readLength)
{
    if (descriptor < 0)
        return NULL;
    HostFile file = (HostFile)malloc(sizeof *file);
    if (!file) {
        close(descriptor);
        errno = ENOMEM;
        return NULL;
    }
    file->descriptor = descriptor;
    file->device = status->st_dev;
    file->inode = status->st_ino;
    file->readLength = readLength;
    file->removeAtClose = NULL;
    return file;
}

static HostFile FromDescriptor(int descriptor)
{
    struct stat status;
    if (descriptor >= 0 && fstat(descriptor, &status) != 0) {
        int error = errno;
        close(descriptor);
        errno = error;
        return NULL;
    }
    return FromOpened(descriptor, &status, -1);
}

static int ToDescriptor(HostFile file)
{
    return file->descriptor;
}

static int CopyOut(const char *text, char *path, int pathSize)
{
    size_t length = strlen(text);
    if (length >= (size_t)pathSize) {
        path[0] = '\0';
        return -1;
    }
    memcpy(path, text, length + 1);
    return 0;
}

int HostOwnPath(char *path, int pathSize)
{
    // Linux names the running program here; elsewhere there is no portable way, and the
    // native tool never needs it.
    char link[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
    if (length <= 0) {
        path[0] = '\0';
        return -1;
    }
    link[length] = '\0';
    return CopyOut(link, path, pathSize);
}

HostFile HostOpenOwnFile(void)
{
    char path[PATH_MAX];
    if (HostOwnPath(path, sizeof path) != 0)
        return NULL;
    return HostOpenRead(path);
}

int HostFullPath(const char *name, char *path, int pathSize)
{
    if (name[0] == '/')
        return CopyOut(name, path, pathSize);
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd) || strlen(cwd) + 1 + strlen(name) >= (size_t)pathSize) {
        path[0] = '\0';
        return -1;
    }
    snprintf(path, (size_t)pathSize, "%s/%s", cwd, name);
    return 0;
}

int HostIsPathSeparator(char c)
{
    return c == '/';
}

int HostRecordName(const char *fileName, int spelling, char *recordName, int recordNameSize)
{
    // The file system's names are UTF-8 here; records keep the Windows code page's bytes.
    if (spelling != PATH_WINDOWS1252)
        return Utf8ToWindows1252(fileName, recordName, recordNameSize);
    return CopyOut(fileName, recordName, recordNameSize);
}

int HostSameFile(const char *first, const char *second)
{
    struct stat a, b;
    if (stat(first, &a) != 0 || stat(second, &b) != 0)
        return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int HostSameOpenFile(HostFile first, HostFile second)
{
    return first->device == second->device && first->inode == second->inode;
}

int HostIsAbsolutePath(const char *path)
{
    return path[0] == '/';
}

// 1 when the open descriptor is a regular file whose length the system knows. The files of
// /proc and /sys say they are regular and 0 bytes long, yet read as text.
// Sets errno for HostLastError when not: EISDIR for a folder, EINVAL for anything else.
static int IsRegularWithLength(int descriptor, struct stat *status)
{
    if (fstat(descriptor, status) != 0)
        return 0;
    char probe;
    if (S_ISREG(status->st_mode) && (status->st_size > 0 || pread(descriptor, &probe, 1, 0) == 0))
        return 1;
    errno = S_ISDIR(status->st_mode) ? EISDIR : EINVAL;
    return 0;
}

int HostIsFolder(const char *path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

HostFile HostOpenRead(const char *path)
{
    // Without blocking: opening a pipe for reading would wait for a writer. Folders, devices
    // and pipes are refused, since what a reader takes is the length the system gives.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK);
    if (descriptor < 0)
        return NULL;
    struct stat status;
    if (!IsRegularWithLength(descriptor, &status) || fcntl(descriptor, F_SETFL, 0) != 0) {
        int error = errno;
        close(descriptor);
        errno = error;
        return NULL;
    }
    return FromOpened(descriptor, &status, (long long)status.st_size);
}

HostFile HostOpenReadUtf8(const char *path)
{
    // A UTF-8 path is what the file system takes, and the same files are refused.
    return HostOpenRead(path);
}

HostFile HostOpenSpelt(const char *path, int spelling)
{
    if (spelling != PATH_WINDOWS1252)
        return HostOpenRead(path);
    // Here names are UTF-8, as Wine spells the Windows program's names too; a file whose name
    // is the Windows-1252 bytes themselves is taken only where no UTF-8 name is there.
    char utf8[PATH_MAX];
    if (Windows1252ToUtf8(path, utf8, sizeof utf8) == 0) {
        HostFile file = HostOpenRead(utf8);
        if (file || errno != ENOENT || strcmp(utf8, path) == 0)
            return file;
    }
    return HostOpenRead(path);
}

int HostFullPathUtf8(const char *name, char *path, int pathSize)
{
    return HostFullPath(name, path, pathSize);
}

int HostLogsUtf8(void)
{
    return 1;
}

HostFile HostOpenUpdate(const char *path)
{
    return FromDescriptor(open(path, O_RDWR | O_CREAT, 0666));
}

HostFile HostCreateNew(const char *path)
{
    HostFile file = FromDescriptor(open(path, O_RDWR | O_CREAT | O_EXCL, 0666));
    if (file && !(file->removeAtClose = strdup(path))) {
        unlink(path);
        HostClose(file);
        errno = ENOMEM;
        return NULL;
    }
    return file;
}

int HostKeepFile(HostFile file)
{
    free(file->removeAtClose);
    file->removeAtClose = NULL;
    return 0;
}

int HostRead(HostFile file, void *buffer, int size)
{
    int total = 0;
    while (total < size) {
        ssize_t got = read(ToDescriptor(file), (char *)buffer + total, (size_t)(size - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += (int)got;
    }
    return total;
}

int HostWrite(HostFile file, const void *buffer, int size)
{
    int total = 0;
    while (total < size) {
        ssize_t put = write(ToDescriptor(file), (const char *)buffer + total, (size_t)(size - total));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        total += (int)put;
    }
    return 0;
}

int HostSeek(HostFile file, long long offset)
{
    if (offset < 0)
        return -1;
    return lseek(ToDescriptor(file), (off_t)offset, SEEK_SET) == (off_t)offset ? 0 : -1;
}

long long HostFileLength(HostFile file)
{
    if (file->readLength >= 0)
        return file->readLength;
    struct stat status;
    if (fstat(ToDescriptor(file), &status) != 0)
        return -1;
    return (long long)status.st_size;
}

int HostSetFileLength(HostFile file, long long length)
{
    // ftruncate leaves the position where it was; Windows' SetEndOfFile cuts at the position.
    return ftruncate(ToDescriptor(file), (off_t)length) == 0 ? HostSeek(file, length) : -1;
}

int HostClose(HostFile file)
{
    if (!file)
        return -1;
    // Removing a name never follows a link: what goes is what the name is now.
    if (file->removeAtClose)
        unlink(file->removeAtClose);
    free(file->removeAtClose);
    int closed = close(ToDescriptor(file));
    int error = errno;
    free(file);
    errno = error;
    return closed == 0 ? 0 : -1;
}

int HostRemoveFile(const char *path)
{
    return unlink(path) == 0 ? 0 : -1;
}

int HostReplaceFile(const char *from, const char *to)
{
    // The replacement takes the permissions of the file it replaces (a private 0600 setup
    // stays private, an executable one executable), as an edit in place would keep them. A
    // file system that keeps no modes refuses the change, and decides them itself.
    struct stat replaced;
    if (stat(to, &replaced) == 0 && S_ISREG(replaced.st_mode))
        chmod(from, replaced.st_mode & 0777);
    return rename(from, to) == 0 ? 0 : -1;
}

void HostQuietErrors(void)
{
}

int HostMakeFolder(const char *path)
{
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

int HostLastError(void)
{
    return errno;
}

void HostErrorText(int error, char *text, int textSize)
{
    snprintf(text, (size_t)textSize, "%s", strerror(error));
}

unsigned HostTicks(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned)((unsigned long long)now.tv_sec * 1000u + (unsigned long long)now.tv_nsec / 1000000u);
}
