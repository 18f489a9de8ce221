/*
 * Starts a child with posix_spawn, optionally sending its standard output and error to one file,
 * and keeps its pid as the handle. running polls without blocking and wait blocks; each records
 * the status once it reaps the child, so later calls return that status without waiting again.
 * kill sends SIGKILL and then reaps, and the destructor calls it, so a child still running when
 * the object ends is killed and reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"

extern char** environ;

namespace host_test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        // Standard output is opened on the file first; standard error is then duplicated from it,
        // so both share one file.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    // args[0] is taken as the path, with no search of PATH; on failure the handle stays -1 and
    // started() is false.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) m_handle = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::running() {
    if (m_handle == -1 || m_done) return false;
    int st = 0;
    const pid_t r = waitpid(static_cast<pid_t>(m_handle), &st, WNOHANG);
    if (r == 0) return true;
    // A child ended by SIGKILL (9) gives 137.
    m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    m_done = true;
    return false;
}

int ChildProcess::wait() {
    if (m_handle == -1) return -1;
    if (m_done) return m_status;
    int st = 0;
    // waitpid is called again until it succeeds.
    while (waitpid(static_cast<pid_t>(m_handle), &st, 0) < 0) {
    }
    m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    m_done = true;
    return m_status;
}

void ChildProcess::kill() {
    // Does nothing when the child never started or was already reaped, so a pid that is already
    // reaped is never signalled.
    if (m_handle == -1 || m_done) return;
    ::kill(static_cast<pid_t>(m_handle), SIGKILL);
    wait();
}

std::string self_path() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string self_dir() {
    const std::string p = self_path();
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace host_test
