// The peak reader against the mixer layer with a test line behind it.
#include "AllocationCounter.h"
#include "FakePeaks.h"
#include "levels/VUMeter.h"
#include "levels/WaveMixer.h"

#include <QtTest>


using namespace orlix::winmm;

// Checks TVumeter directly, without windows. The open meter is shared by the whole program, while
// LeftPeak and RightPeak belong to the single reader, and several tests rest on that difference.
class TstVumeter : public QObject {
    Q_OBJECT
    FakePeaks peaks;
    QStringList messages;

    void attach(TestWaveOut line = {})
    {
        // A line given without a source reads from the member peaks, so a test names just the
        // settings it changes.
        if (!line.peaks)
            line.peaks = &peaks;
        AttachTestWaveOut(line);
    }

private slots:
    void initTestCase()
    {
        orlix::SetMeterMessageHook([this](const QString& text) { messages << text; });
    }

    void init()
    {
        // A temporary reader can close what another one opened, so a test that stopped half way
        // leaves no open mixer to the next.
        TVumeter().CloseMeter();   // the meter's state is program-wide
        messages.clear();
        peaks = FakePeaks{};
        attach();
    }

    // The peak is the absolute raw value divided by 180, rounded down: 179 gives 0, 359 gives 1.
    // Both ends of the 16-bit range give 182, so -32768 must be made positive in a wider type.
    void division_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("peak");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("179") << 179 << 0;
        QTest::newRow("-179") << -179 << 0;
        QTest::newRow("180") << 180 << 1;
        QTest::newRow("-180") << -180 << 1;
        QTest::newRow("359") << 359 << 1;
        QTest::newRow("32767") << 32767 << 182;
        QTest::newRow("-32768") << -32768 << 182;
    }
    // The other channel is held at 900, which reads as 900 / 180 = 5, so swapped or mixed channels
    // would show.
    void division()
    {
        QFETCH(int, raw);
        QFETCH(int, peak);
        TVumeter meter;
        meter.OpenMeter();
        // each channel on its own: left, then right
        peaks.set(raw, 900);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, peak);
        QCOMPARE(meter.RightPeak, 5);
        peaks.set(900, raw);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 5);
        QCOMPARE(meter.RightPeak, peak);
        QVERIFY(messages.isEmpty());
    }

    // The two-channel reading leaves 7200 / 180 = 40 on the right. The one-channel reading then
    // moves the left to 9000 / 180 = 50, and the 18000 offered for the right is ignored.
    void oneChannelLineMovesOnlyTheLeftPeak()
    {
        TVumeter meter;
        meter.OpenMeter();
        peaks.set(3600, 7200);
        meter.ReadPeaks();
        QCOMPARE(meter.RightPeak, 40);
        meter.CloseMeter();

        peaks.count = 1;
        attach({.channels = 1});
        meter.OpenMeter();
        peaks.set(9000, 18000);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 50);
        QCOMPARE(meter.RightPeak, 40);   // kept from the two-channel reading

        // This reader opens nothing itself: it reads through the meter that is already open, but
        // starts with peaks of its own at 0.
        TVumeter fresh;
        fresh.ReadPeaks();
        QCOMPARE(fresh.LeftPeak, 50);
        QCOMPARE(fresh.RightPeak, 0);   // no two-channel reading came before
    }

    // The second channel carries 3600, which would read as 20, yet the right peak stays at 0 on
    // six channels.
    void widerLineMovesOnlyTheLeftPeak()
    {
        peaks.count = 6;
        peaks.set(1800, 3600);
        attach({.channels = 6});
        TVumeter meter;
        meter.OpenMeter();
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 10);
        QCOMPARE(meter.RightPeak, 0);   // the right peak moves only on a two-channel line
    }

    void readBeforeOpenAndAfterCloseChangesNothing()
    {
        TVumeter meter;
        peaks.set(18000, 9000);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 0);
        QCOMPARE(meter.RightPeak, 0);

        meter.OpenMeter();
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 100);
        QCOMPARE(meter.RightPeak, 50);
        QCOMPARE(OpenMixerCount(), 1);

        // Closing drops the mixer but not the peaks, so 18000 / 180 = 100 and 9000 / 180 = 50
        // remain readable.
        meter.CloseMeter();
        QCOMPARE(OpenMixerCount(), 0);
        meter.CloseMeter();   // a second stop releases and closes nothing
        QCOMPARE(OpenMixerCount(), 0);
        peaks.set(0, 0);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 100);   // the last reading stays
        QCOMPARE(meter.RightPeak, 50);

        meter.OpenMeter();   // and survives a new opening until read again
        QCOMPARE(meter.LeftPeak, 100);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 0);
    }

    // A second opening must not leave an extra mixer behind: one close brings the count back to 0.
    void openingTwiceHoldsOneMixer()
    {
        TVumeter meter;
        meter.OpenMeter();
        meter.OpenMeter();
        QCOMPARE(OpenMixerCount(), 1);
        peaks.set(-1800, 1800);
        meter.ReadPeaks();
        QCOMPARE(meter.LeftPeak, 10);
        meter.CloseMeter();
        QCOMPARE(OpenMixerCount(), 0);
    }

    // The column held depends on how far the opening gets. Failures up to the opening of the mixer
    // leave none held; a missing line or peak meter is found with the mixer already open, so one
    // stays held until CloseMeter.
    void failures_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("mixer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("waveLine");
        QTest::addColumn<bool>("peakMeter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("held");   // mixers held after the failed opening
        QTest::newRow("no device") << 0 << true << true << true << true
                                   << "No Wave Devices to open" << 0;
        QTest::newRow("no mixer") << 1 << false << true << true << true
                                  << "Unable to get mixer ID" << 0;
        QTest::newRow("mixer does not open") << 1 << true << false << true << true << "" << 0;
        QTest::newRow("no wave-out line") << 1 << true << true << false << true << "" << 1;
        QTest::newRow("no peak meter") << 1 << true << true << true << false << "" << 1;
    }
    void failures()
    {
        QFETCH(int, devices);
        QFETCH(bool, mixer);
        QFETCH(bool, opens);
        QFETCH(bool, waveLine);
        QFETCH(bool, peakMeter);
        QFETCH(QString, message);
        QFETCH(int, held);

        TVumeter meter;
        // Start values that the offered peaks cannot produce, as 18000 would read as 100; a failed
        // reading that wrote zeros would show too.
        meter.LeftPeak = 7;
        meter.RightPeak = 8;
        attach({.devices = devices, .mixer = mixer, .opens = opens,
                .waveLine = waveLine, .peakMeter = peakMeter});
        peaks.set(18000, 18000);
        meter.OpenMeter();
        meter.OpenMeter();   // each opening says it again
        // An empty message in the table stands for a failure that is not reported, so the list
        // must then stay empty.
        const QStringList expected = message.isEmpty() ? QStringList{} : QStringList{message, message};
        QCOMPARE(messages, expected);
        QCOMPARE(OpenMixerCount(), held);

        meter.ReadPeaks();   // fails quietly; the peaks stand
        QCOMPARE(meter.LeftPeak, 7);
        QCOMPARE(meter.RightPeak, 8);

        meter.CloseMeter();
        QCOMPARE(OpenMixerCount(), 0);
    }

    // An empty wave-out is reported in the same words as a system with no device.
    void engineGoneReadsNoDevice()
    {
        AttachWaveOut({});
        TVumeter meter;
        meter.OpenMeter();
        QCOMPARE(messages, QStringList{"No Wave Devices to open"});
    }

    void readingAllocatesNothing()
    {
        TVumeter meter;
        meter.OpenMeter();
        const long before = allocations;
        for (int i = 0; i < 1000; ++i) {
            peaks.set(i * 30, -i * 30);
            meter.ReadPeaks();
        }
        QCOMPARE(allocations - before, 0L);
        // The last round sets 999 * 30 = 29970, and 29970 / 180 is cut to 166. This shows that the
        // loop really read the peaks and did not pass by doing nothing.
        QCOMPARE(meter.LeftPeak, 999 * 30 / 180);
    }
};

// No widget is made here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstVumeter)
#include "tst_vumeter.moc"
