// Starting this program again, for a tool that measures in fresh worker processes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace valbench::platform {

#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kExecutableSuffix = "";
inline constexpr const char* kNullDevice = "/dev/null";
#endif

// Runs `program` (a path) with `arguments` (after its name) and hands each line it writes to
// standard output to `onLine` as it arrives, without the line end. Standard error passes
// through. Returns the exit code; -1 when the program could not be started, with `why`.
int RunReadingLines(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<void(const std::string&)>& onLine, std::string& why);

// The same with this program's own executable.
int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why);

// A program spoken with one line at a time: lines written to its standard input, lines read
// from its standard output as it writes them; standard error passes through. For a parent that
// must know when the child has done a step before it lets another process run.
class LineChild {
  public:
    LineChild();
    ~LineChild(); // as Finish, its exit code unread
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    // `program` empty: this program's own executable. false, with `why`, when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& why);
    // `line` and a line end; false when the child no longer reads (it has ended).
    bool WriteLine(const std::string& line);
    // The next line it writes, without its end (nor a carriage return before it); false at the
    // end of its output.
    bool ReadLine(std::string& line);
    // The same, waiting at most `seconds` for it: kSilent when the child wrote no whole line in
    // that time (a child that hangs would otherwise hold its parent forever).
    enum class Read { kLine, kEnd, kSilent };
    Read ReadLineWithin(std::string& line, double seconds);
    // Ends the child at once, whatever it is doing, and waits for it.
    void Stop();
    // Ends its input, reads what it still writes (dropped) and waits for it. Its exit code: as
    // RunReadingLines gives it.
    int Finish(std::string& why);

  private:
    struct Ends;
    std::unique_ptr<Ends> ends_;
    std::string pending_;
};

// The processor this thread runs on now; -1 when the system cannot tell.
int CurrentProcessor();
// This process's id: no other process running at the same time has it, so it keeps the names of
// scratch files apart between runs side by side.
unsigned long CurrentProcessId();
// Keeps this process on processor `cpu` from now on; false when the system refuses.
bool StayOnProcessor(int cpu);
// Keeps it on those of `cpus`, whichever the system chooses; false when it refuses.
bool StayOnProcessors(const std::vector<int>& cpus);
// The processors this process may run on now, in order; empty where the system does not say
// (Windows: there the lab's workers run where the system puts them).
std::vector<int> AllowedProcessors();

// The folder this program's executable lies in, without a separator at its end.
std::string SelfDirectory();

// Runs `program` with `arguments`, standard input read from the file `input` and standard
// output written to the file `output`, and waits for it. Returns its exit code; -1 when it could
// not be started, with `why`.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::string& output, std::string& why);

} // namespace valbench::platform
