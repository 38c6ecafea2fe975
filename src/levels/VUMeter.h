#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// Output peak reader over the wave-out mixer layer. One instance, Vumeter1,
// on the player window; the meter's state is module-wide.
class TVumeter : public QObject {
    Q_OBJECT
public:
    explicit TVumeter(QObject* parent = nullptr);
    void OpenMeter();
    void CloseMeter();
    void ReadPeaks();
    bool IsOpen() const;   // OpenMeter went through and no CloseMeter since

    std::int32_t LeftPeak = 0;    // 0..182
    std::int32_t RightPeak = 0;

signals:
    void OnOpen();         // the meter can be read from now on
};

namespace orlix {
// Where the meter's two messages go. By default an application-modal
// message box with an OK button; tests put a recorder here. An empty
// function restores the box.
void SetMeterMessageHook(std::function<void(const QString&)> hook);
} // namespace orlix
