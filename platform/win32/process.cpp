/*
 * Runs child programs with redirected standard streams, hands their output over by the line, and
 * binds this process to chosen processors. Each start builds its text with CommandLine and goes
 * through StartProcess; WaitForExit then collects the exit code and closes the process handles.
 * The one-shot runs do all of this in a single call. LineChild keeps its child and two pipe ends
 * between calls: Start, then WriteLine and ReadLine in turn, then Finish to let the child end or
 * Stop to kill it. Bytes read beyond the current line wait in pending_ for the next read.
 */
#include "../process.h"
#include "../process_internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cmath>

namespace valbench::platform {
namespace {

std::wstring Widen(const std::string& s) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (s.empty()) return std::wstring();
    // This first call only measures. The length is passed explicitly, so n counts no closing zero:
    // the two UTF-8 bytes C3 A9 give n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One argument quoted the way the C run-time's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // Quoted even when it holds no space, so an empty argument still arrives as one.
    line += L'"';
    // Backslashes are held back until the next character is known, because they are special to the
    // parser only in front of a quote.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote needs the backslashes before it doubled and one more to escape itself: one
        // backslash and a quote become three backslashes and a quote. Before any other character
        // they stay as they are.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The program comes first because the child reads the first item as its own name, argv[0].
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::string& a : arguments) {
        line += L' ';
        AppendQuoted(line, Widen(a));
    }
    return line;
}

// Starts the program with the given standard input and output; standard error is ours.
bool StartProcess(const wchar_t* application, std::wstring& commandLine, HANDLE in, HANDLE out,
                  PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // TRUE lets the child inherit the handles marked inheritable, which the redirected streams
    // need. CreateProcessW may write into the command line, hence the modifiable string. With a
    // null application it takes the program from the first item of that line and searches for it.
    const BOOL started = CreateProcessW(application, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    return started != 0;
}

// Waits without a limit, so a caller that reads the child's output must drain it first: a child
// blocked on a full pipe would not exit. Both handles are closed here, so call it once for a
// process.
int WaitForExit(PROCESS_INFORMATION& process) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Codes from 0x80000000 up come out negative: 0xC0000005, an access violation, gives
    // -1073741819.
    return static_cast<int>(code);
}

int RunWideReadingLines(const std::wstring& program, const std::vector<std::string>& arguments,
                        const std::function<void(const std::string&)>& onLine, std::string& why);

} // namespace

int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A result equal to the buffer size means the path was cut short.
    if (length == 0 || length == MAX_PATH) {
        why = "GetModuleFileNameW failed";
        return -1;
    }
    return RunWideReadingLines(self, arguments, onLine, why);
}

namespace {

// The child shares our standard input. onLine runs on the calling thread while the child is still
// writing, so a slow callback holds the child back once the pipe is full.
int RunWideReadingLines(const std::wstring& program, const std::vector<std::string>& arguments,
                        const std::function<void(const std::string&)>& onLine, std::string& why) {
    const wchar_t* self = program.c_str();
    std::wstring commandLine = CommandLine(program, arguments);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        why = "CreatePipe failed";
        return -1;
    }
    // Only the write end is meant for the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    PROCESS_INFORMATION process{};
    const bool started =
        StartProcess(self, commandLine, GetStdHandle(STD_INPUT_HANDLE), writeEnd, process);
    // Our copy of the write end has to go before the reading starts: while it is open, the pipe
    // has a writer and ReadFile would not report the end after the child exits.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        why = "CreateProcessW failed with error " + std::to_string(GetLastError());
        return -1;
    }

    std::string pending;
    char buffer[4096];
    DWORD n;
    // A read can stop in the middle of a line. After "ab\r\ncd" the callback gets "ab", and "cd"
    // stays in pending for the next read to complete.
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        pending.append(buffer, n);
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            onLine(line);
            pending.erase(0, end + 1);
        }
    }
    // Output that ends without a line end still counts as a last line.
    if (!pending.empty()) onLine(pending);
    CloseHandle(readEnd);
    return WaitForExit(process);
}

} // namespace

