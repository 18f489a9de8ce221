#pragma once
// Start and end of a module of the platform compiler's ABI without the
// platform's start-up objects: its static constructors run from the
// .CRT$XC* section range, and the destructors they register with atexit run
// from a list of the module's own when it ends.
namespace bmpk_rt {

// Runs the module's static constructors, in link order.
void run_constructors();
// Runs what the module registered with atexit, last first; each entry once.
void run_exit_list();

}  // namespace bmpk_rt
