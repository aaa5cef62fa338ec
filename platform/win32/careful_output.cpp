#include "platform/win32/careful_output.h"

#include <bit>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <thread>
#include <windows.h>

namespace win32 {

namespace {

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A console takes the text screen's clearing as a terminal does.
void console_in_terminal_mode(HANDLE handle)
{
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) != 0)
        SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void in_binary(FILE *stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return;
    _setmode(fd, _O_BINARY);
    console_in_terminal_mode(std::bit_cast<HANDLE>(_get_osfhandle(fd)));
}

// Standard output and error written to `fd` from here on, as descriptors 1
// and 2. Started without standard handles, the streams of Wine's C library
// (and of UCRT) have no descriptor at all, which freopen refuses: they are
// given theirs directly; Windows' own msvcrt has them already.
bool write_streams_to(int fd)
{
    const bool taken = _dup2(fd, 1) == 0 && _dup2(fd, 2) == 0;
    _close(fd);
    if (taken) {
        stdout->_file = 1;
        stderr->_file = 2;
    }
    return taken;
}

// The text written where there was nowhere to write: read from a pipe as it
// comes, so that no write ever waits for room.
class KeptText {
public:
    bool start()
    {
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (CreatePipe(&read_end, &write_end, nullptr, 0) == 0)
            return false;
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(read_end);
            CloseHandle(write_end);
            return false;
        }
        if (!write_streams_to(fd)) {
            CloseHandle(read_end);
            return false;
        }
        // The C library made the pipe the process's standard handles too,
        // which a process started meanwhile (a helper that Wine starts, say)
        // would be given copies of, and hold the pipe open after the show:
        // they stay none.
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, nullptr);
        for (const int descriptor : {1, 2})
            SetHandleInformation(std::bit_cast<HANDLE>(_get_osfhandle(descriptor)), HANDLE_FLAG_INHERIT, 0);
        reader_ = std::thread([this, read_end] { read(read_end); });
        return true;
    }

    std::optional<pc::TextCells> finish()
    {
        if (!reader_.joinable())
            return std::nullopt;
        // The pipe's last writers go: its reader comes to its end.
        std::fflush(stdout);
        std::fflush(stderr);
        if (const int nowhere = _open("NUL", _O_WRONLY | _O_BINARY); nowhere >= 0) {
            _dup2(nowhere, 1);
            _dup2(nowhere, 2);
            _close(nowhere);
        }
        reader_.join();
        const std::lock_guard lock(mutex_);
        if (!written_)
            return std::nullopt;
        return cells_;
    }

private:
    void read(HANDLE pipe)
    {
        char chunk[512];
        DWORD count = 0;
        while (ReadFile(pipe, chunk, sizeof chunk, &count, nullptr) != 0 && count > 0) {
            const std::lock_guard lock(mutex_);
            written_ = true;
            for (DWORD i = 0; i < count; ++i)
                cells_.write(static_cast<uint8_t>(chunk[i]));
        }
        CloseHandle(pipe);
    }

    std::thread reader_;
    std::mutex mutex_;
    pc::TextCells cells_;
    bool written_ = false;
};

KeptText kept;

void guard()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (!usable(GetStdHandle(STD_OUTPUT_HANDLE)) && !usable(GetStdHandle(STD_ERROR_HANDLE))) {
        // Access denied: attached to a console already.
        if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) {
            kept.start();
            return;
        }
        if (const int console = _open("CONOUT$", _O_WRONLY | _O_BINARY); console >= 0)
            write_streams_to(console);
    }
    in_binary(stdout);
    in_binary(stderr);
}

} // namespace

void guard_standard_output()
{
    // A second guard would take the console again.
    static std::once_flag once;
    std::call_once(once, guard);
}

std::optional<pc::TextCells> kept_text_screen() { return kept.finish(); }

} // namespace win32
