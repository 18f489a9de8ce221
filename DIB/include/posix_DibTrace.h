#pragma once
// Linux stand-in for the system's debug output: a tiny library of its own
// (libdibtrace.so), loaded before DIB, so that a listener can be registered
// before DIB's start-up writes its trace. Silent while no listener is set.
#define DIBTRACE_API __attribute__((visibility("default")))

extern "C" {
typedef void (*DibTraceListener)(const char* text);
DIBTRACE_API void DibTraceOutput(const char* text);
// Returns the previous listener; null silences the output.
DIBTRACE_API DibTraceListener DibTraceSetListener(DibTraceListener listener);
}
