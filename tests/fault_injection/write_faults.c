// A library the fault tests preload into a program of theirs (never into the game) to make
// one file's writes fail in a chosen way, at a chosen point, the same way on every run.
//
//   VEXBANE_FAULT       enospc      the first write to the file writes half its bytes, every
//                                   later one fails with ENOSPC (a disk that fills up)
//                       kill        the first write to the file writes half its bytes, then
//                                   the process is killed with SIGKILL
//                       no-temp     creating the file with mkstemp/mkostemp fails with EACCES
//                                   (a folder that takes no new file)
//                       read-error  reading the file fails with EIO
//   VEXBANE_FAULT_FILE  the fault hits files whose name (without folder) begins with this
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int FaultIs(const char* name) {
    const char* fault = getenv("VEXBANE_FAULT");
    return fault != NULL && strcmp(fault, name) == 0;
}

static int NameMatches(const char* path) {
    const char* prefix = getenv("VEXBANE_FAULT_FILE");
    if (prefix == NULL || *prefix == '\0') return 0;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

static int FdMatches(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof(path) - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    return NameMatches(path);
}

ssize_t write(int fd, const void* data, size_t count) {
    static ssize_t (*real_write)(int, const void*, size_t) = NULL;
    static int struck = 0;
    if (real_write == NULL) real_write = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if ((FaultIs("enospc") || FaultIs("kill")) && FdMatches(fd)) {
        if (struck) {
            errno = ENOSPC;
            return -1;
        }
        struck = 1;
        const ssize_t written = count / 2 > 0 ? real_write(fd, data, count / 2) : 0;
        if (FaultIs("kill")) raise(SIGKILL);
        if (written <= 0) {
            errno = ENOSPC;
            return -1;
        }
        return written;
    }
    return real_write(fd, data, count);
}

ssize_t read(int fd, void* data, size_t count) {
    static ssize_t (*real_read)(int, void*, size_t) = NULL;
    if (real_read == NULL) real_read = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (FaultIs("read-error") && FdMatches(fd)) {
        errno = EIO;
        return -1;
    }
    return real_read(fd, data, count);
}

int mkostemp(char* pattern, int flags) {
    static int (*real_mkostemp)(char*, int) = NULL;
    if (real_mkostemp == NULL) real_mkostemp = (int (*)(char*, int))dlsym(RTLD_NEXT, "mkostemp");
    if (FaultIs("no-temp") && NameMatches(pattern)) {
        errno = EACCES;
        return -1;
    }
    return real_mkostemp(pattern, flags);
}

int mkstemp(char* pattern) { return mkostemp(pattern, 0); }
