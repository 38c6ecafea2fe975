// The resampler: in place and length to the frame at every rate, so that
// a song at another rate joins the next one without a click or a gap.
#include "engine/Resampler.h"

#include <cmath>
#include <vector>
#include <QtTest>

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
        std::vector<std::int16_t> out;
        std::int16_t buf[2 * 1000];
        for (int pos = 0; pos < frames; pos += 2304) {
            r.push(in.data() + std::size_t(pos) * 2, std::size_t(std::min(2304, frames - pos)));
            while (std::size_t n = r.pull(buf, 1000))
                out.insert(out.end(), buf, buf + n * 2);
        }
        r.finish();
        while (std::size_t n = r.pull(buf, 1000))
            out.insert(out.end(), buf, buf + n * 2);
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
};

QTEST_GUILESS_MAIN(TstEngineResampler)
#include "tst_engine_resampler.moc"