int RunReadingLines(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<void(const std::string&)>& onLine, std::string& why) {
    return RunWideReadingLines(Widen(program), arguments, onLine, why);
}

// The system's side of a LineChild. INVALID_HANDLE_VALUE marks an end that is closed or was not
// opened; started is true from a successful Start until Finish or Stop.
struct LineChild::Ends {
    PROCESS_INFORMATION process{};
    bool started = false;
    HANDLE input = INVALID_HANDLE_VALUE;  // its standard input, our end
    HANDLE output = INVALID_HANDLE_VALUE; // its standard output, our end
};

LineChild::LineChild() : ends_(std::make_unique<Ends>()) {}

// Waits for a child that is still running to exit by itself; calling Stop beforehand ends it at
// once.
LineChild::~LineChild() {
    std::string ignored;
    Finish(ignored);
}

bool LineChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& why) {
    std::wstring path;
    if (program.empty()) {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (length == 0 || length == MAX_PATH) {
            why = "GetModuleFileNameW failed";
            return false;
        }
        path = self;
    } else {
        path = Widen(program);
    }
    std::wstring commandLine = CommandLine(path, arguments);
    // The child's ends are inherited, ours are not: a second child must not hold the first
    // one's input open.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) {
        why = "CreatePipe failed";
        return false;
    }
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
        CloseHandle(inRead);
        CloseHandle(inWrite);
        why = "CreatePipe failed";
        return false;
    }
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    const bool started = StartProcess(path.c_str(), commandLine, inRead, outWrite, ends_->process);
    // The child has its own copies now. Keeping outWrite open would hide the end of its output,
    // and keeping inRead open would let writes go on after the child is gone.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        why = "CreateProcessW failed with error " + std::to_string(GetLastError());
        return false;
    }
    ends_->started = true;
    ends_->input = inWrite;
    ends_->output = outRead;
    return true;
}

