// The resampler: in place and length to the frame at every rate, so that
// a song at another rate joins the next one without a click or a gap.
#include "engine/Resampler.h"

#include <cmath>
#include <vector>
#include <QtTest>

namespace {
// The cases are on the 16-bit scale; the resampler works at full scale 1.0.
std::vector<float> toFloat(const std::vector<std::int16_t>& in)
{
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] / 32768.0f;
    return out;
}
void appendS16(std::vector<std::int16_t>& out, const float* in, std::size_t frames)
{
    for (std::size_t i = 0; i < frames * 2; ++i)
        out.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f))));
}
} // namespace

class TstEngineResampler : public QObject {
    Q_OBJECT
private slots:
    void exact_data()
    {
        QTest::addColumn<int>("rate");
        for (int r : {8000, 22050, 32000, 48000, 88200, 96000, 192000})
            QTest::addRow("%d Hz", r) << r;
    }
    // A song of N frames gives ceil(N * 44100 / rate), an impulse comes out
    // where its time says, and a tone keeps its level.
    void exact()
    {
        QFETCH(int, rate);
        const int frames = rate + 123;
        std::vector<std::int16_t> in(std::size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            in[std::size_t(i) * 2] = std::int16_t(std::lround(8000 * std::sin(2 * M_PI * 300.0 * i / rate)));
        const int at = rate / 2;   // half a second in: 22050 frames out
        in[std::size_t(at) * 2 + 1] = 20000;
        orlix::Resampler r;
        r.reset(rate, 44100);
        const std::vector<float> inF = toFloat(in);
        std::vector<std::int16_t> out;
        float buf[2 * 1000];
        for (int pos = 0; pos < frames; pos += 2304) {
            r.push(inF.data() + std::size_t(pos) * 2, std::size_t(std::min(2304, frames - pos)));
            while (std::size_t n = r.pull(buf, 1000))
                appendS16(out, buf, n);
        }
        r.finish();
        while (std::size_t n = r.pull(buf, 1000))
            appendS16(out, buf, n);
        const qint64 want = (qint64(frames) * 44100 + rate - 1) / rate;
        QCOMPARE(qint64(out.size() / 2), want);
        std::size_t peak = 0;
        for (std::size_t i = 0; i < out.size() / 2; ++i)
            if (out[i * 2 + 1] > out[peak * 2 + 1])
                peak = i;
        QCOMPARE(peak, std::size_t(22050));
        double sum = 0;
        for (std::size_t i = 1000; i < 20000; ++i)
            sum += double(out[i * 2]) * out[i * 2];
        QVERIFY(std::abs(std::sqrt(sum / 19000) - 8000 / std::sqrt(2.0)) < 60);
    }

    // The passband reaches 20 kHz whole and a tone above the output's
    // Nyquist rate does not fold back into the audible band. Output:
    // 44.1 kHz, 16-bit stereo.
    void response_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("toneHz");
        QTest::addColumn<double>("measureHz"); // where it shows at 44.1 kHz
        QTest::addColumn<double>("minDb");     // against the tone put in
        QTest::addColumn<double>("maxDb");
        QTest::newRow("20 kHz from 48 kHz") << 48000 << 20000.0 << 20000.0 << -0.1 << 0.1;
        QTest::newRow("20 kHz from 96 kHz") << 96000 << 20000.0 << 20000.0 << -0.1 << 0.1;
        QTest::newRow("1 kHz from 22.05 kHz") << 22050 << 1000.0 << 1000.0 << -0.1 << 0.1;
        QTest::newRow("22.5 kHz from 96 kHz, folded") << 96000 << 22500.0 << 21600.0 << -400.0 << -90.0;
    }
    void response()
    {
        QFETCH(int, rate);
        QFETCH(double, toneHz);
        QFETCH(double, measureHz);
        QFETCH(double, minDb);
        QFETCH(double, maxDb);
        const int frames = rate;
        std::vector<std::int16_t> in(std::size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            in[std::size_t(i) * 2] = in[std::size_t(i) * 2 + 1] = std::int16_t(std::lround(16000 * std::sin(2 * M_PI * toneHz * i / rate)));
        orlix::Resampler r;
        r.reset(rate, 44100);
        r.push(toFloat(in).data(), std::size_t(frames));
        r.finish();
        std::vector<float> made(std::size_t(44100 + 16) * 2);
        const std::size_t got = r.pull(made.data(), 44100 + 16);
        std::vector<std::int16_t> out;
        appendS16(out, made.data(), got);
        QCOMPARE(got, std::size_t(44100));
        // The tone's level by a Goertzel sum over the middle, Blackman
        // windowed so that the tone's own skirt does not hide a fold.
        const std::size_t from = 4000, n = 36000;
        double re = 0, im = 0, wsum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = double(i) / (n - 1);
            const double w = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
            const double ph = 2 * M_PI * measureHz * double(from + i) / 44100;
            re += w * out[(from + i) * 2] * std::cos(ph);
            im += w * out[(from + i) * 2] * std::sin(ph);
            wsum += w;
        }
        const double amplitude = 2 * std::hypot(re, im) / wsum;
        const double gotDb = 20 * std::log10(std::max(amplitude, 1e-12) / 16000);
        QVERIFY2(gotDb >= minDb && gotDb <= maxDb, qPrintable(QString("%1 dB").arg(gotDb)));
    }
};

QTEST_GUILESS_MAIN(TstEngineResampler)
#include "tst_engine_resampler.moc"
