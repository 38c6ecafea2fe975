// The equalizer stage used for formats whose decoder has no equalizer of
// its own: same bands and gains as libmpg123's, no delay, flat is a no-op.
#include "engine/EqStage.h"
#include "engine/Gains.h"

#include <cmath>
#include <vector>
#include <QtTest>

using orlix::EqStage;

namespace {
constexpr double kRate = 44100;

std::vector<std::int16_t> tone(double hz, int frames, double amp = 8000)
{
    std::vector<std::int16_t> v(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        v[std::size_t(i) * 2] = v[std::size_t(i) * 2 + 1]
            = std::int16_t(std::lround(amp * std::sin(2 * M_PI * hz * i / kRate)));
    return v;
}

// Pushes in uneven pieces and pulls in others, as the decoder does; the
// stage works at full scale 1.0, the cases on the 16-bit scale.
std::vector<std::int16_t> run(EqStage& eq, const std::vector<std::int16_t>& in16)
{
    eq.reset();
    std::vector<float> in(in16.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = in16[i] / 32768.0f;
    std::vector<std::int16_t> out;
    float buf[2 * 777];
    const auto take = [&](std::size_t got) {
        for (std::size_t i = 0; i < got * 2; ++i)
            out.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(buf[i] * 32768.0f, -32768.0f, 32767.0f))));
    };
    std::size_t at = 0, step = 1;
    while (at < in.size() / 2) {
        const std::size_t n = std::min(in.size() / 2 - at, step * 97 % 1500 + 1);
        eq.push(in.data() + at * 2, n);
        at += n;
        ++step;
        while (std::size_t got = eq.pull(buf, 777))
            take(got);
    }
    eq.finish();
    while (std::size_t got = eq.pull(buf, 777))
        take(got);
    return out;
}

double rms(const std::vector<std::int16_t>& v, int channel)
{
    // Away from the edges, where the filter sees silence beyond the song.
    double sum = 0;
    const std::size_t frames = v.size() / 2, from = frames / 4, to = frames * 3 / 4;
    for (std::size_t i = from; i < to; ++i)
        sum += double(v[i * 2 + channel]) * v[i * 2 + channel];
    return std::sqrt(sum / double(to - from));
}
} // namespace

class TstEngineEq : public QObject {
    Q_OBJECT
private slots:
    // Off, or every band at the centre: no filter at all, so the input
    // passes on bit for bit.
    void flatIsNoFilter()
    {
        EqStage eq;
        std::uint8_t bands[64];
        std::fill(bands, bands + 64, 50);
        eq.setBands(bands);
        QVERIFY(!eq.active());
        eq.setBands(nullptr);
        QVERIFY(!eq.active());
    }

    // No delay and no frame lost or added: an impulse comes out where it
    // went in, and the length is the input's.
    void keepsPlaceAndLength()
    {
        EqStage eq;
        std::uint8_t bands[64];
        for (int i = 0; i < 64; ++i)
            bands[i] = std::uint8_t(i % 32 < 8 ? 90 : 20);
        eq.setBands(bands);
        QVERIFY(eq.active());
        std::vector<std::int16_t> in(2 * 5003, 0);
        in[2 * 2500] = in[2 * 2500 + 1] = 20000;
        const std::vector<std::int16_t> out = run(eq, in);
        QCOMPARE(out.size(), in.size());
        std::size_t peak = 0;
        for (std::size_t i = 0; i < out.size() / 2; ++i)
            if (std::abs(out[i * 2]) > std::abs(out[peak * 2]))
                peak = i;
        QCOMPARE(peak, std::size_t(2500));
    }

    // A tone at a band's centre comes out with that band's gain, on each
    // channel its own, as libmpg123 weighs its subbands.
    void bandGains_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("leftValue");
        QTest::addColumn<int>("rightValue");
        QTest::newRow("low band cut on the left") << 1 << 0 << 50;
        QTest::newRow("mid band boosted") << 8 << 100 << 75;
        QTest::newRow("high band, both cut") << 20 << 10 << 25;
    }
    void bandGains()
    {
        QFETCH(int, band);
        QFETCH(int, leftValue);
        QFETCH(int, rightValue);
        std::uint8_t bands[64];
        std::fill(bands, bands + 64, 50);
        bands[band] = std::uint8_t(leftValue);
        bands[32 + band] = std::uint8_t(rightValue);
        // Neighbours alike, so that the band's middle is flat.
        bands[band - 1] = bands[band + 1] = std::uint8_t(leftValue);
        bands[32 + band - 1] = bands[32 + band + 1] = std::uint8_t(rightValue);
        double left[32], right[32];
        orlix::equalizerFactors(bands, left, right);
        EqStage eq;
        eq.setBands(bands);
        const double hz = (band + 0.5) * kRate / 64;
        const std::vector<std::int16_t> in = tone(hz, 22050);
        const std::vector<std::int16_t> out = run(eq, in);
        const double gotL = 20 * std::log10(rms(out, 0) / rms(in, 0));
        const double gotR = 20 * std::log10(rms(out, 1) / rms(in, 1));
        QVERIFY2(std::abs(gotL - 20 * std::log10(left[band])) < 1.0, qPrintable(QString::number(gotL)));
        QVERIFY2(std::abs(gotR - 20 * std::log10(right[band])) < 1.0, qPrintable(QString::number(gotR)));
    }
};

QTEST_GUILESS_MAIN(TstEngineEq)
#include "tst_engine_eq.moc"
