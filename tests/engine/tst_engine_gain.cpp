// ReplayGain in the engine's input: what a song stores of its gain is told
// by the core from the song's facts. The input reads no tags of its own, so
// ReplayGain costs no open of the file, and a song not told of yet plays as
// it is until it is.
#include "Fixtures.h"
#include "OpenCount.h"
#include "engine/Input.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <vector>

namespace {

std::vector<float> readFrames(orlix::Input& in, std::size_t frames)
{
    std::vector<float> pcm(frames * 2);
    std::size_t got = 0;
    bool end = false, rateChanged = false;
    while (got < frames && !end)
        got += in.read(pcm.data() + got * 2, frames - got, &end, &rateChanged);
    pcm.resize(got * 2);
    return pcm;
}

// The largest difference between `pcm` and `reference` scaled by `factor`,
// in steps of 16 bits.
int worst(const std::vector<float>& pcm, const std::vector<float>& reference, double factor)
{
    if (pcm.size() != reference.size())
        return 1 << 16;
    int most = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i)
        most = std::max(most, int(std::lround(std::abs(pcm[i] - reference[i] * factor) * 32768.0)));
    return most;
}

} // namespace

class TestEngineGain : public QObject {
    Q_OBJECT
private slots:
    void gainComesFromTheFacts()
    {
        QTemporaryDir dir;
        const QString tone = orlixtest::makeWav(dir.path(), "tone", 1.0);
        const QString song = dir.filePath("tagged.flac");
        QVERIFY(orlixtest::run("flac", {"-s", "-f", "-T", "REPLAYGAIN_TRACK_GAIN=-6.02 dB", "-o", song, tone}));
        const std::string path = QFile::encodeName(song).toStdString();
        constexpr std::size_t kFrames = 4096;

        orlix::Input plain;
        OpenCount opens(song);
        QVERIFY(opens.watching());
        QVERIFY(plain.open(path));
        const int opensWithout = opens.taken();
        const std::vector<float> reference = readFrames(plain, kFrames);
        QCOMPARE(reference.size(), kFrames * 2);

        orlix::Input in;
        in.setGainSetting({orlix::GainMode::Track});
        QVERIFY(in.open(path));
        QCOMPARE(opens.taken(), opensWithout);   // no tags read for the gain
        QCOMPARE(worst(readFrames(in, kFrames), reference, 1.0), 0);   // not told yet: as it is

        orlix::StoredGain stored;
        stored.hasTrack = true;
        stored.trackDb = -6.0206;
        QVERIFY(in.setStoredGain(path, stored));
        QVERIFY(in.seek(0));
        QVERIFY(worst(readFrames(in, kFrames), reference, 0.5) <= 1);
        QVERIFY(!in.setStoredGain(path, stored));   // the same again: nothing to hear anew

        // Told before it opens (a song queued): heard from its first sample.
        orlix::Input next;
        next.setGainSetting({orlix::GainMode::Track});
        next.setStoredGain("/elsewhere.flac", {});
        next.setStoredGain(path, stored);
        QVERIFY(next.open(path));
        QVERIFY(worst(readFrames(next, kFrames), reference, 0.5) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestEngineGain)
#include "tst_engine_gain.moc"
