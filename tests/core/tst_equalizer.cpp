// The core's equalizer on its own, over a recording engine: what each
// change sends, what it holds and which signals follow.
#include "RecordingPlayer.h"
#include "core/Equalizer.h"

#include <QSignalSpy>
#include <QtTest>

using orlix::Equalizer;

namespace {

// "null", or the 64 bytes sent: "*=v" sets all of them, "k=v" one (both
// channels alike: k and k+32), the rest flat.
QString line(const QString& sent)
{
    // Has to return before the split: "null" holds no '=', so p[1] below would not exist.
    if (sent == "null")
        return "SetCodecEqualizer null";
    // Both channels start flat at 50, so a spec names just the bytes that differ.
    QList<int> bytes(64, 50);
    // Pairs apply from left to right, so "*=v" has to come first in a spec or it wipes the single
    // bytes set before it. A single k must be 0 to 31, since k + 32 is written too.
    for (const QString& kv : sent.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = kv.split('=');
        if (p[0] == "*")
            bytes.fill(p[1].toInt());
        else
            bytes[p[0].toInt()] = bytes[p[0].toInt() + 32] = p[1].toInt();
    }
    QStringList s;
    for (int b : bytes)
        s << QString::number(b);
    return "SetCodecEqualizer " + s.join(',');
}

} // namespace

// One data-driven test: each row of changes_data() is a script of actions, which changes() plays
// on a fresh engine and equalizer before comparing calls, held bands and signals.
class TestEqualizer : public QObject {
    Q_OBJECT
private slots:
    void changes_data();
    void changes();
};

void TestEqualizer::changes_data()
{
    QTest::addColumn<QStringList>("actions");   // "on", "off", "band i level", "set level on|off"
    QTest::addColumn<QStringList>("sent");      // see line()
    QTest::addColumn<QList<int>>("bands");      // "band i level" pairs held at the end; the rest 50
    QTest::addColumn<int>("bandNews");
    QTest::addColumn<QList<bool>>("switches");
    // While off, a band change still reaches the engine as "null"; the level 80 is held and
    // announced once.
    QTest::newRow("off: the band kept, none shaped") << QStringList{"band 3 80"} << QStringList{"null"}
                                                     << QList<int>{3, 80} << 1 << QList<bool>{};
    QTest::newRow("on sends every band") << QStringList{"on"} << QStringList{""} << QList<int>{} << 0
                                         << QList<bool>{true};
    // Band 15 shapes bytes 23 to 31, and through line() also 55 to 63.
    QTest::newRow("the top band covers nine")
        << QStringList{"on", "band 15 100"}
        << QStringList{"", "23=100;24=100;25=100;26=100;27=100;28=100;29=100;30=100;31=100"} << QList<int>{15, 100}
        << 1 << QList<bool>{true};
    // 150 becomes 100 and -4 becomes 0. Each call carries the whole curve, so the second one
    // repeats 0=100 beside band 12's bytes 13 to 15.
    QTest::newRow("out of range: clamped") << QStringList{"on", "band 0 150", "band 12 -4"}
                                           << QStringList{"", "0=100", "0=100;13=0;14=0;15=0"}
                                           << QList<int>{0, 100, 12, 0} << 2 << QList<bool>{true};
    // Band 2 already holds 50 and the equalizer is already off: two engine calls, but neither
    // signal.
    QTest::newRow("the same again: sent, no news") << QStringList{"band 2 50", "off"} << QStringList{"null", "null"}
                                                   << QList<int>{} << 0 << QList<bool>{};
    // Sixteen bands and the switch make one engine call and one signal of each kind.
    QTest::newRow("bands and on at once") << QStringList{"set 70 on"} << QStringList{"*=70"}
                                          << QList<int>{0, 70, 5, 70, 15, 70} << 1 << QList<bool>{true};
    QTest::newRow("off after on") << QStringList{"on", "off"} << QStringList{"", "null"} << QList<int>{} << 0
                                  << QList<bool>{true, false};
    // Indexes outside 0 to 15 are ignored rather than clamped as levels are: no call, no signal.
    QTest::newRow("no such band") << QStringList{"band 16 0", "band -1 0"} << QStringList{} << QList<int>{} << 0
                                  << QList<bool>{};
}

void TestEqualizer::changes()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, sent);
    QFETCH(QList<int>, bands);
    QFETCH(int, bandNews);
    QFETCH(QList<bool>, switches);
    RecordingPlayer engine;
    Equalizer eq(&engine);
    QCOMPARE(eq.on(), false);
    for (int i = 0; i < Equalizer::kBands; ++i)
        QCOMPARE(eq.band(i), 50);   // flat, as the engine starts
    QSignalSpy news(&eq, &Equalizer::bandsChanged);
    QSignalSpy switched(&eq, &Equalizer::switched);
    for (const QString& a : actions) {
        const QStringList w = a.split(' ');
        if (w[0] == "on" || w[0] == "off") {
            eq.setOn(w[0] == "on");
        } else if (w[0] == "band") {
            eq.setBand(w[1].toInt(), w[2].toInt());
        } else {
            Equalizer::Bands all;
            all.fill(w[1].toInt());
            eq.set(all, w[2] == "on");
        }
    }
    // The whole call log is compared, so constructing the equalizer must send nothing either.
    QStringList expected;
    for (const QString& s : sent)
        expected << line(s);
    QCOMPARE(engine.calls, expected);
    Equalizer::Bands held;
    held.fill(50);
    // Only the first action is looked at, so a "set" has to open its row for its level to become
    // the base that "bands" then overrides.
    if (actions.first().startsWith("set"))
        held.fill(actions.first().section(' ', 1, 1).toInt());
    for (int i = 0; i + 1 < bands.size(); i += 2)
        held[std::size_t(bands[i])] = bands[i + 1];
    QCOMPARE(eq.bands(), held);
    QCOMPARE(int(news.count()), bandNews);
    QList<bool> got;
    for (const QList<QVariant>& s : switched)
        got << s.at(0).toBool();
    QCOMPARE(got, switches);
    QCOMPARE(eq.on(), switches.isEmpty() ? false : switches.last());
}

QTEST_MAIN(TestEqualizer)
#include "tst_equalizer.moc"
