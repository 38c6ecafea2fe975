#pragma once
#include "engine/XaudioPlayer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>
#include <cstring>

// An engine double for window tests: records every command as a line of
// text ("InputOpen /a.mp3", "InputQueueNext /b.mp3", "Play", "InputSeek 0 1", "SetOutputVolume 255 255 37",
// "SetCodecEqualizer null" or "SetCodecEqualizer <64 comma-separated bytes>").
// Notifications are sent by emitting its signals directly.
class RecordingPlayer : public TXaudioPlayer {
public:
    RecordingPlayer() : TXaudioPlayer(NoEngine{}, nullptr) {}

    QStringList calls;
    orlix::XA_EqualizerInfo lastEqualizer{};
    bool lastEqualizerNull = true;

    void InputOpen(const QByteArray& path) override { calls << "InputOpen " + QString::fromLocal8Bit(path); }
    void InputQueueNext(const QByteArray& path) override
    {
        calls << "InputQueueNext " + QString::fromLocal8Bit(path);
    }
    void Play() override { calls << "Play"; }
    void Pause() override { calls << "Pause"; }
    void Stop() override { calls << "Stop"; }
    void InputSeek(quint32 o, quint32 r) override { calls << QString("InputSeek %1 %2").arg(o).arg(r); }
    void SetOutputVolume(quint8 b, quint8 p, quint8 m) override
    {
        calls << QString("SetOutputVolume %1 %2 %3").arg(b).arg(p).arg(m);
    }
    void OutputMute() override { calls << "OutputMute"; }
    void OutputUnmute() override { calls << "OutputUnmute"; }
    void SetCodecEqualizer(const orlix::XA_EqualizerInfo* info) override
    {
        lastEqualizerNull = info == nullptr;
        if (!info) {
            calls << "SetCodecEqualizer null";
            return;
        }
        std::memcpy(&lastEqualizer, info, sizeof lastEqualizer);
        QStringList bytes;
        const auto* b = reinterpret_cast<const std::uint8_t*>(info);
        for (int i = 0; i < 64; ++i)
            bytes << QString::number(b[i]);
        calls << "SetCodecEqualizer " + bytes.join(',');
    }

    // What the core told of songs' stored ReplayGain, apart from `calls`.
    QVector<QPair<QByteArray, orlix::StoredGain>> storedGains;
    void SetStoredGain(const QByteArray& path, const orlix::StoredGain& stored) override
    {
        storedGains.append({path, stored});
    }

    // Calls recorded since the last take(), then forgets them.
    QStringList take()
    {
        QStringList c = calls;
        calls.clear();
        return c;
    }

    // Let tests emit the notifications.
    using TXaudioPlayer::OnNotifyPlayerState;
};
