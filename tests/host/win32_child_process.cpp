/*
 * Starts a child process on Windows from an argument list, optionally sending its standard output
 * and error to a newly created file, and keeps the process handle as an integer, with -1 meaning
 * no process. running polls without blocking, wait blocks and caches the exit code in m_status,
 * kill terminates and then waits, and the destructor kills a child that is still running before it
 * closes the handle. self_path and self_dir give the running executable's path and its folder.
 */
#include <windows.h>

#include "child_process.h"

namespace host_test {

namespace {
// One argument as the C runtime splits command lines again.
std::string quoted(const std::string& arg) {
    // A non-empty argument with no space, tab or quote passes unchanged; an empty one becomes "".
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes matter only before a quote, where they double and one more escapes the
        // quote: a\"b becomes "a\\\"b".
        out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    // Backslashes at the end double so that the closing quote stays unescaped.
    out.append(2 * slashes, '\\');
    return out + "\"";
}
}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + quoted(a);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        // Leaves m_handle as it was, so the object stays without a process.
        if (out == INVALID_HANDLE_VALUE) return;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = out;
    }
    PROCESS_INFORMATION pi{};
    // Handles are inherited only when a file was opened, so the child gets its copy of the output
    // handle.
    if (CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, out != INVALID_HANDLE_VALUE, 0, nullptr,
                       nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        m_handle = reinterpret_cast<std::intptr_t>(pi.hProcess);
    }
    // The child holds its own inherited copy, so the parent's copy can close here.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
}

ChildProcess::~ChildProcess() {
    if (m_handle == -1) return;
    kill();
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool ChildProcess::running() {
    if (m_handle == -1 || m_done) return false;
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(m_handle), 0) == WAIT_TIMEOUT) return true;
    wait();
    return false;
}

int ChildProcess::wait() {
    if (m_handle == -1) return -1;
    if (m_done) return m_status;
    HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    m_status = static_cast<int>(code);
    m_done = true;
    return m_status;
}

void ChildProcess::kill() {
    if (m_handle == -1 || m_done) return;
    // The following wait() records 137 as the status.
    TerminateProcess(reinterpret_cast<HANDLE>(m_handle), 128 + 9);
    wait();
}

std::string self_path() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so an empty string is returned.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

std::string self_dir() {
    const std::string p = self_path();
    const std::size_t sep = p.find_last_of("\\/");
    // A path with no separator gives ".".
    return sep == std::string::npos ? "." : p.substr(0, sep);
}

}  // namespace host_test
