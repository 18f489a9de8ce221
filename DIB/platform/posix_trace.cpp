/*
 * Output calls whichever listener the atomic holds at that moment; setting swaps one in
 * atomically.
 */
#include "posix_DibTrace.h"

#include <atomic>

namespace {
std::atomic<DibTraceListener> g_listener{nullptr};
}

void DibTraceOutput(const char* text) {
    if (DibTraceListener listener = g_listener.load()) listener(text);
}

DibTraceListener DibTraceSetListener(DibTraceListener listener) { return g_listener.exchange(listener); }
