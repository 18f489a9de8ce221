#pragma once
// Other processes for tests: start one, wait for it, kill it
// (posix_child_process.cpp, win32_child_process.cpp).
#include <cstdint>
#include <string>
#include <vector>

namespace host_test {

class ChildProcess {
public:
    // argv[0] is the program's path. With an output path, the child's
    // standard output and error go to that file.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& output = {});
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_handle != -1; }
    bool running();
    // The exit status; a child ended by a signal gives 128 plus its number.
    int wait();
    void kill();

private:
    std::intptr_t m_handle = -1;
    bool m_done = false;
    int m_status = -1;
};

// The running program's own path and folder.
std::string self_path();
std::string self_dir();

}  // namespace host_test