bool LineChild::WriteLine(const std::string& line) {
    if (ends_->input == INVALID_HANDLE_VALUE) return false;
    const std::string data = line + "\n";
    std::size_t done = 0;
    // One WriteFile may take only part of the data, so the rest is sent again from done onwards.
    while (done < data.size()) {
        DWORD n = 0;
        if (!WriteFile(ends_->input, data.data() + done, static_cast<DWORD>(data.size() - done), &n,
                       nullptr) ||
            n == 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// An infinite time turns the deadline off, so this blocks until there is a line or the output has
// ended.
bool LineChild::ReadLine(std::string& line) {
    return ReadLineWithin(line, INFINITY) == Read::kLine;
}

// Lines already in pending_ are handed out before the pipe is touched, so a read that brought
// three lines serves three calls. kSilent means the time ran out with the child's output still
// open; a part of a line stays in pending_ for the next call.
LineChild::Read LineChild::ReadLineWithin(std::string& line, double seconds) {
    const bool timed = std::isfinite(seconds);
    const ULONGLONG deadline =
        GetTickCount64() + (timed ? static_cast<ULONGLONG>(seconds * 1000) : 0);
    for (;;) {
        if (TakeLine(pending_, line)) return Read::kLine;
        if (ends_->output == INVALID_HANDLE_VALUE) return Read::kEnd;
        // An anonymous pipe has no wait of its own: look whether bytes are there, and wait a
        // little while there are none. A pipe whose writer is gone fails the look, and the read
        // below then finds its end.
        DWORD available = 0;
        if (timed && PeekNamedPipe(ends_->output, nullptr, 0, nullptr, &available, nullptr) &&
            available == 0) {
            // Looked at only while the pipe is empty, so bytes already there are read even after
            // the deadline; with 0 seconds an empty pipe gives kSilent without a sleep.
            if (GetTickCount64() >= deadline) return Read::kSilent;
            Sleep(5);
            continue;
        }
        char buffer[4096];
        DWORD n = 0;
        // With 10 bytes waiting it asks for 10; with none known of, or more than fit, for the
        // whole buffer.
        const DWORD wanted = available > 0 && available < sizeof buffer ? available : sizeof buffer;
        if (!ReadFile(ends_->output, buffer, wanted, &n, nullptr) || n == 0) {
            // The closed handle records the end: a last line without a line end is still given
            // out, and the calls after it return kEnd.
            CloseHandle(ends_->output);
            ends_->output = INVALID_HANDLE_VALUE;
            if (pending_.empty()) return Read::kEnd;
            line.swap(pending_);
            pending_.clear();
            return Read::kLine;
        }
        pending_.append(buffer, n);
    }
}

void LineChild::Stop() {
    if (!ends_->started) return;
    // Killed before the pipe ends are closed, with exit code 1. Clearing started makes a later
    // Finish, the destructor's included, return at once.
    TerminateProcess(ends_->process.hProcess, 1);
    if (ends_->input != INVALID_HANDLE_VALUE) CloseHandle(ends_->input);
    if (ends_->output != INVALID_HANDLE_VALUE) CloseHandle(ends_->output);
    ends_->input = ends_->output = INVALID_HANDLE_VALUE;
    ends_->started = false;
    WaitForExit(ends_->process);
}

int LineChild::Finish(std::string& why) {
    if (!ends_->started) return -1;
    // Closing its input tells the child that no more lines will come.
    if (ends_->input != INVALID_HANDLE_VALUE) CloseHandle(ends_->input);
    ends_->input = INVALID_HANDLE_VALUE;
    std::string ignored;
    // The remaining output is read and dropped, so the child cannot block on a full pipe before it
    // exits.
    while (ReadLine(ignored)) {
    }
    ends_->started = false;
    why.clear();
    return WaitForExit(ends_->process);
}

int CurrentProcessor() {
    return static_cast<int>(GetCurrentProcessorNumber());
}

bool StayOnProcessor(int cpu) {
    // The mask has one bit for each processor, 64 in a 64-bit build, and a shift beyond its width
    // is undefined. Processor 3 gives the mask 8.
    if (cpu < 0 || cpu >= static_cast<int>(8 * sizeof(DWORD_PTR))) return false;
    return SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << cpu) != 0;
}

// Processors 0 and 2 give the mask 1 | 4 = 5. One number out of range refuses the whole list
// before anything is changed, and an empty list is refused too.
bool StayOnProcessors(const std::vector<int>& cpus) {
    DWORD_PTR mask = 0;
    for (int cpu : cpus) {
        if (cpu < 0 || cpu >= static_cast<int>(8 * sizeof(DWORD_PTR))) return false;
        mask |= DWORD_PTR{1} << cpu;
    }
    return mask != 0 && SetProcessAffinityMask(GetCurrentProcess(), mask) != 0;
}

std::vector<int> AllowedProcessors() {
    return {}; // the workers stay where the system puts them, as they always have here
}

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

std::string SelfDirectory() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // The current directory stands in when the path is unknown or cut short.
    if (n == 0 || n == MAX_PATH) return ".";
    std::string self(path, n);
    const std::size_t slash = self.find_last_of("\\/");
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::string& output, std::string& why) {
    std::wstring commandLine = CommandLine(Widen(program), arguments);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The input file must exist, while the output file is created or emptied. Both handles are
    // made inheritable, as the child takes them for its standard streams.
    HANDLE in = CreateFileW(Widen(input).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = CreateFileW(Widen(output).c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        why = "cannot open " + input + " or " + output;
        return -1;
    }
    PROCESS_INFORMATION process{};
    // No application is given, so a bare program name is searched for, the PATH included.
    const bool started = StartProcess(nullptr, commandLine, in, out, process);
    CloseHandle(in);
    CloseHandle(out);
    if (!started) {
        why = "cannot start " + program + ": error " + std::to_string(GetLastError());
        return -1;
    }
    return WaitForExit(process);
}

} // namespace valbench::platform
