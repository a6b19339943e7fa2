/*
 * Starts child programs with posix_spawn, exchanges data with them over pipes or files, and turns
 * the way they ended into one exit code. RunReadingLines and RunProgram do this in a single call,
 * while LineChild spreads it over Start, the line calls, and Finish or Stop. LineChild's state is
 * the child's id and two pipe ends, each -1 once it is gone, and the later calls test for that.
 * The remaining functions ask or set where the process runs and find its executable.
 */
#include "../process.h"
#include "../process_internal.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace valbench::platform {
namespace {

// argv for posix_spawn: the program, the arguments, a null. Points into the strings given.
std::vector<char*> ArgumentVector(const char* program, const std::vector<std::string>& arguments) {
    // posix_spawn wants char* but does not change the text, hence the casts. The strings must
    // outlive the call, since only their addresses are kept here.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child's exit code, or 128 and the signal that ended it.
int WaitForExit(pid_t child, std::string& why) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGKILL is signal 9, so such a child gives 137; `why` is set here although the child did
    // start.
    why = "ended by signal " + std::to_string(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}

} // namespace

int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why) {
    // The link is followed in the new process before its image is replaced, so it still leads to
    // this program's executable.
    return RunReadingLines("/proc/self/exe", arguments, onLine, why);
}

int RunReadingLines(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<void(const std::string&)>& onLine, std::string& why) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: the write end becomes the child's standard output first, and only then
    // are both original descriptors closed in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    const char* self = program.c_str();
    std::vector<char*> argv = ArgumentVector(self, arguments);

    pid_t child;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own copy of the write end; while it is open, the read below would
    // not see the end of the output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        // posix_spawn returns the error number instead of setting errno.
        why = std::string("cannot start ") + self + ": " + std::strerror(spawned);
        return -1;
    }

    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // One read may bring several lines or part of one. With "ab\ncd" pending, "ab" is handed
        // on and "cd" waits for the rest of its line.
        while ((end = pending.find('\n')) != std::string::npos) {
            onLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    // A last line without a line end is still handed on.
    if (!pending.empty()) onLine(pending);
    close(pipeEnds[0]);
    // The wait comes after the output has been read to its end; a child blocked on a full pipe
    // would otherwise never exit.
    return WaitForExit(child, why);
}

// What one running child needs. A value of -1 means no child, or an end already closed.
struct LineChild::Ends {
    pid_t child = -1;
    int input = -1;  // its standard input, our end
    int output = -1; // its standard output, our end
};

LineChild::LineChild() : ends_(std::make_unique<Ends>()) {}

// Waits for the child to finish its output and exit, so it can block for as long as the child
// runs. After Stop or Finish there is no child left and it returns at once.
LineChild::~LineChild() {
    std::string ignored;
    Finish(ignored);
}

// Call it only while this object has no child, because the stored id and pipe ends are
// overwritten. On failure all four pipe ends are closed and the object stays without a child.
bool LineChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& why) {
    // Close-on-exec, so that a second child does not hold the first one's input open (which
    // would keep the first from ever seeing its end).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so the child keeps its standard streams
    // while the original four ends close when its program starts.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string path = program.empty() ? "/proc/self/exe" : program;
    std::vector<char*> argv = ArgumentVector(path.c_str(), arguments);
    const int spawned =
        posix_spawn(&ends_->child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // These two ends belong to the child. If the parent kept out[1], it would not see the end of
    // the output when the child exits.
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        ends_->child = -1;
        why = "cannot start " + path + ": " + std::strerror(spawned);
        return false;
    }
    ends_->input = in[1];
    ends_->output = out[0];
    return true;
}

