// For tests: a read-only FUSE file system that shows a folder as it is, each
// operation taking a while (a slow network mount) and none answering while
// a hold file exists (a hung one).
//   slowfs <folder> <hold file> <delay ms> <mount point> [fuse options]
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Shows the tree under folder read-only through libfuse's path-based callbacks. Getattr, readdir
// and open join folder and the FUSE path in backing(), and these three and read pass waitTurn
// before they touch the real file, while release closes at once. The descriptor got in openOp
// travels in fi->fh to readOp and releaseOp. The three globals are set in main before fuse_main
// starts serving, and the callbacks only read them.
static const char* folder;
static const char* hold;
static useconds_t delayUs;

static void backing(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", folder, path); }

static void waitTurn(void)
{
    // Polled every 10 ms, so a held operation goes on soon after the hold file is gone, and then
    // still pays the delay.
    while (access(hold, F_OK) == 0)
        usleep(10000);
    if (delayUs)
        usleep(delayUs);
}

static int getattrOp(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    char p[PATH_MAX];
    backing(p, path);
    waitTurn();
    return lstat(p, st) == 0 ? 0 : -errno;
}

static int readdirOp(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                     enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    char p[PATH_MAX];
    backing(p, path);
    waitTurn();
    DIR* d = opendir(p);
    if (!d)
        return -errno;
    for (struct dirent* e; (e = readdir(d));)
        fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}

static int openOp(const char* path, struct fuse_file_info* fi)
{
    char p[PATH_MAX];
    backing(p, path);
    waitTurn();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = open(p, O_RDONLY);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int readOp(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    waitTurn();
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    // FUSE takes failures as a negated errno, and a count of 0 as the end of the file.
    return n < 0 ? -errno : (int)n;
}

static int releaseOp(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations ops = {
    .getattr = getattrOp, .open = openOp, .read = readOp, .release = releaseOp, .readdir = readdirOp};

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: slowfs <folder> <hold file> <delay ms> <mount point> [fuse options]\n");
        return 2;
    }
    folder = argv[1];
    hold = argv[2];
    delayUs = (useconds_t)(atoi(argv[3]) * 1000);
    // The slot of the delay, already parsed above, becomes the program name, so FUSE sees only
    // name, mount point and options: with argc 5 it gets two arguments.
    argv[3] = argv[0];
    return fuse_main(argc - 3, argv + 3, &ops, NULL);
}
