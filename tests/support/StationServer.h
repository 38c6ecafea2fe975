#pragma once
// The station server of tests/support/stream_server.py, started on a free
// port of 127.0.0.1 for the length of a test; it ends with the test.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orlixtest {

class StationServer {
public:
    // Serves the files of `dir`.
    explicit StationServer(const QString& dir)
    {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start("python3", {QStringLiteral(ORLIX_TEST_SUPPORT_DIR "/stream_server.py"), dir});
        if (!proc_.waitForStarted(10000))
            return;
        while (!proc_.canReadLine() && proc_.waitForReadyRead(10000)) {
        }
        const QByteArray line = proc_.readLine().trimmed();
        if (line.startsWith("PORT "))
            port_ = line.mid(5).toInt();
    }
    ~StationServer()
    {
        proc_.closeWriteChannel(); // it ends when its input does
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QByteArray url(const QByteArray& pathAndQuery) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + pathAndQuery;
    }
    // Connections made to `path` so far, and those open now.
    QJsonObject stats(const QString& path)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<quint16>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray all;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const char req[] = "GET /stats HTTP/1.0\r\n\r\n";
            if (::write(fd, req, sizeof req - 1) == static_cast<ssize_t>(sizeof req - 1)) {
                char buf[4096];
                for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                    all.append(buf, n);
            }
        }
        ::close(fd);
        const QByteArray body = all.mid(all.indexOf("\r\n\r\n") + 4);
        return QJsonDocument::fromJson(body).object().value(path).toObject();
    }

private:
    QProcess proc_;
    int port_ = 0;
};

} // namespace orlixtest
