#include "framework.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace dibfw {

File::~File() {
    // Closing in the destructor must not throw: a file error may be on its way out.
    // An uncommitted new file is removed here when an error ends the save.
    try {
        close();
    } catch (const DibFileError&) {
    }
}

void throw_file_error(const char* what, int osError) { throw DibFileError(what, osError); }

std::string temporary_name(std::uint64_t seed) {
    // Any two seeds that differ anywhere give unrelated names (splitmix64).
    std::uint64_t z = seed + 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    char name[32];
    std::snprintf(name, sizeof name, ".~dib%08x.tmp", static_cast<unsigned>(z & 0xFFFFFFFFu));
    return name;
}

void trace(const char* format, ...) {
    char stackBuffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(needed) < sizeof stackBuffer) {
        va_end(again);
        platform_trace_output(stackBuffer);
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    platform_trace_output(big.data());
}

namespace {
// Replaced by one thread while others may be showing a message: each call
// sees either the old handler or the new one, whole.
std::atomic<DibMessageHandler> g_messageHandler{nullptr};
LibraryLink* g_linkChain = nullptr;
}  // namespace

void show_message(const char* text, const char* caption) {
    if (const DibMessageHandler handler = g_messageHandler.load())
        handler(text, caption);
    else
        platform_default_message(text, caption);
}

LibraryLink::LibraryLink(ExtensionModule& module) : m_module(module), m_next(g_linkChain) { g_linkChain = this; }

LibraryLink::~LibraryLink() {
    for (LibraryLink** p = &g_linkChain; *p; p = &(*p)->m_next) {
        if (*p == this) {
            *p = m_next;
            break;
        }
    }
}

void term_extension_module(ExtensionModule& module) {
    LibraryLink** p = &g_linkChain;
    while (*p) {
        LibraryLink* link = *p;
        if (&link->m_module == &module) {
            *p = link->m_next;
            link->m_next = nullptr;
            // Already unlinked: the destructor's search finds nothing.
            delete link;
        } else {
            p = &link->m_next;
        }
    }
    module.initialized = false;
    module.instance = nullptr;
}

}  // namespace dibfw

DibMessageHandler DibSetMessageHandler(DibMessageHandler handler) {
    return dibfw::g_messageHandler.exchange(handler);
}
