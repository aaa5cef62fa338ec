#include "platform/win32/ending.h"

#include <atomic>

namespace win32 {

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> graphics_shown{false};
// Set once the end is asked for, so that a wait that holds it wakes.
HANDLE ending = nullptr;

// The console's events come on a thread of their own.
BOOL WINAPI on_console_event(DWORD event)
{
    request_end();
    if (!graphics_shown.load())
        TerminateProcess(GetCurrentProcess(), 0);
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE;
    default:
        // The console's close, the user's logoff, the shutdown: the process
        // would end as this handler returns, with another status than the
        // show's; the show's thread ends it first.
        Sleep(INFINITE);
        return TRUE;
    }
}

} // namespace

void hold_ending_events()
{
    if (ending != nullptr)
        return;
    ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void request_end()
{
    requested.store(true);
    if (ending != nullptr)
        SetEvent(ending);
}

bool end_requested() { return requested.load(); }

GraphicsShown::GraphicsShown() { graphics_shown.store(true); }

GraphicsShown::~GraphicsShown() { graphics_shown.store(false); }

bool wait_for_messages()
{
    if (end_requested())
        return false;
    const DWORD count = ending != nullptr ? 1 : 0;
    // MWMO_INPUTAVAILABLE: a message already in the queue, seen by an
    // earlier look but not taken, wakes the wait too.
    MsgWaitForMultipleObjectsEx(count, &ending, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return !end_requested();
}

} // namespace win32
