// The attach lock on Windows: a named mutex. A mutex whose owner died is
// handed to the next waiter as abandoned; the region that owner made went
// with its handles, so the next host simply goes ahead.
#include <windows.h>

#include "host_platform.h"

namespace refhost::platform {

LockTaken attach_lock_take(AttachLock& lock, std::uint32_t timeoutMs) {
    HANDLE m = CreateMutexA(nullptr, FALSE, kAttachLockName);
    if (!m) return LockTaken::Failed;
    switch (WaitForSingleObject(m, timeoutMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        lock.handle = reinterpret_cast<std::intptr_t>(m);
        return LockTaken::Taken;
    case WAIT_TIMEOUT:
        CloseHandle(m);
        return LockTaken::TimedOut;
    default:
        CloseHandle(m);
        return LockTaken::Failed;
    }
}

void attach_lock_release(AttachLock& lock) {
    if (lock.handle == -1) return;
    HANDLE m = reinterpret_cast<HANDLE>(lock.handle);
    ReleaseMutex(m);
    CloseHandle(m);
    lock.handle = -1;
}

}  // namespace refhost::platform
