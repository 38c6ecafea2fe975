#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/SongGain.h"

namespace orlix {
class PeakSource;
class Engine;
struct Notification;

// Band values of the equalizer: 32 for the left channel, then 32 for the
// right; 50 is flat, 0 is -12 dB, 100 is +12 dB.
struct XA_EqualizerInfo {
    std::uint8_t left[32];
    std::uint8_t right[32];
};
static_assert(sizeof(XA_EqualizerInfo) == 64);
} // namespace orlix

// The decoder engine component the windows talk to. Commands return at once;
// notifications arrive as queued signals on the GUI thread, in order.
// The command methods are virtual so that window tests can record them.
class TXaudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit TXaudioPlayer(QObject* parent = nullptr);
    ~TXaudioPlayer() override;

    virtual void InputOpen(const QByteArray& path);
    // The input to go on with, without a gap, when the current one's decode
    // ends (the answer to OnNotifyInputEnding); empty clears. When it is
    // heard, the current input ends as usual (state 3), and the InputOpen of
    // this same path that follows takes it on as it plays instead of
    // opening it again.
    virtual void InputQueueNext(const QByteArray& path);
    virtual void Play();
    virtual void Pause();
    virtual void Stop();
    virtual void InputSeek(quint32 Offset, quint32 Range);
    virtual void SetOutputVolume(quint8 Balance, quint8 PcmLevel, quint8 MasterLevel);
    virtual void OutputMute();
    virtual void OutputUnmute();
    // The record is copied before the call returns; null switches it off.
    virtual void SetCodecEqualizer(const orlix::XA_EqualizerInfo* info);
    // ReplayGain for the song playing and every one after it.
    virtual void SetReplayGain(const orlix::GainSetting& setting);
    // The output's sample format (`[output] format`); an open output opens
    // again in it.
    virtual void SetOutputFormat(orlix::OutputChoice format);
    // The format players made from now on open their output with, before
    // anyone sets theirs (auto unless told).
    static void setStartOutputFormat(orlix::OutputChoice format);
    // What the song at path stores of its ReplayGain, from its facts: the
    // engine reads no tags. A song opened before it is told plays as it is
    // until then.
    virtual void SetStoredGain(const QByteArray& path, const orlix::StoredGain& stored);

    // Hands on the reports the engine has made since, and promises to call
    // again within withinMs: until then the engine's reports wait for that
    // call instead of waking the GUI thread on their own. Something that
    // runs every frame anyway (the level meter) takes them with it; 0 ends
    // the promise, and reports (those waiting too) come queued as usual.
    void collectReports(int withinMs);

    void setPriority(int priority);
    int priority() const { return priority_; }

    // The sound device by its name as listed (empty: the system default),
    // kept while it is away: the system default plays meanwhile. The rate
    // the output runs at: kRateDevice (the device's own), kRateFollow (each
    // song's own) or a number of hertz. Neither call waits on a device.
    static constexpr int kRateDevice = 0, kRateFollow = -1;
    virtual void SetOutputDevice(const QString& name);
    virtual void SetOutputRate(int rate);
    QString outputDevice() const { return device_; }
    int outputRate() const { return rate_; }
    // The devices as last listed, and the one opened last (empty: the system
    // default); askDevices() lists them again, and OnNotifyOutputDevices
    // follows when that changed anything.
    QStringList outputDevices() const;
    QString outputDeviceInUse() const;
    void askDevices();

    // What the wave-out mixer layer sees of the output: the number of
    // output devices the engine can play on, the channel count of the open
    // output, and its peak tap (null when no output is open).
    virtual int outputDeviceCount() const;
    virtual int outputChannels() const;
    virtual const orlix::PeakSource* peakSource() const;

    // The input queued with InputQueueNext is being heard: the join has
    // been played, though its report (state 3) may not have arrived yet.
    virtual bool queuedInputHeard() const;

    // The engine's error messages go through this; by default they come as
    // OnNotifyMessage (or a warning on the console when nobody takes it).
    // Tests install their own to read the text instead. An empty handler
    // restores the default.
    using MessageHandler = std::function<void(const QString&)>;
    static void setMessageHandler(MessageHandler handler);

