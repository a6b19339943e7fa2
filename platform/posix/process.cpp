#include "../process.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace valbench::platform {
namespace {

// argv for posix_spawn: the program, the arguments, a null. Points into the strings given.
std::vector<char*> ArgumentVector(const char* program, const std::vector<std::string>& arguments) {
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
    why = "ended by signal " + std::to_string(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}

} // namespace

int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why) {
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
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    const char* self = program.c_str();
    std::vector<char*> argv = ArgumentVector(self, arguments);

    pid_t child;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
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
        while ((end = pending.find('\n')) != std::string::npos) {
            onLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty()) onLine(pending);
    close(pipeEnds[0]);
    return WaitForExit(child, why);
}

std::string SelfDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::string& output, std::string& why) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
