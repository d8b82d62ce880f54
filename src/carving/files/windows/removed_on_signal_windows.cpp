// Windows has no SIGINT or SIGTERM to catch: Ctrl+C, Ctrl+Break, closing the
// console window, logging off and shutting down reach a console program as
// control events, each handled on a thread of its own. The handler removes
// every covered name and then lets the event end the process as it would
// have. TerminateProcess (a kill from the task manager) runs no handler.
#include <windows.h>

#include "carving/files/covered_names.h"
#include "carving/files/system_calls.h"

namespace carving {
namespace {

void unlink_name(int folder, const char* name) noexcept {
    system_calls().unlinkat(folder, name, 0);
}

BOOL WINAPI on_control_event(DWORD) {
    remove_covered_names(&unlink_name);
    return FALSE;  // on to the next handler: the default one ends the process
}

}  // namespace

void install_removal_handlers() {
    ::SetConsoleCtrlHandler(&on_control_event, TRUE);
}

}  // namespace carving
