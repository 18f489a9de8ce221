// Attach on Linux: the region is POSIX shared memory, reached from the
// module's constructor when the host loads it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "binding.h"

namespace {

__attribute__((constructor)) void bmpdecoder_attach() {
    char name[sizeof kRendezvousName + 1] = "/";
    for (std::size_t i = 0; i < sizeof kRendezvousName; ++i) name[i + 1] = kRendezvousName[i];

    const int fd = shm_open(name, O_RDWR, 0);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(RendezvousRecord))) {
        close(fd);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) {
        bmpdec::bind_host(*static_cast<RendezvousRecord*>(view));
        munmap(view, size);
    }
    close(fd);
}

}  // namespace
