// The attach lock on Linux: flock on a file beside the region in the shared
// memory folder. The system drops the lock when its holder dies, so a host
// that crashed while attaching stops nobody. The file itself stays: removing
// a lock file races with hosts that have just opened it.
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "host_platform.h"

namespace refhost::platform {

namespace {
int open_lock_file() {
    const std::string name = std::string("/") + kAttachLockName;
    // Read access is enough for flock; everyone may lock it, whoever made it.
    const int fd = shm_open(name.c_str(), O_RDONLY | O_CREAT, 0666);
    if (fd >= 0) fchmod(fd, 0666);  // past the umask; fails harmlessly on another user's file
    return fd;
}
}  // namespace

// flock has no timeout: try, and sleep a little longer each time until the
// deadline. An attach holds the lock for milliseconds.
LockTaken attach_lock_take(AttachLock& lock, std::uint32_t timeoutMs) {
    using clock = std::chrono::steady_clock;
    const int fd = open_lock_file();
    if (fd < 0) return LockTaken::Failed;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    std::chrono::microseconds pause(200);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.handle = fd;
            return LockTaken::Taken;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return LockTaken::Failed;
        }
        const clock::time_point now = clock::now();
        if (now >= deadline) {
            close(fd);
            return LockTaken::TimedOut;
        }
        std::this_thread::sleep_for(std::min<clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

void attach_lock_release(AttachLock& lock) {
    if (lock.handle < 0) return;
    const int fd = static_cast<int>(lock.handle);
    flock(fd, LOCK_UN);
    close(fd);
    lock.handle = -1;
}

}  // namespace refhost::platform
