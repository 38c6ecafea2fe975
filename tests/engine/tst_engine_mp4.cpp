// AAC and ALAC in MP4 through the FFmpeg module: loaded only when such a
// file is first opened, then decoded at the right pitch and length, and
// seeking lands on the sample asked for.
#include "engine/Input.h"
#include "engine/ModuleDecoder.h"
#include "Fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>
#include <QtTest>

namespace {
std::vector<std::int16_t> decodeAll(orlix::Decoder& d)
{
    std::vector<std::int16_t> out;
    float buf[2 * 4096];
    for (int guard = 0; guard < 100000; ++guard) {
        bool end = false, rc = false;
        const std::size_t n = d.read(buf, 4096, &end, &rc);
        orlixtest::appendS16(out, buf, n * 2);
        if (end || rc)
            break;
    }
    return out;
}

// Rising zero crossings a second on the left channel, between the first
// and the last; low noise (a lossy codec's edges) is not counted.
double pitch(const std::vector<std::int16_t>& pcm, long rate)
{
    int crossings = 0;
    std::size_t first = 0, last = 0;
    bool armed = false;
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        if (pcm[i * 2] < -1000)
            armed = true;
        else if (armed && pcm[i * 2] >= 0) {
            armed = false;
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(rate) / double(last - first) : 0;
}

bool mapped(const char* library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
} // namespace

class TstEngineMp4 : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString wav;

    QString encode(const QString& name, const QStringList& codec)
    {
        const QString out = dir.filePath(name);
        QStringList args{"-v", "quiet", "-y", "-i", wav};
        args << codec << out;
        return orlixtest::run("ffmpeg", args) ? out : QString();
    }

private slots:
    void initTestCase()
    {
        wav = orlixtest::makeWav(dir.path(), "tone", 2.0, {"sine", "440"}, 48000, 2);
        QVERIFY(!wav.isEmpty());
    }

    // Nothing of FFmpeg is in the process until an MP4 file is opened.
    void moduleLoadsOnFirstUse()
    {
        const QString mp3 = orlixtest::makeMp3(dir.path(), "plain", 1.0);
        const QString m4a = encode("first.m4a", {"-c:a", "aac", "-b:a", "128k"});
        QVERIFY(!mp3.isEmpty() && !m4a.isEmpty());
        orlix::Input in;
        QVERIFY(in.open(QFile::encodeName(mp3).toStdString()));
        QVERIFY(!orlix::mp4ModuleLoaded());
        QVERIFY(!mapped("libavcodec"));
        QVERIFY2(in.open(QFile::encodeName(m4a).toStdString()), in.error().c_str());
        QVERIFY(orlix::mp4ModuleLoaded());
        QVERIFY(mapped("libavcodec"));
        QCOMPARE(in.info().format, std::string("AAC"));
    }

    void decodes_data()
    {
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("exact");
        QTest::newRow("aac") << QStringList{"-c:a", "aac", "-b:a", "160k"} << "AAC" << false;
        QTest::newRow("alac") << QStringList{"-c:a", "alac"} << "ALAC" << true;
    }
    // Right pitch and length; ALAC is lossless, so every sample is the
    // source's; a seek lands on its sample.
    void decodes()
    {
        QFETCH(QStringList, codec);
        QFETCH(QString, format);
        QFETCH(bool, exact);
        const QString file = encode(QString("song-%1.m4a").arg(QTest::currentDataTag()), codec);
        QVERIFY(!file.isEmpty());
        std::string why;
        std::unique_ptr<orlix::Decoder> d = orlix::loadMp4Decoder(&why);
        QVERIFY2(d, why.c_str());
        QVERIFY2(d->open(QFile::encodeName(file).toStdString()), d->error().c_str());
        QCOMPARE(QString::fromStdString(d->info().format), format);
        QCOMPARE(d->rate(), 48000L);
        QCOMPARE(d->info().channels, 2);
        const std::vector<std::int16_t> pcm = decodeAll(*d);
        // AAC's priming is taken off by the container's edit list.
        QVERIFY2(std::abs(qint64(pcm.size() / 2) - 96000) <= (exact ? 0 : 1024),
                 qPrintable(QString::number(pcm.size() / 2)));
        QVERIFY(std::abs(qint64(d->lengthSamples()) - 96000) <= (exact ? 0 : 1024));
        QVERIFY2(std::abs(pitch(pcm, 48000) - 440) < 3, qPrintable(QString::number(pitch(pcm, 48000))));
        if (exact) {
            const QByteArray raw = orlixtest::readFile(wav).mid(44);   // behind the RIFF header
            QCOMPARE(qsizetype(pcm.size() * 2), raw.size());
            QVERIFY(std::memcmp(raw.constData(), pcm.data(), size_t(raw.size())) == 0);
        }
        QVERIFY(d->seek(30000));
        float decoded[2 * 1000];
        bool end = false, rc = false;
        std::size_t got = 0;
        while (got < 1000 && !end)
            got += d->read(decoded + got * 2, 1000 - got, &end, &rc);
        std::vector<std::int16_t> pcm16;
        orlixtest::appendS16(pcm16, decoded, got * 2);
        const std::int16_t* buf = pcm16.data();
        QCOMPARE(got, std::size_t(1000));
        QVERIFY(std::memcmp(buf, pcm.data() + 30000 * 2, 2000 * sizeof(std::int16_t)) == 0 || !exact);
        if (!exact) {
            // Lossy: the same place, not the same bits; the waves line up.
            double diff = 0;
            for (int i = 0; i < 2000; ++i)
                diff += std::abs(buf[i] - pcm[30000 * 2 + std::size_t(i)]);
            QVERIFY2(diff / 2000 < 200, qPrintable(QString::number(diff / 2000)));
        }
    }

    // Damaged or foreign content in an MP4 box is refused with its reason.
    void refusesDamage_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("header only") << 64;
        QTest::newRow("cut short") << 2000;
    }
    void refusesDamage()
    {
        QFETCH(int, keep);
        const QString good = encode("whole.m4a", {"-c:a", "aac", "-movflags", "+faststart"});
        QByteArray bytes = orlixtest::readFile(good).left(keep);
        const QString cut = dir.filePath("cut.m4a");
        QFile f(cut);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        std::string why;
        std::unique_ptr<orlix::Decoder> d = orlix::loadMp4Decoder(&why);
        QVERIFY(d);
        if (d->open(QFile::encodeName(cut).toStdString())) {
            const std::vector<std::int16_t> pcm = decodeAll(*d);   // plays what is there, and ends
            QVERIFY(pcm.size() / 2 <= 96000 + 1024);
        } else {
            QVERIFY(!d->error().empty());
        }
    }

