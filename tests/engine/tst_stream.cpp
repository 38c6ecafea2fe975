// Internet streams: the ICY metadata parser, the network source against
// the station server on 127.0.0.1 (faults included), and the engine playing
// a station through SDL's disk driver.
#include "EngineHarness.h"
#include "StationServer.h"
#include "engine/IcyMeta.h"
#include "engine/NetSource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace orlix;
using namespace enginetest;

namespace {
// Reads `bytes` from the source, or less when it ends or fails first.
QByteArray readSome(NetSource& s, qsizetype bytes)
{
    // The result is shorter than asked when the source ends or fails, so callers compare its size
    // before they compare its content.
    QByteArray out;
    char buf[8192];
    while (out.size() < bytes) {
        // Each read is capped at what is still wanted, so the result never exceeds `bytes`; audio
        // beyond that stays unread in the source.
        const long long got = s.read(buf, static_cast<std::size_t>(std::min<qsizetype>(sizeof buf, bytes - out.size())));
        // Zero and negative results both stop the loop. A caller that must tell an end from a
        // failure asks the source itself, as sourceFaults does with read() and failure().
        if (got <= 0)
            break;
        out.append(buf, static_cast<qsizetype>(got));
    }
    return out;
}

// Short waits, so that each fault shows in a second or two.
NetOptions quick()
{
    NetOptions o;
    o.connectTimeoutMs = 2000;
    o.stallTimeoutMs = 1500;
    o.fillTimeoutMs = 2500;
    // The waits grow from 50 ms to no more than 100 ms, so a row of sourceFaults that uses up its
    // retries still ends well inside that test's 10 s limit.
    o.firstBackoffMs = 50;
    o.maxBackoffMs = 100;
    return o;
}

// A port of 127.0.0.1 on which nothing listens.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() lets the kernel pick a free one; getsockname() then
    // tells which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // In and out: getsockname() needs the room available here and writes back the length it used.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The socket was bound but never put to listen, and is closed by now, so a connection to this
    // port is refused at once rather than left waiting. The port comes in network byte order and
    // is turned round for use in a URL.
    return ntohs(a.sin_port);
}
} // namespace

