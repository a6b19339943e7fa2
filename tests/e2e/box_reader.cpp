// box_reader PROGRAM [SCREENSHOT.bmp]
//
// Starts PROGRAM, waits for its message box captioned "Brantic", saves a screenshot of the box,
// prints the caption on its own line and then the box's text exactly as the window holds it,
// presses OK, and exits with PROGRAM's exit code (or 100 + a step number when a step failed).
// It is how the end-to-end test reads the real box of the Windows program under Wine.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kCaption[] = "Brantic";
constexpr DWORD kTimeoutMs = 120000;

struct Found {
    std::string text;
};

struct BoxSearch {
    DWORD processId;
    HWND box;
};

// A dialog captioned "Brantic" that belongs to our child process, not to any other program.
BOOL CALLBACK FindOwnBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[16], caption[16];
    if (owner == search->processId && GetClassNameA(window, className, sizeof className) &&
        lstrcmpA(className, "#32770") == 0 && GetWindowTextA(window, caption, sizeof caption) &&
        lstrcmpA(caption, kCaption) == 0) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    char className[32];
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        int length = GetWindowTextLengthA(child);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        GetWindowTextA(child, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        auto* found = reinterpret_cast<Found*>(param);
        if (text.size() > found->text.size()) found->text = text; // the message, not the icon
    }
    return TRUE;
}

bool SaveScreenshot(HWND window, const char* path) {
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD rowBytes = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
    std::string pixels(rowBytes * static_cast<DWORD>(h), '\0');
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: box_reader PROGRAM [SCREENSHOT.bmp]\n");
        return 100;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = std::string("\"") + argv[1] + "\"";
    if (!CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "box_reader: cannot start %s (%lu)\n", argv[1], GetLastError());
        return 101;
    }

    HWND box = nullptr;
    for (DWORD waited = 0; box == nullptr && waited < kTimeoutMs; waited += 50) {
        BoxSearch search{process.dwProcessId, nullptr};
        EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&search));
        box = search.box;
        if (box == nullptr) {
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
        }
    }
    if (box == nullptr) {
        std::fprintf(stderr, "box_reader: no box captioned \"%s\" appeared\n", kCaption);
        TerminateProcess(process.hProcess, 1);
        return 102;
    }
    Sleep(500); // let the box paint before the screenshot

    Found found;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&found));
    char caption[64] = {};
    GetWindowTextA(box, caption, sizeof caption);
    if (argc >= 3 && !SaveScreenshot(box, argv[2])) {
        std::fprintf(stderr, "box_reader: cannot write %s\n", argv[2]);
    }

    _setmode(_fileno(stdout), _O_BINARY); // the text's CR LF pairs go out as they are
    std::fwrite(caption, 1, std::strlen(caption), stdout);
    std::fputc('\n', stdout);
    std::fwrite(found.text.data(), 1, found.text.size(), stdout);
    std::fflush(stdout);

    HWND ok = GetDlgItem(box, IDOK);
    if (ok != nullptr) {
        PostMessageA(ok, BM_CLICK, 0, 0);
    } else {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "box_reader: the program did not end after OK\n");
        TerminateProcess(process.hProcess, 1);
        return 103;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}
