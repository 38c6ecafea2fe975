// The engine's commands and reports, through SDL's dummy driver: which
// reports come, in what order, and only when something changed.
#include "EngineHarness.h"
#include "engine/Mpg123Input.h"

#include <QElapsedTimer>
#include <QFile>

using namespace enginetest;

class EngineControlTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString cbr, vbr, mpeg2, freeFormat;
    Messages messages;

    static QList<int> bytes(const QSignalSpy& spy)
    {
        QList<int> out;
        for (const auto& args : spy)
            out << args.at(0).toInt();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        cbr = orlixtest::makeMp3(dir.path(), "cbr", 1.5);
        vbr = orlixtest::makeMp3(dir.path(), "vbr", 2.5, {"-V", "2"}, {"sine", "300-3000"});
        mpeg2 = orlixtest::makeMp3(dir.path(), "mpeg2", 1.5, {"-b", "64"}, {"sine", "440"}, 22050, 1);
        freeFormat = orlixtest::makeMp3(dir.path(), "free", 1.5, {"--freeformat", "-b", "400"});
        QVERIFY(!cbr.isEmpty() && !vbr.isEmpty() && !mpeg2.isEmpty() && !freeFormat.isEmpty());
    }
    void init()
    {
        routeOutput(orlix::OutputChoice::S16, {});
        messages.texts.clear();
    }

    // The levels as the output opens, once; then each changed setting once,
    // in the order balance, PCM, master; 255 and unchanged values: nothing.
    void volumeReportsOnlyOnChange()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        QVERIFY(spies.master.isEmpty()); // queued, so a window can connect first
        QTRY_COMPARE(bytes(spies.master), QList<int>{100});
        QCOMPARE(bytes(spies.pcm), QList<int>{100});
        QCOMPARE(bytes(spies.balance), QList<int>{50});

        QList<QString> order;
        connect(&player, &TXaudioPlayer::OnNotifyOutputBalance, this, [&](quint8 v) { order << QString("b%1").arg(v); });
        connect(&player, &TXaudioPlayer::OnNotifyOutputPcmLevel, this, [&](quint8 v) { order << QString("p%1").arg(v); });
        connect(&player, &TXaudioPlayer::OnNotifyOutputMasterLevel, this, [&](quint8 v) { order << QString("m%1").arg(v); });
        player.SetOutputVolume(255, 255, 37);
        player.SetOutputVolume(255, 255, 37);   // no change
        player.SetOutputVolume(50, 100, 255);   // no change
        player.SetOutputVolume(255, 255, 255);  // leaves everything
        player.SetOutputVolume(0, 255, 255);
        player.SetOutputVolume(20, 60, 37);     // balance and PCM change
        player.SetOutputVolume(255, 150, 255);  // beyond the scale: the top
        player.OutputMute();                    // keeps the levels, reports none
        player.OutputUnmute();
        QTRY_COMPARE(order.size(), 5);
        QTest::qWait(50);
        QCOMPARE(order, QList<QString>({"m37", "b0", "b20", "p60", "p100"}));
    }

    // Play/Pause/Stop: each change of state reported once, nothing for
    // commands that change nothing.
    void stateReportsOnlyOnChange()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.Pause();  // nothing playing
        player.Stop();   // already stopped
        player.Play();   // no input yet
        player.InputOpen(cbr.toLocal8Bit());
        player.Play();
        player.Play();
        player.Pause();
        player.Pause();
        player.Play();
        player.Stop();
        player.Stop();
        QTRY_COMPARE(spies.states(), QList<int>({1, 2, 1, 0}));
        QTest::qWait(100);
        QCOMPARE(spies.states(), QList<int>({1, 2, 1, 0}));
        QCOMPARE(spies.stream.size(), 1); // once, when the input started playing
    }

    // A stream that changes rate midway ends at the change; Play then starts
    // it again from the start, as with any input played to its end.
    void rateChangeEndsAndPlaysAgain()
    {
        QFile mixed(dir.filePath("mixed.mp3"));
        QVERIFY(mixed.open(QIODevice::WriteOnly));
        mixed.write(orlixtest::readFile(cbr) + orlixtest::readFile(mpeg2));
        mixed.close();
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(mixed.fileName().toLocal8Bit());
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 8000);
        const quint32 end = spies.position.last().at(0).toUInt();
        QVERIFY(end > 100 && end < 400);
        spies.position.clear();
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(spies.states(), QList<int>({1, 3, 1, 3}), 8000);
        // ...after playing the first part through once more.
        QVERIFY(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() > end / 2);
    }

    // Stop (also from pause) reports stopped and goes back to the start:
    // the next Play begins at 0.
    void stopRewinds()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(vbr.toLocal8Bit());
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 150, 5000);
        player.Pause();
        player.Stop();
        QTRY_COMPARE(spies.states(), QList<int>({1, 2, 0}));
        QTRY_COMPARE(spies.position.last().at(0).toUInt(), 0u);
        QCOMPARE(spies.timecode.last().at(2).toInt(), 0);
        spies.position.clear();
        player.Play();
        QTRY_VERIFY(spies.position.size() >= 2);
        QVERIFY(spies.position.first().at(0).toUInt() < 100); // it was past 150
    }

    // InputOpen keeps the transport: playing goes on with the new input,
    // paused stays paused at its start, stopped stays stopped. It reports
    // the duration, timecode 00:00:00 and position 0, and no state.
    void inputOpenKeepsTransport_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("playing") << 1;
        QTest::newRow("paused") << 2;
        QTest::newRow("stopped") << 0;
    }
    void inputOpenKeepsTransport()
    {
        QFETCH(int, before);
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(cbr.toLocal8Bit());
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 40, 5000);
        if (before == 2)
            player.Pause();
        if (before == 0)
            player.Stop();
        QTRY_COMPARE(spies.lastState(), before);
        const int states = spies.state.size();
        spies.position.clear();
        spies.timecode.clear();
        spies.duration.clear();
        spies.stream.clear();

        QSignalSpy lengthMs(&player, &TXaudioPlayer::OnNotifyInputLength);
        player.InputOpen(vbr.toLocal8Bit());
        QTRY_COMPARE(spies.duration.size(), 1);
        QCOMPARE(spies.duration.first().at(0).toUInt(), 2u);
        // and to the millisecond, counted by the decoder
        QCOMPARE(lengthMs.size(), 1);
        QCOMPARE(lengthMs.first().at(0).toLongLong(), 2500);   // a 2.5 s song
        QTRY_VERIFY(!spies.timecode.isEmpty() && !spies.position.isEmpty());
        const auto tc = spies.timecode.first();
        QCOMPARE(QList<int>({tc.at(0).toInt(), tc.at(1).toInt(), tc.at(2).toInt()}), QList<int>({0, 0, 0}));
        QCOMPARE(spies.position.first().at(0).toUInt(), 0u);
        QCOMPARE(spies.position.first().at(1).toUInt(), 400u);
        if (before == 1) {
            // The new input plays on by itself and its format is reported.
            QTRY_VERIFY_WITH_TIMEOUT(spies.position.last().at(0).toUInt() >= 40, 5000);
            QCOMPARE(spies.stream.size(), 1);
        } else {
            QTest::qWait(250);
            QCOMPARE(spies.position.size(), 1);
            QVERIFY(spies.stream.isEmpty());
        }
        QCOMPARE(spies.state.size(), states);
    }

    // Reports of an input that has been replaced are dropped.
    void replacedInputReportsNothing()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(cbr.toLocal8Bit());
        player.InputOpen(vbr.toLocal8Bit());
        QTRY_COMPARE(spies.duration.size(), 1);
        QTest::qWait(100);
        QCOMPARE(spies.duration.size(), 1);
        QCOMPARE(spies.duration.first().at(0).toUInt(), 2u);
    }

    // Level (1 MPEG 1, 2 MPEG 2), layer, bit rate (the average for VBR),
    // rate and mode, once as playback starts.
    void streamInfo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("mode");
        QTest::newRow("mpeg 1 stereo") << cbr << 1 << 44100 << -1;
        QTest::newRow("mpeg 2 mono") << mpeg2 << 2 << 22050 << 3;
        QTest::newRow("vbr") << vbr << 1 << 44100 << -1;
        QTest::newRow("free format") << freeFormat << 1 << 44100 << -1;
    }
    void streamInfo()
    {
        QFETCH(QString, file);
        QFETCH(int, level);
        QFETCH(int, frequency);
        QFETCH(int, mode);
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(file.toLocal8Bit());
        player.Play();
        QTRY_COMPARE(spies.stream.size(), 1);
        const auto s = spies.stream.first();
        QCOMPARE(s.at(0).toInt(), level);
        QCOMPARE(s.at(1).toInt(), 3);
        QCOMPARE(s.at(3).toInt(), frequency);
        if (mode >= 0)
            QCOMPARE(s.at(4).toInt(), mode);
        QTRY_COMPARE(spies.duration.size(), 1);
        const double seconds = spies.duration.first().at(0).toUInt();
        if (file == cbr)
            QCOMPARE(s.at(2).toInt(), 128);
        else if (file == mpeg2)
            QCOMPARE(s.at(2).toInt(), 64);
        else if (file == freeFormat)
            QCOMPARE(s.at(2).toInt(), 400); // from the frame length: the header says 0
        else {
            // The average over the file, not the first frame's rate.
            const double average = QFileInfo(file).size() * 8 / 1000.0 / 2.5;
            QVERIFY2(std::abs(s.at(2).toInt() - average) < average * 0.1, qPrintable(QString::number(s.at(2).toInt())));
        }
        Q_UNUSED(seconds);
    }

    // While playing: positions on a 0..400 scale that only grow and end at
    // 400, a timecode for each new second, the end reported once.
    void reportsFollowPlayback()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(vbr.toLocal8Bit());
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 10000);
        QList<int> offsets;
        for (const auto& args : spies.position) {
            QCOMPARE(args.at(1).toUInt(), 400u);
            offsets << args.at(0).toInt();
        }
        QVERIFY(std::is_sorted(offsets.begin(), offsets.end()));
        QCOMPARE(offsets.last(), 400);
        QVERIFY(offsets.size() >= 8); // several a second
        QCOMPARE(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end()); // each a change
        QList<int> seconds;
        for (const auto& args : spies.timecode)
            seconds << args.at(2).toInt();
        QCOMPARE(seconds, QList<int>({0, 1, 2}));
        QCOMPARE(spies.states(), QList<int>({1, 3}));
    }

    // While a collectReports() is promised, reports wait for it instead of
    // coming by themselves; it hands them on in order. A promise that is
    // not kept, or one ended with 0, lets them come by themselves again.
    void reportsWaitForAPromisedCollect()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(vbr.toLocal8Bit());
        player.Play();
        QTRY_VERIFY(!spies.position.isEmpty());
        player.collectReports(60000);
        const qsizetype before = spies.position.size();
        QTest::qWait(700);   // several reports' worth of playing
        QCOMPARE(spies.position.size(), before);
        player.collectReports(60000);
        QVERIFY(spies.position.size() >= before + 2);   // all at once, in order
        QList<int> offsets;
        for (const auto& args : spies.position)
            offsets << args.at(0).toInt();
        QVERIFY(std::is_sorted(offsets.begin(), offsets.end()));

        player.collectReports(0);
        const qsizetype collected = spies.position.size();
        QTRY_VERIFY_WITH_TIMEOUT(spies.position.size() > collected, 1000);

        player.collectReports(30);   // and then never again
        QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 10000);   // the end still comes
        QCOMPARE(spies.states(), QList<int>({1, 3}));
    }

    // After the end: Play starts the input again from its start; after a
    // seek (the player rewinds at the end of the list) it starts there; Stop
    // reports stopped.
    void playAfterTheEnd()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        player.InputOpen(cbr.toLocal8Bit());
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 10000);
        spies.position.clear();
        player.Play();
        QTRY_COMPARE(spies.states(), QList<int>({1, 3, 1}));
        QTRY_VERIFY(!spies.position.isEmpty());
        QCOMPARE(spies.position.first().at(0).toUInt(), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(spies.states().size(), 4, 10000);
        QCOMPARE(spies.lastState(), 3);

        spies.position.clear();
        player.InputSeek(300, 400);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(spies.states().size(), 6, 10000);
        QCOMPARE(spies.position.first().at(0).toUInt(), 300u);
        player.Stop();
        QTRY_COMPARE(spies.states(), QList<int>({1, 3, 1, 3, 1, 3, 0}));
    }

    // Not MPEG audio, or no file: nothing plays; the input error (path and
    // reason, logged once under orlix.engine) comes first, then the state
    // report says stopped; no duration. Also when it replaces a playing input.
    void badFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("whilePlaying");
        const QString text = dir.filePath("notes.mp3");
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        for (int i = 0; i < 400; ++i)
            t.write("This is a plain text file, not a song at all. 0123456789\n");
        t.close();
        const QString jpeg = dir.filePath("photo.mp3");
        QVERIFY(orlixtest::run("convert", {"-size", "320x240", "plasma:fractal", "jpeg:" + jpeg}));
        const QString empty = dir.filePath("empty.mp3");
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        const QString noise = dir.filePath("noise.mp3");
        QFile n(noise);
        QVERIFY(n.open(QIODevice::WriteOnly));
        quint32 x = 12345;
        QByteArray junk(200000, 0);
        for (char& c : junk) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        n.write(junk);
        n.close();
        const QString fifo = dir.filePath("pipe.mp3");
        if (!QFileInfo::exists(fifo))
            QVERIFY(orlixtest::run("mkfifo", {fifo}));
        const QString locked = dir.filePath("locked.mp3");
        if (!QFileInfo::exists(locked))
            QVERIFY(QFile::copy(cbr, locked));
        QFile::setPermissions(locked, QFileDevice::Permissions{});
        // The reason begins with our own words. What no decoder's kind of
        // file begins like is not audio at all.
        const QString notAudio = "not an audio file";
        for (bool playing : {false, true}) {
            const char* when = playing ? " while playing" : "";
            QTest::addRow("text%s", when) << text << notAudio << playing;
            QTest::addRow("jpeg renamed%s", when) << jpeg << notAudio << playing;
            QTest::addRow("empty%s", when) << empty << "empty file" << playing;
            QTest::addRow("random bytes%s", when)
                << noise << notAudio << playing;
            QTest::addRow("missing%s", when) << dir.filePath("gone.mp3") << "no such file" << playing;
            QTest::addRow("in a missing folder%s", when) << dir.filePath("gone/a.mp3") << "no such file" << playing;
            QTest::addRow("a folder%s", when) << dir.path() << "not a regular file" << playing;
            QTest::addRow("a fifo%s", when) << fifo << "not a regular file" << playing;
            QTest::addRow("unreadable%s", when) << locked << "permission denied" << playing;
        }
    }
    void badFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(bool, whilePlaying);
        if (reason == "permission denied" && QFileInfo(file).isReadable())
            QSKIP("running with the right to read any file");
        const QString out = dir.filePath("bad.raw");
        routeOutput(orlix::OutputChoice::S16, out);
        static QStringList logged;
        static QtMessageHandler previous = nullptr;
        logged.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& c, const QString& m) {
            if (type == QtWarningMsg && c.category && QByteArray(c.category) == "orlix.engine")
                logged << m;
            else if (previous)
                previous(type, c, m);
        });
        {
            TXaudioPlayer player;
            Spies spies(&player);
            QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
            if (whilePlaying) {
                player.InputOpen(cbr.toLocal8Bit());
                player.Play();
                QTRY_COMPARE(spies.states(), QList<int>{1});
                QTRY_VERIFY(spies.position.size() > 2);
            }
            QStringList events;
            connect(&player, &TXaudioPlayer::OnNotifyPlayerState, this,
                    [&](orlix::EngineState s) { events << QString::number(int(s)); });
            connect(&player, &TXaudioPlayer::OnNotifyInputError, this, [&](const QByteArray&, const QString&) { events << "error"; });
            spies.state.clear();
            spies.duration.clear();
            spies.stream.clear();
            player.InputOpen(file.toLocal8Bit());
            QTRY_COMPARE(spies.states(), QList<int>{0});
            player.Play();
            QTest::qWait(200);
            QCOMPARE(events, QStringList({"error", "0"}));
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().at(0).toByteArray(), file.toLocal8Bit());
            QVERIFY2(errors.first().at(1).toString().startsWith(reason), qPrintable(errors.first().at(1).toString()));
            QCOMPARE(spies.states(), QList<int>{0});
            QVERIFY(spies.duration.isEmpty());
            QVERIFY(spies.stream.isEmpty());
        }
        qInstallMessageHandler(previous);
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().contains(file) && logged.first().contains(reason));
        // Whatever came after the good file's audio is silence.
        const Pcm cap = readCapture(out);
        std::size_t lastSound = 0;
        for (std::size_t i = 0; i < cap.size(); ++i)
            if (cap[i])
                lastSound = i / 2;
        QVERIFY(cap.size() / 2 > lastSound + 44100 / 10);
        if (!whilePlaying)
            QVERIFY(allZero(cap, 0, cap.size() / 2));
    }

    // A large file that is junk throughout is refused after reading only
    // its start, not searched to its end for a frame.
    void largeJunkIsRefusedAtItsStart()
    {
        const QString junkFile = dir.filePath("junk20m.mp3");
        QFile f(junkFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray junk(20 * 1024 * 1024, 0);
        quint32 x = 99;
        for (char& c : junk) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        f.write(junk);
        f.close();
        orlix::Mpg123Input input;
        QVERIFY(!input.open(junkFile.toStdString()));
        QVERIFY(QString::fromStdString(input.error()).startsWith("not an MPEG audio stream"));
        QVERIFY2(input.bytesExamined() > 0 && input.bytesExamined() <= 256 * 1024,
                 qPrintable(QString::number(input.bytesExamined())));
        QFile::remove(junkFile);
    }

    // Only the newest input's failure is told: one replaced before its
    // open was handled says nothing.
    void replacedBadInputReportsNoError()
    {
        TXaudioPlayer player;
        Spies spies(&player);
        QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
        player.InputOpen(dir.filePath("gone.mp3").toLocal8Bit());
        player.InputOpen(cbr.toLocal8Bit());
        QTRY_COMPARE(spies.duration.size(), 1);
        QTest::qWait(100);
        QVERIFY(errors.isEmpty());
        QVERIFY(spies.state.isEmpty());
    }

    // Created and destroyed at once, or destroyed in the middle of playing:
    // clean and quick, and the output is described while it is open.
    void createAndDestroy()
    {
        for (int i = 0; i < 5; ++i) {
            TXaudioPlayer player;
            QCOMPARE(player.outputChannels(), 2);
            QVERIFY(player.outputDeviceCount() >= 1);
            QVERIFY(player.peakSource() != nullptr);
            QCOMPARE(player.peakSource()->channels(), 2);
        }
        QVERIFY(messages.texts.isEmpty());
        auto* player = new TXaudioPlayer;
        player->setPriority(4);
        player->InputOpen(vbr.toLocal8Bit());
        player->Play();
        for (quint32 i = 0; i < 400; i += 7)
            player->InputSeek(i, 400);
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        delete player;
        QVERIFY2(t.elapsed() < 1000, "destruction joins the threads without waiting on the audio");
    }
};

QTEST_GUILESS_MAIN(EngineControlTest)
#include "tst_engine_control.moc"