bool LineChild::WriteLine(const std::string& line) {
    if (ends_->input < 0) return false;
    const std::string data = line + "\n";
    // A child that has ended would raise SIGPIPE, which ends this program: held back while we
    // write, and taken away again if it came, so that the write fails with EPIPE instead.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    std::size_t done = 0;
    bool ok = true;
    // A pipe may accept only part of the data, so `done` moves on by what was taken: after 3 of 10
    // bytes, the next write offers the other 7.
    while (done < data.size()) {
        const ssize_t n = write(ends_->input, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE) {
        // A zero timeout takes a pending SIGPIPE without waiting. It must happen before the old
        // mask returns, or the signal would be delivered then.
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

bool LineChild::ReadLine(std::string& line) {
    // An infinite wait skips the poll and blocks in the read; a last piece without a line end
    // counts as a line too.
    return ReadLineWithin(line, INFINITY) == Read::kLine;
}

// Each round looks first for a line already held, then at the deadline, then reads more. A line
// that has arrived is thus returned even when the time is up, and a partial line stays in pending_
// for the next call after kSilent.
LineChild::Read LineChild::ReadLineWithin(std::string& line, double seconds) {
    auto now = [] {
        timespec t{};
        // The monotonic clock is not moved by changes to the time of day, which would shift the
        // deadline.
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double deadline = now() + seconds;
    for (;;) {
        if (TakeLine(pending_, line)) return Read::kLine;
        if (ends_->output < 0) return Read::kEnd;
        if (std::isfinite(deadline)) {
            const double left = deadline - now();
            if (left <= 0) return Read::kSilent;
            pollfd ready{ends_->output, POLLIN, 0};
            // The cast drops fractions of a millisecond, and the added 1 makes up for it: 0.0004 s
            // left waits 1 ms, where 0 would make the loop spin.
            const int n = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
            if (n <= 0) continue; // interrupted, or the time is up: the deadline is checked above
        }
        char buffer[4096];
        const ssize_t got = read(ends_->output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A read error is treated as the end of the output. Text still held is given out as a last
        // line, and the call after that returns kEnd.
        if (got <= 0) {
            close(ends_->output);
            ends_->output = -1;
            if (pending_.empty()) return Read::kEnd;
            line.swap(pending_);
            pending_.clear();
            return Read::kLine;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void LineChild::Stop() {
    if (ends_->child < 0) return;
    // SIGKILL cannot be caught or ignored, so the wait below does not depend on the child's
    // cooperation.
    kill(ends_->child, SIGKILL);
    if (ends_->input >= 0) close(ends_->input);
    if (ends_->output >= 0) close(ends_->output);
    ends_->input = ends_->output = -1;
    std::string ignored;
    WaitForExit(ends_->child, ignored);
    // Once waited for, the id may be given to another process; clearing it keeps a later Stop from
    // killing that one.
    ends_->child = -1;
}

int LineChild::Finish(std::string& why) {
    if (ends_->child < 0) return -1;
    if (ends_->input >= 0) close(ends_->input);
    // Closing the input tells the child that no more lines come. Its output is then drained so
    // that it cannot block on a full pipe, and only after that is it waited for.
    ends_->input = -1;
    std::string ignored;
    while (ReadLine(ignored)) {
    }
    const int code = WaitForExit(ends_->child, why);
    ends_->child = -1;
    return code;
}

int CurrentProcessor() {
    return sched_getcpu();
}

bool StayOnProcessor(int cpu) {
    // A cpu_set_t has room for processors 0 to CPU_SETSIZE - 1; other numbers are refused,
    // including the -1 of CurrentProcessor.
    if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Process 0 means the calling thread; threads and children it starts later inherit the
    // setting.
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool StayOnProcessors(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) {
        // One number out of range refuses the whole list before anything is changed. Repeated
        // numbers do no harm, and an empty list is refused below.
        if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
        CPU_SET(cpu, &set);
    }
    return !cpus.empty() && sched_setaffinity(0, sizeof set, &set) == 0;
}

std::vector<int> AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(getpid());
}

std::string SelfDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    // readlink adds no zero byte, so the length comes from its result.
    std::string self(path, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::string& output, std::string& why) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, which leaves this program's own streams alone. The output
    // file is emptied before the program is loaded, so a failed start can still leave it empty.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = ArgumentVector(program.c_str(), arguments);
    pid_t child;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        why = "cannot start " + program + ": " + std::strerror(spawned);
        return -1;
    }
    return WaitForExit(child, why);
}

} // namespace valbench::platform
