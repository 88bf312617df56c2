/* Makes fdatasync() and fsync() return at once without bringing anything to the disk. Preloaded
   (LD_PRELOAD) by bench_xbase_shared into the independent engine's writers only, so that their
   run can be set beside ours, which syncs nothing on a save, like for like. Never linked into
   anything else. */
#include <unistd.h>

int fdatasync(int fd)
{
    (void)fd;
    return 0;
}

int fsync(int fd)
{
    (void)fd;
    return 0;
}
