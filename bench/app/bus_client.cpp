// A desktop's side of the session bus, for bench/app/list_stalls.sh.
//   orlix_bus_client poll OUT_FILE
//     asks the player's MPRIS PlaybackStatus every 2 ms, as a panel applet
//     would, until SIGTERM; then writes one line per answer to OUT_FILE:
//     "<sent, CLOCK_MONOTONIC ns> <answer time ns>".
//   orlix_bus_client open FILE_LIST FIRST COUNT [MPRIS_EVERY]
//     hands the player lines FIRST..FIRST+COUNT-1 of FILE_LIST, one song a
//     call, as fast as it answers: org.orlix.Orlix Open, and every
//     MPRIS_EVERY-th call MPRIS OpenUri instead.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
// Set by the SIGTERM handler and read by poll's loop, hence atomic.
std::atomic<bool> stopPolling{false};

// The widening to qint64 comes before the multiplication, so a narrower tv_sec cannot overflow it:
// 2 s and 5 ns give 2000000005.
qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Answers stay in memory until the loop ends, so writing the file never falls between two
// measurements.
int poll(const char* outFile)
{
    // The handler only sets the flag. The loop looks at it between calls, so a stop during a
    // blocked call waits for that call to return.
    std::signal(SIGTERM, [](int) { stopPolling = true; });
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.orlix"),
                                                      QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    QVector<QPair<qint64, qint64>> answers;
    // Room for 1048576 answers up front: at 2 ms or more a round, the vector need not grow, and
    // disturb the timing, for about 35 minutes.
    answers.reserve(1 << 20);
    while (!stopPolling) {
        const qint64 sent = monotonicNs();
        // One call is out at a time, so a 500 ms stall shows as one long answer, not as many.
        const QDBusMessage reply = bus.call(get, QDBus::Block, 30000);
        const qint64 took = monotonicNs() - sent;
        // Only real replies are recorded; an error or a timeout leaves no line.
        if (reply.type() == QDBusMessage::ReplyMessage)
            answers.append({sent, took});
        else
            usleep(20000);   // not on the bus yet
        usleep(2000);
    }
    FILE* out = std::fopen(outFile, "w");
    if (!out)
        return 1;
    for (const auto& [sent, took] : answers)
        std::fprintf(out, "%lld %lld\n", static_cast<long long>(sent), static_cast<long long>(took));
    std::fclose(out);
    return 0;
}

// Returns 1 only when the list cannot be read; unanswered calls are counted on stderr and still
// return 0.
int open(const char* listFile, int first, int count, int mprisEvery)
{
    QFile f(QString::fromLocal8Bit(listFile));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QVector<QByteArray> files;
    // Blank lines stay as empty entries, so an index is always the zero-based line number.
    while (!f.atEnd())
        files.append(f.readLine().trimmed());
    // Must come before the loop, which sends this list type as a D-Bus argument.
    qDBusRegisterMetaType<QList<QByteArray>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    int refused = 0;
    for (int i = first; i < first + count && i < files.size(); ++i) {
        QDBusMessage call;
        if (mprisEvery > 0 && i % mprisEvery == 0) {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.orlix"),
                                                  QStringLiteral("/org/mpris/MediaPlayer2"),
                                                  QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                  QStringLiteral("OpenUri"));
            call << QUrl::fromLocalFile(QFile::decodeName(files[i])).toString(QUrl::FullyEncoded);
        } else {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.orlix.Orlix"), QStringLiteral("/org/orlix/Orlix"),
                                                  QStringLiteral("org.orlix.Orlix"), QStringLiteral("Open"));
            call << QVariant::fromValue(QList<QByteArray>{files[i]});
        }
        if (bus.call(call, QDBus::Block, 30000).type() != QDBusMessage::ReplyMessage)
            ++refused;
    }
    if (refused)
        std::fprintf(stderr, "orlix_bus_client: %d calls not answered\n", refused);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "poll")
        return poll(argv[2]);
    if (argc >= 5 && QByteArray(argv[1]) == "open")
        return open(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc > 5 ? std::atoi(argv[5]) : 0);
    std::fprintf(stderr, "usage: %s poll OUT_FILE | open FILE_LIST FIRST COUNT [MPRIS_EVERY]\n", argv[0]);
    return 2;
}
