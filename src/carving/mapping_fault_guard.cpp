#include "carving/mapping_fault_guard.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <mutex>

namespace carving {
namespace {

// One guarded call on this thread. Trivial, so that leaving it by
// siglongjmp skips no destructor.
struct GuardFrame {
    sigjmp_buf resume;
    const std::byte* begin;
    const std::byte* end;
    GuardFrame* outer;
};

// Read by the signal handler: a plain pointer in static TLS (initial-exec),
// so reading it allocates nothing and takes no lock.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* t_frame = nullptr;

// Whatever SIGBUS did before we took it over; written once, before our
// handler is installed.
struct sigaction g_previous {};

bool is_guarded_fault(const GuardFrame* frame, const siginfo_t* info) {
    // A positive si_code means the kernel raised the signal for a fault at
    // si_addr; kill() and raise() give codes of zero or below.
    if (frame == nullptr || info->si_code <= 0) {
        return false;
    }
    const auto* address = static_cast<const std::byte*>(info->si_addr);
    return address >= frame->begin && address < frame->end;
}

void pass_on(int signal, siginfo_t* info, void* ucontext) {
    if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
        if (g_previous.sa_sigaction != nullptr) {
            g_previous.sa_sigaction(signal, info, ucontext);
        }
        return;
    }
    const auto handler = g_previous.sa_handler;
    // A fault cannot be ignored: returning would fault again at once.
    if (handler == SIG_IGN && info->si_code <= 0) {
        return;
    }
    if (handler == SIG_DFL || handler == SIG_IGN) {
        // Die as we would have without our handler: the signal stays
        // blocked until the return, then meets the default action.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        ::sigaction(signal, &default_action, nullptr);
        ::raise(signal);
        return;
    }
    handler(signal);
}

void on_sigbus(int signal, siginfo_t* info, void* ucontext) {
    GuardFrame* frame = t_frame;
    if (is_guarded_fault(frame, info)) {
        siglongjmp(frame->resume, 1);
    }
    pass_on(signal, info, ucontext);
}

void install_handler_once() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = &on_sigbus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

void unblock_sigbus() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGBUS);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

bool run_guarding_mapping(std::span<const std::byte> mapped, void (*body)(void* context) noexcept,
                          void* context) noexcept {
    install_handler_once();
    GuardFrame frame;
    frame.begin = mapped.data();
    frame.end = mapped.data() + mapped.size();
    frame.outer = t_frame;
    // The signal mask is not saved here (that would cost a system call per
    // guarded call); the one way back by siglongjmp restores it below.
    if (sigsetjmp(frame.resume, 0) != 0) {
        // The handler ran with SIGBUS blocked; a later fault must find it
        // unblocked again, or the kernel would end the program.
        unblock_sigbus();
        t_frame = frame.outer;
        return false;
    }
    t_frame = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    body(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_frame = frame.outer;
    return true;
}

}  // namespace carving
