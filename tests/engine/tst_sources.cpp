// The decoders read only through their byte source: every format decodes
// the same from a file and from bytes in memory, and a source that cannot
// seek is either read straight on (MPEG audio) or refused with a reason
// before a byte of it is read.
#include "Fixtures.h"
#include "engine/FileSource.h"
#include "engine/Formats.h"
#include "engine/ModuleDecoder.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using orlixtest::run;

namespace {

using Pcm = std::vector<std::int16_t>;

// Bytes in memory, read on; seeking only when asked to, and the size only
// when it may be known.
class MemorySource : public orlix::ByteSource {
public:
    MemorySource(QByteArray bytes, bool seeks)
        : bytes_(std::move(bytes))
        , seeks_(seeks)
    {
    }
    long long read(void* buf, std::size_t n) override
    {
        if (reads)
            ++*reads;
        const auto left = static_cast<std::size_t>(std::max<qint64>(bytes_.size() - pos_, 0));
        n = std::min(n, left);
        std::memcpy(buf, bytes_.constData() + pos_, n);
        pos_ += static_cast<qint64>(n);
        return static_cast<long long>(n);
    }
    std::int64_t tell() const override { return pos_; }
    bool seekable() const override { return seeks_; }
    bool seek(std::int64_t to) override
    {
        if (!seeks_ || to < 0)
            return orlix::ByteSource::seek(to);
        pos_ = to;
        return true;
    }
    std::int64_t size() const override { return seeks_ ? bytes_.size() : -1; }

