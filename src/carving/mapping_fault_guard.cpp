#include "carving/mapping_fault_guard.h"

#include <ucontext.h>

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

// Whatever SIGBUS did before we took it over; written before our handler
// is installed, and by our handler only to follow SA_RESETHAND.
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

// The mask the system would have set for the previous handler: its own
// sa_mask added to the mask of the interrupted code, and the signal itself
// unless SA_NODEFER. A handler that leaves by longjmp leaves with it.
void block_as_previous(const struct sigaction& previous, int signal, const void* ucontext) {
    sigset_t mask;
    if (ucontext != nullptr) {
        mask = static_cast<const ucontext_t*>(ucontext)->uc_sigmask;
    } else {
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    }
    for (int other = 1; other < NSIG; ++other) {
        if (sigismember(&previous.sa_mask, other) == 1) {
            sigaddset(&mask, other);
        }
    }
    if ((previous.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&mask, signal);
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

// Runs what SIGBUS did before our handler took it over, as the system would
// have run it: with its mask, and only once under SA_RESETHAND, after which
// a foreign SIGBUS meets the default action.
void pass_on(int signal, siginfo_t* info, void* ucontext) {
    const struct sigaction previous = g_previous;
    if ((previous.sa_flags & SA_RESETHAND) != 0) {
        g_previous.sa_handler = SIG_DFL;
        g_previous.sa_flags = 0;
    }
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            block_as_previous(previous, signal, ucontext);
            previous.sa_sigaction(signal, info, ucontext);
        }
        return;
    }
    const auto handler = previous.sa_handler;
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
    block_as_previous(previous, signal, ucontext);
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
