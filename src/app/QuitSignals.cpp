#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// A sanitizer build checks for leaks when the program exits; an end by a
// signal skips that, so endBySignal() makes the check itself.
#if defined(__SANITIZE_ADDRESS__)
#define ORLIX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ORLIX_LEAK_CHECK 1
#endif
#endif
#ifdef ORLIX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void defaultAction(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Async-signal-safe calls only.
void onSignal(int sig)
{
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, sig)) {
        // The close is already under way: end now. The signal is blocked
        // while we are here and strikes on return.
        defaultAction(sig);
        raise(sig);
        return;
    }
    const int savedErrno = errno;
    const char byte = char(sig);
    [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void QuitSignals::install()
{
    if (pipeFds[0] >= 0 || pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaddset(&sa.sa_mask, sig);   // one handler at a time
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
}

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    install();
    if (pipeFds[0] < 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
}

QuitSignals::~QuitSignals() = default;   // the handlers stay: a late signal still ends at once

int QuitSignals::received() { return firstSignal.load(); }

void QuitSignals::endBySignal()
{
    const int sig = firstSignal.load();
    if (sig == 0)
        return;
#ifdef ORLIX_LEAK_CHECK
    // The close is done: what is not reachable now is a leak, as at exit.
    // One found ends the program here with the sanitizer's status.
    __lsan_do_leak_check();
#endif
    defaultAction(sig);
    raise(sig);
}

void QuitSignals::readPipe()
{
    char bytes[16];
    ssize_t n;
    int sig = 0;
    while ((n = read(pipeFds[0], bytes, sizeof bytes)) > 0)
        sig = bytes[n - 1];
    if (sig != 0)
        emit quitRequested(sig);
}