// All tests share one folder, one MP3 and one station server, made in initTestCase. The server's
// counters run on from test to test, so a test that counts connections has to compare with the
// value from before it began.
class TestStream : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString mp3_;
    // The reference for the source tests: what a NetSource gives must equal these bytes, with
    // nothing of the metadata left in them.
    QByteArray mp3Bytes_;
    std::unique_ptr<orlixtest::StationServer> server_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // 3 s of 440 Hz at 128 kbit/s: a station plays it over and over.
        mp3_ = orlixtest::makeMp3(dir_.path(), "tone", 3.0, {"-b", "128"});
        QVERIFY(!mp3_.isEmpty());
        mp3Bytes_ = orlixtest::readFile(mp3_);
        // The server is given the test's folder, and tests add to it later: engineOggChain and
        // engineSaysFailure write their files there and then ask for them by name.
        server_ = std::make_unique<orlixtest::StationServer>(dir_.path());
        QVERIFY(server_->ok());
    }
    void cleanupTestCase() { server_.reset(); }

    void titles_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("title");
        // A metadata block is filled up with NULs to a multiple of 16 bytes; these stand for that
        // filling, which must not end up in the title.
        const QByteArray pad(13, '\0');
        QTest::newRow("plain") << QByteArray("StreamTitle='Artist - Song';") + pad << true << "Artist - Song";
        QTest::newRow("url after") << QByteArray("StreamTitle='A - B';StreamUrl='http://x/';") << true << "A - B";
        // A quote alone does not end the title, only one followed by a semicolon does. Stopping at
        // the first quote would give "Don".
        QTest::newRow("quotes inside") << QByteArray("StreamTitle='Don't Stop';") << true << "Don't Stop";
        // An empty title is still a title: the parser returns true and the text is cleared. The
        // next row, with no StreamTitle at all, returns false, which leaves an earlier title
        // standing.
        QTest::newRow("empty") << QByteArray("StreamTitle='';") + pad << true << "";
        QTest::newRow("none") << QByteArray("StreamUrl='x';") << false << "";
        QTest::newRow("unterminated") << QByteArray("StreamTitle='Cut off") << true << "Cut off";
        // CR and LF together become a single space, while the other control bytes vanish, so that
        // "Two" and "Three" stay one space apart.
        QTest::newRow("controls and line ends")
            << QByteArray("StreamTitle='One\r\nTwo\x01\x7f Three';") << true << "One Two Three";
        // The length is given because the constructor would otherwise stop at the NUL. It is 13
        // bytes up to the quote, 6 for "Before", the NUL, 5 for "After" and 2 to close: 27.
        QTest::newRow("NUL ends it") << QByteArray("StreamTitle='Before\0After';", 27) << true << "Before";
        // A lone 0xE9 is not valid UTF-8, so the text is taken as Latin-1. The next row holds the
        // same word in valid UTF-8, which must not be converted a second time.
        QTest::newRow("latin-1") << QByteArray("StreamTitle='Caf\xe9';") << true << QString::fromUtf8("Caf\xc3\xa9");
        QTest::newRow("utf-8") << QByteArray("StreamTitle='Caf\xc3\xa9';") << true << QString::fromUtf8("Caf\xc3\xa9");
        // 4000 characters are cut to 256, so a station cannot push a title of any length into the
        // program.
        QTest::newRow("bounded") << QByteArray("StreamTitle='") + QByteArray(4000, 'x') + "';" << true
                                 << QString(256, 'x');
    }
    void titles()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, has);
        QFETCH(QString, title);
        std::string got;
        // The view carries the block's size, so NULs inside it reach the parser instead of ending
        // the text early.
        QCOMPARE(icyStreamTitle(std::string_view(block.constData(), static_cast<std::size_t>(block.size())), &got), has);
        if (has)
            QCOMPARE(QString::fromStdString(got), title);
    }

    // However the body is cut into pieces, the same audio and blocks come out.
    void demuxAnyCut()
    {
        // `body` is what a station would send with a metadata interval of 7, `audio` what should
        // be left of it. Each round is 7 audio bytes, one length byte and the block: in round 0,
        // bytes 0 to 6 are audio, byte 7 is the length and bytes 8 to 23 are the block.
        QByteArray body, audio;
        for (int i = 0; i < 50; ++i) {
            const QByteArray a(7, char('a' + i % 26));
            audio += a;
            body += a;
            // The length byte counts units of 16, and this block is exactly one: 13 bytes up to
            // the quote, one letter and 2 to close. A different text length would put the demuxer
            // out of step with the body.
            if (i % 3 == 0)
                body += char(1) + QByteArray("StreamTitle='") + char('A' + i % 26) + "';";
            else
                body += char(0);
        }
        // One byte at a time cuts at every possible place, inside blocks and around length bytes.
        // 5 and 16 do not fit the interval of 7, so their cuts wander, and 10000 takes the whole
        // body of 672 bytes in one call.
        for (std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(16), std::size_t(10000)}) {
            // A new demuxer for each size, since it carries its place in the stream from one
            // feed() to the next.
            IcyDemux d(7);
            std::string out;
            std::vector<std::string> blocks;
            for (qsizetype at = 0; at < body.size(); at += static_cast<qsizetype>(piece))
                d.feed(reinterpret_cast<const unsigned char*>(body.constData()) + at,
                       std::min<std::size_t>(piece, static_cast<std::size_t>(body.size() - at)), &out, &blocks);
            QCOMPARE(QByteArray::fromStdString(out), audio);
            // Rounds 0, 3, 6 up to 48 have a block, which makes 17. The rounds with a zero length
            // byte must add none, not even an empty one. Block 1 is thus from round 3, with the
            // letter D.
            QCOMPARE(blocks.size(), std::size_t(17));
            std::string t;
            QVERIFY(icyStreamTitle(blocks[1], &t));
            QCOMPARE(t, std::string("D"));
        }
    }

    // The audio comes out byte for byte without the metadata, which comes
    // as titles at their place; the station's name and rate from its headers.
    void sourceReadsStation_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("title");
        // Two passes of 3 s at 128 kbit/s are about 96,000 bytes, so some 96 metadata places go
        // by, enough for the title to move on from First to Second.
        QTest::newRow("icy") << QByteArray("metaint=1000&titles=First|Second&every=50&name=Test%20FM&br=128") << "Second";
        QTest::newRow("icy status line") << QByteArray("metaint=999&titles=Old&status=ICY&name=Test%20FM&br=128") << "Old";
        // An interval of 0 means no metadata, although titles are set: taking it literally would
        // read audio bytes as length bytes.
        QTest::newRow("metaint 0") << QByteArray("metaint=0&titles=X&name=Test%20FM&br=128") << "";
        // This number does not fit in 64 bits. It must not wrap round to some small interval,
        // which would cut pieces out of the audio.
        QTest::newRow("huge metaint") << QByteArray("metaint=99999999999999999999&name=Test%20FM&br=128") << "";
        // The largest block there is (255 * 16 bytes), its title broken by
        // line ends, a control and a NUL.
        QByteArray big = QByteArray("StreamTitle='A\r\nB\x01" "C") + '\0' + "D" + QByteArray(5000, 'x') + "';";
        // The length byte 0xFF announces 255 * 16 = 4080 bytes. The cut falls among the x's, so
        // the block has no closing quote and the title ends at the NUL: the line end becomes a
        // space, the control vanishes, and "A BC" is left.
        big = char(0xff) + big.left(255 * 16);
        QTest::newRow("largest block, NUL and line ends")
            << QByteArray("metaint=500&name=Test%20FM&br=128&rawmeta=") + big.toHex() << "A BC";
        // Five redirects are the most that is followed; sourceFaults has the row with six.
        QTest::newRow("redirected 5 times") << QByteArray("metaint=1000&titles=R&name=Test%20FM&br=128&hops=5") << "R";
    }
    void sourceReadsStation()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, title);
        QByteArray path = "/tone.mp3?loop=1&" + query;
        if (query.contains("hops=")) {
            // The target is percent-encoded so that its own & and = stay part of `to` instead of
            // being read as parameters of the redirect. The hops parameter is cut off, since it
            // belongs to the redirect alone.
            const QByteArray to = QUrl::toPercentEncoding("/tone.mp3?loop=1&" + query.left(query.indexOf("&hops")));
            path = "/redirect?hops=5&to=" + to;
        }
        NetSource s(server_->url(path).toStdString(), quick());
        QTRY_VERIFY_WITH_TIMEOUT(s.readable(), 5000);
        QVERIFY2(!s.failed(), s.failure().c_str());
        // Twice the file's length, so the comparison also covers the place where the station
        // starts the file again.
        const QByteArray got = readSome(s, mp3Bytes_.size() * 2);
        QCOMPARE(got.size(), mp3Bytes_.size() * 2);
        QVERIFY(got.left(mp3Bytes_.size()) == mp3Bytes_);
        QVERIFY(got.mid(mp3Bytes_.size()) == mp3Bytes_);
        QCOMPARE(QString::fromStdString(s.station()), QStringLiteral("Test FM"));
        QCOMPARE(s.bitrate(), 128);
        std::string t;
        // The return value is not needed: with no title received, `t` stays empty, which is what
        // the rows without metadata expect.
        s.takeTitle(&t);
        QCOMPARE(QString::fromStdString(t), title);
    }

    // Each fault ends in words, within a bounded time, never a hang.
    void sourceFaults_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("words");
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server_->port());
        QTest::newRow("accepts, never answers") << base + "/fault/silent" << "does not answer";
        QTest::newRow("a byte a second") << base + "/fault/slow" << "too slowly";
        QTest::newRow("endless headers") << base + "/fault/headers" << "headers never end";
        QTest::newRow("not found") << base + "/fault/notfound" << "answered 404";
        QTest::newRow("not HTTP") << base + "/fault/garbage" << "not HTTP";
        QTest::newRow("redirect loop") << base + "/loop" << "redirects too often";
        // One more than the five that sourceReadsStation follows, so the two rows together pin the
        // limit.
        QTest::newRow("6 redirects") << base + "/redirect?hops=6&to=/tone.mp3" << "redirects too often";
        QTest::newRow("refused") << "http://127.0.0.1:" + QByteArray::number(closedPort()) + "/" << "cannot connect";
        // The server speaks plain HTTP on this port, so the TLS handshake cannot succeed.
        QTest::newRow("TLS to a plain server") << "https://127.0.0.1:" + QByteArray::number(server_->port()) + "/tone.mp3"
                                               << "secure connection failed";
        QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1/x.mp3") << "only http and https";
        // Each connection gives 10001 bytes before it is reset, so the source tries again until
        // its attempts run out. In the next row 3001 bytes are too few to count as a station that
        // had been playing, and the reason given is the lost connection itself.
        QTest::newRow("reset mid-frame, every time")
            << base + "/tone.mp3?loop=1&drop=10001&drops=1000&rst=1" << "could not be made again";
        QTest::newRow("reset before any audio") << base + "/tone.mp3?loop=1&drop=3001&drops=1000&rst=1"
                                                << "connection was lost";
    }
    void sourceFaults()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, words);
        QElapsedTimer clock;
        clock.start();
        NetSource s(url.toStdString(), quick());
        // failed() may already be true while received audio is still waiting to be read, which is
        // why the loop below drains the source before it expects the error.
        QTRY_VERIFY_WITH_TIMEOUT(s.failed(), 10000);
        QVERIFY2(QString::fromStdString(s.failure()).contains(words), s.failure().c_str());
        // What came before the failure is read, then the failure.
        char buf[4096];
        long long got = 0;
        while ((got = s.read(buf, sizeof buf)) > 0) {
        }
        // A failure reads as -1, not as 0, so that a decoder does not take a broken stream for one
        // that ended normally.
        QCOMPARE(got, -1LL);
        QVERIFY(clock.elapsed() < 10000);
    }

    // A connection dropped after it gave audio is made again; the audio
    // goes on.
    void sourceReconnects()
    {
        NetSource s(server_->url("/tone.mp3?loop=1&drop=20000").toStdString(), quick());
        const QByteArray got = readSome(s, 200000);
        QCOMPARE(got.size(), 200000);
        // Just the bytes from before the drop are compared: where the audio resumes depends on
        // what the station sends on the new connection.
        QVERIFY(got.left(20000) == mp3Bytes_.left(20000));
        // The first connection and the one made after the drop. More would mean that the source
        // gave up a connection that was working.
        QCOMPARE(s.connections(), 2);
        QVERIFY(!s.failed());
    }

    // Closing a source never waits out a back-off or a station's silence.
    void sourceClosesAtOnce_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("waiting to connect again") << QByteArray("/tone.mp3?loop=1&drop=10001&drops=1000&rst=1");
        QTest::newRow("a station that never answers") << QByteArray("/fault/silent");
    }
    void sourceClosesAtOnce()
    {
        QFETCH(QByteArray, path);
        // The default options, not quick(): with waits of 50 to 100 ms a destructor that sat out
        // the back-off could still pass.
        auto s = std::make_unique<NetSource>(server_->url(path).toStdString());
        QTest::qWait(1500); // well into the back-off of 0.5 s, 1 s, 2 s...
        QElapsedTimer clock;
        clock.start();
        s.reset();
        // 300 ms is below even the shortest default back-off of 0.5 s, so a destructor that waits
        // one out in full fails here.
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
    }

    // The station through the engine: heard at its pitch, titles as they
    // come, the buffering said before sound; Pause keeps the connection,
    // Stop closes it.
    void enginePlaysStation()
    {
        const QString capture = dir_.filePath("station.raw");
        routeOutput(orlix::OutputChoice::S16, capture);
        // Held by pointer so that the player can be destroyed before the capture is read.
        auto player = std::make_unique<TXaudioPlayer>();
        Spies spies(player.get());
        QSignalSpy news(player.get(), &TXaudioPlayer::OnNotifyStreamNews);
        QSignalSpy errors(player.get(), &TXaudioPlayer::OnNotifyInputError);
        // At 128 kbit/s, 8000 bytes are half a second of audio, so titles can change within the
        // few seconds this test listens.
        const QByteArray path = "/tone.mp3?loop=1&metaint=8000&every=4&titles=First%20-%20One|Second%20-%20Two&name=Test%20FM&br=128&pace=24000";
        player->InputOpen(server_->url(path));
        player->Play();
        QTRY_VERIFY_WITH_TIMEOUT(!news.isEmpty() && news.last().at(0).toString() == "Second - Two", 15000);
        QVERIFY(errors.isEmpty());
        QStringList titles;
        bool buffered = false, played = false;
        for (const auto& n : news) {
            // News also comes when the buffering changes, with the same title again, so repeats
            // are folded to leave the order of the titles.
            if (titles.isEmpty() || titles.last() != n.at(0).toString())
                titles << n.at(0).toString();
            // The name is empty until the station's headers have been read; after that nothing but
            // the name they gave may appear.
            QVERIFY(n.at(1).toString().isEmpty() || n.at(1).toString() == "Test FM");
            // The fourth value is how full the buffer is, in percent, while the engine is filling
            // it, and -1 once it plays. Both must have been seen.
            buffered |= n.at(3).toInt() >= 0 && n.at(3).toInt() < 100;
            played |= n.at(3).toInt() == -1;
        }
        QVERIFY(buffered);
        QVERIFY(played);
        QCOMPARE(news.last().at(1).toString(), QStringLiteral("Test FM"));
        QCOMPARE(news.last().at(2).toUInt(), 128u);
        QVERIFY2(titles.indexOf("First - One") >= 0 && titles.indexOf("First - One") < titles.indexOf("Second - Two"),
                 qPrintable(titles.join(',')));
        // The time listened, with no length.
        QTRY_VERIFY_WITH_TIMEOUT(!spies.timecode.isEmpty() && spies.timecode.last().at(2).toInt() >= 3, 10000);
        QCOMPARE(spies.duration.last().at(0).toUInt(), 0u);

        player->Pause();
        QTRY_COMPARE(spies.lastState(), int(orlix::EngineState::Paused));
        QCOMPARE(server_->stats("/tone.mp3").value("open").toInt(), 1);
        player->Stop();
        // The server notices the closed connection a little later than the player, so this waits
        // rather than checking once.
        QTRY_COMPARE_WITH_TIMEOUT(server_->stats("/tone.mp3").value("open").toInt(), 0, 5000);
        player.reset();

        const Pcm out = withoutSilence(readCapture(capture));
        // 176,400 samples are 2 s of 44.1 kHz stereo, which guarantees that the slice below lies
        // within the capture.
        QVERIFY(out.size() > 44100 * 2 * 2);
        // Samples are interleaved, so this is the second from 0.5 s to 1.5 s, clear of the start
        // of the sound.
        const Pcm middle(out.begin() + 44100, out.begin() + 44100 * 3);
        // 466 Hz is a semitone above 440 Hz. Sound played at a wrong rate would shift the tone
        // away from 440, and noise would raise both levels alike; a ratio of 10 is 20 dB.
        const double at440 = toneLevel(middle, 0, 440), off = toneLevel(middle, 0, 466);
        QVERIFY2(at440 > 10 * off, qPrintable(QString("%1 vs %2").arg(at440).arg(off)));
    }

    // A dropped connection is made again and the station plays on.
    void engineReconnects()
    {
        routeOutput(orlix::OutputChoice::S16, {});
        TXaudioPlayer player;
        Spies spies(&player);
        QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
        // Earlier tests have asked for the same path, so the count is taken before and compared as
        // a difference.
        const int before = server_->stats("/tone.mp3").value("count").toInt();
        player.InputOpen(server_->url("/tone.mp3?loop=1&pace=24000&drop=40000&drops=1"));
        player.Play();
        // The drop comes after 40,000 bytes, about 2.5 s at 128 kbit/s. Reaching 4 s therefore
        // needs audio from the second connection.
        QTRY_VERIFY_WITH_TIMEOUT(!spies.timecode.isEmpty() && spies.timecode.last().at(2).toInt() >= 4, 20000);
        QVERIFY(errors.isEmpty());
        QVERIFY(server_->stats("/tone.mp3").value("count").toInt() - before >= 2);
        QCOMPARE(spies.lastState(), int(orlix::EngineState::Playing));
    }

    // Ogg chains: each new link's comments are a new title; the kind is
    // told by content, whatever the station calls it.
    void engineOggChain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::newRow("vorbis") << "vorbis" << "application/ogg";
        // The declared type is wrong on purpose: the engine must find Opus from the bytes.
        QTest::newRow("opus, called MPEG") << "opus" << "audio/mpeg";
    }
    void engineOggChain()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QByteArray chain;
        for (int i = 1; i <= 2; ++i) {
            const QString wav = orlixtest::makeWav(dir_.path(), QString("link%1").arg(i), 2.0, {"sine", "440"});
            const QString out = dir_.filePath(QString("link%1.%2").arg(i).arg(kind));
            const QString title = QString("Song %1").arg(i), artist = QString("Band %1").arg(i);
            QVERIFY(kind == "vorbis"
                        ? orlixtest::run("oggenc", {"-Q", "-t", title, "-a", artist, "-o", out, wav})
                        : orlixtest::run("opusenc", {"--quiet", "--title", title, "--artist", artist, wav, out}));
            // Whole Ogg files set one after the other form a valid chained stream, in which each
            // link brings its own headers and comments.
            chain += orlixtest::readFile(out);
        }
        QFile f(dir_.filePath("chain." + kind));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(chain);
        f.close();
        routeOutput(orlix::OutputChoice::S16, {});
        TXaudioPlayer player;
        Spies spies(&player);
        QSignalSpy news(&player, &TXaudioPlayer::OnNotifyStreamNews);
        QSignalSpy format(&player, &TXaudioPlayer::OnNotifyInputFormat);
        QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
        player.InputOpen(server_->url("/chain." + kind.toUtf8() + "?loop=1&pace=40000&type=" + type.toUtf8()));
        player.Play();
        // The title is put together from the link's comments as artist, dash, title. Seeing the
        // second link's shows that the decoder went over the boundary.
        QTRY_VERIFY_WITH_TIMEOUT(!news.isEmpty() && news.last().at(0).toString() == "Band 2 - Song 2", 15000);
        QVERIFY(errors.isEmpty());
        QStringList titles;
        for (const auto& n : news)
            if (titles.isEmpty() || titles.last() != n.at(0).toString())
                titles << n.at(0).toString();
        QVERIFY2(titles.contains("Band 1 - Song 1"), qPrintable(titles.join(',')));
        QVERIFY(!format.isEmpty());
        QCOMPARE(format.first().at(0).toString(), kind == "vorbis" ? QStringLiteral("OGG VORBIS") : QStringLiteral("OPUS"));
        // And the chain plays on into its next round.
        QTRY_VERIFY_WITH_TIMEOUT(!spies.timecode.isEmpty() && spies.timecode.last().at(2).toInt() >= 5, 15000);
        QCOMPARE(spies.lastState(), int(orlix::EngineState::Playing));
    }

    // A station that fails says why, as a file that cannot be opened does,
    // and stops.
    void engineSaysFailure()
    {
        routeOutput(orlix::OutputChoice::S16, {});
        TXaudioPlayer player;
        Spies spies(&player);
        QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
        // Kept because the error signal must hand back the very URL that was opened.
        const QByteArray url = server_->url("/fault/notfound");
        player.InputOpen(url);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors.first().at(0).toByteArray(), url);
        QVERIFY(errors.first().at(1).toString().contains("answered 404"));
        QTRY_COMPARE(spies.lastState(), int(orlix::EngineState::Stopped));
        // Text that is no audio, whatever the station calls it.
        QFile text(dir_.filePath("page.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // These bytes hold no frame sync and no known header, and loop=1 makes the server repeat
        // them without end. The engine therefore has to give up by itself; it cannot wait for the
        // stream to finish.
        text.write(QByteArray(100000, 'z'));
        text.close();
        // Cleared so that the wait below counts the second failure alone. The same player is used
        // again, which also shows that a failed station leaves it usable.
        errors.clear();
        player.InputOpen(server_->url("/page.txt?loop=1&type=audio/mpeg"));
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QVERIFY2(errors.first().at(1).toString().contains("no audio"), qPrintable(errors.first().at(1).toString()));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included here, after
// the definition.
QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
