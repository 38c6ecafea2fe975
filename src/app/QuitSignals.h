#pragma once
#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C) ask the program to
// close as its close button does. The handler only writes the signal's
// number into a pipe, which the GUI thread watches; a second signal while
// the first is being handled ends the program at once.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on. A signal caught before a QuitSignals
    // object exists waits for it in the pipe.
    static void install();

    // Reports caught signals through quitRequested from the event loop.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // The first signal received, 0 for none.
    static int received();
    // Ends the process by the first signal received, with the system's
    // default action, so the parent sees how it ended. Returns if none came.
    // A sanitizer build first checks for leaks, as it does at exit.
    static void endBySignal();

signals:
    void quitRequested(int signal);

private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
};