    int* reads = nullptr; // counted where the source may be gone (refused)

private:
    QByteArray bytes_;
    bool seeks_;
    qint64 pos_ = 0;
};

std::unique_ptr<orlix::Decoder> decoderFor(orlix::AudioFormat f, QString* why)
{
    std::string reason;
    auto d = f == orlix::AudioFormat::Mp4 ? orlix::loadMp4Decoder(&reason) : orlix::makeDecoder(f);
    *why = QString::fromStdString(reason);
    return d;
}

// Everything the decoder gives, bounded so that one that never ends fails.
Pcm decodeAll(orlix::Decoder& d)
{
    Pcm out;
    std::vector<float> buf(1777 * 2);
    for (int idle = 0; idle < 1000 && out.size() < 20'000'000;) {
        bool end = false, changed = false;
        const std::size_t got = d.read(buf.data(), 1777, &end, &changed);
        orlixtest::appendS16(out, buf.data(), got * 2);
        if (end || changed)
            break;
        idle = got ? 0 : idle + 1;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(orlix::AudioFormat)

class TestSources : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString wav_;

private slots:
    void initTestCase();
    void everyFormat_data();
    void everyFormat();
    void fileSourceRefuses_data();
    void fileSourceRefuses();
};

void TestSources::initTestCase()
{
    QVERIFY(tmp_.isValid());
    wav_ = orlixtest::makeWav(tmp_.path(), "tone", 1.5, {"sine", "440"});
    QVERIFY(!wav_.isEmpty());
}

// readsOn: whether the decoder reads a source that cannot seek.
void TestSources::everyFormat_data()
{
    using F = orlix::AudioFormat;
    QTest::addColumn<QString>("file");
    QTest::addColumn<F>("format");
    QTest::addColumn<bool>("readsOn");
    QTest::addColumn<bool>("lengthKnownOn"); // by the stream alone, when read on

    const QString d = tmp_.path();
    auto made = [&](const char* name, const QString& program, const QStringList& args) {
        const QString out = d + "/" + name;
        return run(program, QStringList(args) << out) ? out : QString();
    };
    const QString mp3 = orlixtest::makeMp3(d, "cbr", 1.5);
    QTest::newRow("MP3") << mp3 << F::Mpeg << true << true;
    // No Xing block: nothing but the whole stream tells the length.
    QTest::newRow("MP3 without header frame")
        << orlixtest::makeMp3(d, "noxing", 1.5, {"-V", "2", "-t"}) << F::Mpeg << true << false;
    // Read past straight on, not kept for the start again.
    QTest::newRow("MP3 behind a 3 MiB tag")
        << orlixtest::withHugeTag(mp3, d, "tagged.mp3", "Tagged", 3 << 20) << F::Mpeg << true << true;
    QTest::newRow("FLAC") << made("s.flac", "flac", {"-s", "-f", wav_, "-o"}) << F::Flac << false << false;
    QTest::newRow("Ogg Vorbis") << made("s.ogg", "oggenc", {"-Q", wav_, "-o"}) << F::Vorbis << false << false;
    QTest::newRow("Opus") << made("s.opus", "opusenc", {"--quiet", wav_}) << F::Opus << false << false;
    QTest::newRow("WAV") << wav_ << F::Wav << false << false;
    QTest::newRow("AIFF") << made("s.aiff", "sox", {wav_}) << F::Aiff << false << false;
    QTest::newRow("RF64") << made("s.rf64.wav", "ffmpeg", {"-v", "quiet", "-y", "-i", wav_, "-rf64", "always"})
                          << F::Wav << false << false;
    QTest::newRow("MP4 AAC") << made("s.m4a", "ffmpeg", {"-v", "quiet", "-y", "-i", wav_, "-c:a", "aac"}) << F::Mp4
                             << false << false;
}

void TestSources::everyFormat()
{
    QFETCH(QString, file);
    QFETCH(orlix::AudioFormat, format);
    QFETCH(bool, readsOn);
    QFETCH(bool, lengthKnownOn);
    QVERIFY2(!file.isEmpty(), "the fixture was not made");
    QCOMPARE(orlix::sniffFile(file.toStdString(), nullptr), format);
    const QByteArray bytes = orlixtest::readFile(file);
    QString why;

    // From the file.
    auto fromFile = decoderFor(format, &why);
    QVERIFY2(fromFile, qPrintable(why));
    std::string reason;
    auto source = orlix::FileSource::open(file.toStdString(), &reason);
    QVERIFY2(source, reason.c_str());
    QVERIFY2(fromFile->open(std::move(source), "file"), fromFile->error().c_str());
    QVERIFY(!fromFile->needsSeek() == readsOn);
    const std::int64_t length = fromFile->lengthSamples();
    QVERIFY(length > fromFile->rate());
    const Pcm whole = decodeAll(*fromFile);
    QVERIFY(whole.size() / 2 >= static_cast<std::size_t>(length));
    QVERIFY(fromFile->seek(length / 2));
    QCOMPARE(decodeAll(*fromFile).size(), whole.size() - static_cast<std::size_t>(length / 2) * 2);

    // From memory that seeks: the same samples, so nothing is read past the source.
    auto fromMemory = decoderFor(format, &why);
    QVERIFY(fromMemory->open(std::make_unique<MemorySource>(bytes, true), "memory"));
    QCOMPARE(fromMemory->lengthSamples(), length);
    QVERIFY(decodeAll(*fromMemory) == whole);

    // From memory that only reads on.
    auto straight = decoderFor(format, &why);
    auto on = std::make_unique<MemorySource>(bytes, false);
    int reads = 0;
    on->reads = &reads;
    const bool opened = straight->open(std::move(on), "stream");
    QCOMPARE(opened, readsOn);
    if (!readsOn) {
        QCOMPARE(QString::fromStdString(straight->error()), QString("cannot be played from a source that cannot seek"));
        QCOMPARE(reads, 0);
        return;
    }
    QCOMPARE(straight->lengthSamples(), lengthKnownOn ? length : 0);
    const Pcm streamed = decodeAll(*straight);
    QCOMPARE(streamed.size(), whole.size());
    QVERIFY(streamed == whole);
    QVERIFY(!straight->seek(0));
    QVERIFY(!straight->error().empty());
}

// What a file source opens at all.
void TestSources::fileSourceRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    const QString fifo = tmp_.filePath("fifo");
    QVERIFY(run("mkfifo", {fifo}));
    QTest::newRow("FIFO") << fifo << "not a regular file";
    QTest::newRow("device") << "/dev/zero"
                            << "not a regular file";
    QTest::newRow("folder") << tmp_.path() << "not a regular file";
    QTest::newRow("missing") << tmp_.filePath("gone.mp3") << "no such file";
}

void TestSources::fileSourceRefuses()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    std::string why;
    QVERIFY(!orlix::FileSource::open(path.toStdString(), &why));
    QCOMPARE(QString::fromStdString(why), reason);
}

QTEST_GUILESS_MAIN(TestSources)
#include "tst_sources.moc"