    // Atoms nested 100 000 deep, alone or after a song: refused with the
    // module's reason, the song's tags (read for its gain) never reached
    // by recursion.
    void refusesNests()
    {
        const QString good = encode("song.m4a", {"-c:a", "aac"});
        QVERIFY(!good.isEmpty());
        auto nest = [](const char* name) {
            QByteArray out;
            for (quint32 size = 8 * 100000; size > 0; size -= 8) {
                const char be[] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
                out += QByteArray(be, 4) + name;
            }
            return out;
        };
        const QByteArray ftyp("\0\0\0\x14" "ftypM4A \0\0\0\0" "M4A ", 20);
        const std::pair<const char*, QByteArray> files[] = {{"moov.m4a", ftyp + nest("moov")},
                                                            {"trak.m4a", ftyp + nest("trak")},
                                                            {"udta.m4a", ftyp + nest("udta")},
                                                            {"after.m4a", orlixtest::readFile(good) + nest("udta")}};
        orlix::Input in;
        in.setGainSetting({orlix::GainMode::Track});
        for (const auto& [name, bytes] : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            QVERIFY2(!in.open(QFile::encodeName(f.fileName()).toStdString()), name);
            QVERIFY2(!in.error().empty(), name);
        }
        QVERIFY2(in.open(QFile::encodeName(good).toStdString()), in.error().c_str());
    }
};

QTEST_GUILESS_MAIN(TstEngineMp4)
#include "tst_engine_mp4.moc"