signals:
    void OnNotifyPlayerState(orlix::EngineState State);
    // An error message for the user, lines broken with carriage returns;
    // queued, so that those of the engine's start reach whoever connects
    // right after making it.
    void OnNotifyMessage(const QString& Text);
    void OnNotifyInputPosition(quint32 Offset, quint32 Range);
    void OnNotifyInputTimecode(quint8 Hours, quint8 Minutes, quint8 Seconds, quint8 Fractions);
    void OnNotifyInputDuration(quint32 Duration);
    // The same length to the millisecond, right after it: counted by the
    // decoder as it opened the input, so nobody else scans the file for it.
    void OnNotifyInputLength(qint64 ms);
    void OnNotifyInputStreamInfo(quint8 Level, quint8 Layer, quint16 Bitrate,
                                 quint16 Frequency, quint8 Mode);
    // In place of the stream info for every format but MPEG audio: its
    // name ("FLAC", "OPUS", ...), average bit rate, the file's own rate and
    // its channel count.
    void OnNotifyInputFormat(const QString& Format, quint32 Bitrate, quint32 Frequency, quint8 Channels);
    void OnNotifyOutputBalance(quint8 Balance);
    void OnNotifyOutputPcmLevel(quint8 PcmLevel);
    void OnNotifyOutputMasterLevel(quint8 MasterLevel);
    // The input just opened cannot be played (missing, unreadable, not
    // audio); comes before the stopped state that follows.
    void OnNotifyInputError(const QByteArray& path, const QString& reason);
    // The current input has been decoded to its end while playing; its
    // tail is still to be heard. Once per input.
    void OnNotifyInputEnding();
    // The input queued with InputQueueNext cannot be opened: the current
    // one will end with nothing behind it unless another is queued.
    void OnNotifyQueuedInputRefused(const QByteArray& path);
    // Play found no sound output to open, and none has opened since the
    // engine was made; the state stays as it was. The reason is SDL's.
    void OnNotifyOutputError(const QString& reason);
    // While an internet stream plays: the song title the station sends
    // (empty until it sends one), the station's name, its bit rate in
    // kbit/s (0: not known), and how full the buffer is while it fills
    // before sound (0..100; -1 once playing). Texts are already cleaned of
    // control characters and bounded. A stream that fails for good says why
    // with OnNotifyInputError, as a file does.
    void OnNotifyStreamNews(const QString& Title, const QString& Station, quint32 Bitrate, int Buffering);
    // The device list changed.
    void OnNotifyOutputDevices();
    // The sound moved to another device than the one chosen (it went away,
    // it is not there) or back to it: a line for the user, once each time.
    void OnNotifyOutputNews(const QString& Text);
    // SetOutputDevice or SetOutputRate changed the choice.
    void outputChoiceChanged();

protected:
    // For test doubles: no engine, no audio output.
    struct NoEngine {};
    TXaudioPlayer(NoEngine, QObject* parent);

private:
    void showMessage(const QString& text);
    void deliver(const orlix::Notification& n);
    void takeReports(std::vector<orlix::Notification>&& batch);   // decoder thread
    void handOnReports();
    void applyGains();
    unsigned newGeneration();

    std::unique_ptr<orlix::Engine> engine_;
    int priority_ = 0;
    QString device_;
    int rate_ = kRateDevice;
    // GUI thread: the input's generation, so that reports of an input that
    // has since been replaced are dropped.
    unsigned generation_ = 0;
    QByteArray path_; // of the input with that generation
    unsigned lastGeneration_ = 0;
    QByteArray queuedPath_;
    unsigned queuedGeneration_ = 0;
    quint8 balance_ = 50, pcmLevel_ = 100, masterLevel_ = 100;
    bool muted_ = false;
    // Reports from the decoder thread not yet handed on.
    std::mutex reportsMutex_;
    std::vector<orlix::Notification> reports_;
    std::chrono::steady_clock::time_point collectBy_{};   // promised call, if in the future
    bool reportsPosted_ = false;
};
