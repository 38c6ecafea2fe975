/*
 * Passes player commands from the GUI to the engine and turns the engine's reports into Qt
 * signals. Commands go straight to engine_ and do nothing there when it is null. Reports travel
 * the other way: takeReports() stores them under reportsMutex_, handOnReports() or
 * collectReports() takes them out, and deliver() emits the signals. Each opened or queued input
 * gets a generation number, which deliver() compares with the current one to drop reports of an
 * input since replaced. Volume, device and rate choices are kept here, so that a repeated setting
 * can be ignored.
 */
#include "engine/XaudioPlayer.h"

#include "engine/Engine.h"
#include "engine/EngineLog.h"
#include "engine/Gains.h"
#include "files/RegularFile.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaObject>

#include <atomic>
#include <vector>

using orlix::lcEngine;

// Rates go to Engine::setOutput() as plain numbers with no translation, so the two sets of
// constants must have equal values.
static_assert(TXaudioPlayer::kRateDevice == orlix::Engine::kRateDevice
              && TXaudioPlayer::kRateFollow == orlix::Engine::kRateFollow);

namespace {
TXaudioPlayer::MessageHandler& messageHandler()
{
    // Built on first use, so a handler can be installed without depending on the order in which
    // static objects are initialised.
    static TXaudioPlayer::MessageHandler handler;
    return handler;
}

// A path longer than any file's can be (a damaged list) is logged cut
// short: the line is copied several times on its way to stderr.
QString loggedPath(const QByteArray& path)
{
    // The limit counts bytes, not characters, so the cut may fall inside a multi-byte character;
    // the text is only for the log.
    const qsizetype longest = qsizetype(orlix::kLongestPath);
    return path.size() <= longest ? QString::fromLocal8Bit(path)
                                  : QString::fromLocal8Bit(path.left(longest)) + QStringLiteral("...");
}
} // namespace

namespace {
// Read once by each constructor: a later change affects new players only, while SetOutputFormat()
// reaches an existing one.
std::atomic<orlix::OutputChoice> startFormat{orlix::OutputChoice::Auto};
} // namespace

void TXaudioPlayer::setStartOutputFormat(orlix::OutputChoice format) { startFormat.store(format); }

void TXaudioPlayer::SetOutputFormat(orlix::OutputChoice format)
{
    if (engine_)
        engine_->setOutputFormat(format);
}

void TXaudioPlayer::setMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }

void TXaudioPlayer::showMessage(const QString& text)
{
    // An installed handler is called directly, before showMessage() returns; only the default way
    // below is queued.
    if (messageHandler()) {
        messageHandler()(text);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // Asked when the queued call runs, not when it is posted, so a slot connected right
            // after construction counts. On the console a bare carriage return would overwrite the
            // line, hence the replacement by newlines.
            if (isSignalConnected(QMetaMethod::fromSignal(&TXaudioPlayer::OnNotifyMessage)))
                emit OnNotifyMessage(text);
            else
                qWarning("%s", qPrintable(QString(text).replace('\r', '\n')));
        },
        Qt::QueuedConnection);
}

TXaudioPlayer::TXaudioPlayer(QObject* parent) : QObject(parent)
{
    int major = 0, minor = 0;
    orlix::Engine::apiVersion(&major, &minor);
    // A mismatch is only reported; construction goes on and the engine is still made.
    if (major != 3 || minor != 2)
        showMessage(QStringLiteral("Xaudio DLL API Mismatch\rExpected 3,2\rGot %1,%2").arg(major).arg(minor));

    // The callback captures this, so the engine must not outlive the player. takeReports() uses
    // only the report fields and never engine_, which is not yet assigned while the engine is
    // being constructed.
    engine_ = std::make_unique<orlix::Engine>(
        [this](std::vector<orlix::Notification>&& batch) { takeReports(std::move(batch)); }, nullptr,
        startFormat.load());
    // The engine has logged why; it stays, and Play tries the device again.
    if (!engine_->outputOpen())
        showMessage(QStringLiteral("Cannot Start Xaudio Player"));
    // The output's levels as it opens, so that the mixer shows the truth.
    QMetaObject::invokeMethod(this, [this, m = masterLevel_, p = pcmLevel_, b = balance_] {
        emit OnNotifyOutputMasterLevel(m);
        emit OnNotifyOutputPcmLevel(p);
        emit OnNotifyOutputBalance(b);
    }, Qt::QueuedConnection);
}

// Leaves engine_ null, which is why the other methods test it before use.
TXaudioPlayer::TXaudioPlayer(NoEngine, QObject* parent) : QObject(parent) {}

// Members are destroyed in reverse order of declaration: without the explicit reset, reports_ and
// reportsMutex_ would be gone before engine_, while its thread could still call takeReports().
TXaudioPlayer::~TXaudioPlayer()
{
    // Join the engine's threads while this object is still whole.
    engine_.reset();
}

// Notifications come from the decoder thread; they are handed to the GUI
// thread in order, by a queued call unless a collectReports() is due soon.
// Queued calls to a deleted object are dropped by Qt.
void TXaudioPlayer::takeReports(std::vector<orlix::Notification>&& batch)
{
    bool post = false;
    {
        std::lock_guard lock(reportsMutex_);
        reports_.insert(reports_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        // One queued call serves any number of batches, so none is posted while one is pending.
        // Past the promised time a new batch posts again and takes along whatever was waiting.
        if (!reportsPosted_ && std::chrono::steady_clock::now() >= collectBy_)
            post = reportsPosted_ = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &TXaudioPlayer::handOnReports, Qt::QueuedConnection);
}

void TXaudioPlayer::handOnReports()
{
    std::vector<orlix::Notification> batch;
    {
        // The flag is cleared under the same lock as the swap: a batch arriving just after finds
        // it false and can post its own call, so it is not stranded.
        std::lock_guard lock(reportsMutex_);
        reportsPosted_ = false;
        batch.swap(reports_);
    }
    // Delivered without the lock, because a slot may call collectReports(), which locks the same
    // non-recursive mutex.
    for (const orlix::Notification& n : batch)
        deliver(n);
}

void TXaudioPlayer::collectReports(int withinMs)
{
    std::vector<orlix::Notification> batch;
    bool post = false;
    {
        std::lock_guard lock(reportsMutex_);
        if (withinMs > 0) {
            collectBy_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
            // A call already posted may still come; it then finds an empty list, or only newer
            // reports, so the order holds.
            batch.swap(reports_);
        } else {
            // No promise: what waits comes queued, not from inside the caller.
            collectBy_ = {};
            if (!reports_.empty() && !reportsPosted_)
                post = reportsPosted_ = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(this, &TXaudioPlayer::handOnReports, Qt::QueuedConnection);
    for (const orlix::Notification& n : batch)
        deliver(n);
}

void TXaudioPlayer::deliver(const orlix::Notification& n)
{
    // Compared with the queued generation, not the current one, since the refusal concerns the
    // input still waiting. The queue fields are cleared before the signal, so a slot may queue
    // another path, or the same one again, without having it wiped afterwards.
    if (n.kind == orlix::Notification::QueueRefused) {
        if (n.gen != 0 && n.gen == queuedGeneration_) {
            const QByteArray path = std::exchange(queuedPath_, QByteArray());
            queuedGeneration_ = 0;
            emit OnNotifyQueuedInputRefused(path);
        }
        return;
    }
    // Generation 0 passes. With generation_ at 5, a position report marked 4 is dropped, while one
    // marked 0 or 5 goes on.
    if (n.gen != 0 && n.gen != generation_)
        return; // belongs to an input that has been replaced
    const int* v = n.v;
    switch (n.kind) {
    case orlix::Notification::State: emit OnNotifyPlayerState(static_cast<orlix::EngineState>(v[0])); break;
    case orlix::Notification::Position:
        emit OnNotifyInputPosition(static_cast<quint32>(v[0]), static_cast<quint32>(v[1]));
        break;
    case orlix::Notification::Timecode:
        emit OnNotifyInputTimecode(static_cast<quint8>(v[0]), static_cast<quint8>(v[1]),
                                   static_cast<quint8>(v[2]), static_cast<quint8>(v[3]));
        break;
    case orlix::Notification::Duration:
        emit OnNotifyInputDuration(static_cast<quint32>(v[0]));
        emit OnNotifyInputLength(qint64(static_cast<quint32>(v[1])));
        break;
    case orlix::Notification::Stream:
        // The two kinds share v[2] and v[3] for bit rate and frequency; v[0], v[1] and v[4] are
        // used only for MPEG, v[5] only for the others.
        if (n.text == "MPEG")
            emit OnNotifyInputStreamInfo(static_cast<quint8>(v[0]), static_cast<quint8>(v[1]),
                                         static_cast<quint16>(v[2]), static_cast<quint16>(v[3]),
                                         static_cast<quint8>(v[4]));
        else
            emit OnNotifyInputFormat(QString::fromStdString(n.text), static_cast<quint32>(v[2]),
                                     static_cast<quint32>(v[3]), static_cast<quint8>(v[5]));
        break;
    case orlix::Notification::InputError: {
        const QString reason = QString::fromStdString(n.text);
        qCWarning(lcEngine).noquote() << loggedPath(path_) << ": cannot open: " << reason;
        emit OnNotifyInputError(path_, reason);
        break;
    }
    case orlix::Notification::InputEnding:
        emit OnNotifyInputEnding();
        break;
    case orlix::Notification::OutputError:
        emit OnNotifyOutputError(QString::fromStdString(n.text));
        break;
    case orlix::Notification::Devices:
        emit OnNotifyOutputDevices();
        break;
    case orlix::Notification::OutputNews:
        emit OnNotifyOutputNews(QString::fromStdString(n.text));
        break;
    case orlix::Notification::StreamNews:
        // A negative bit rate becomes 0, as the unsigned cast would make it huge; the buffering
        // value stays signed because -1 has a meaning.
        emit OnNotifyStreamNews(QString::fromStdString(n.text), QString::fromStdString(n.station),
                                static_cast<quint32>(std::max(0, v[0])), v[1]);
        break;
    case orlix::Notification::QueueRefused:
        break; // taken above
    }
}

unsigned TXaudioPlayer::newGeneration()
{
    // The unsigned counter wraps from its maximum to 0, which is skipped, so the next number is 1.
    ++lastGeneration_;
    if (lastGeneration_ == 0)
        ++lastGeneration_; // 0 marks reports that belong to no input
    return lastGeneration_;
}

void TXaudioPlayer::InputOpen(const QByteArray& path)
{
    if (!engine_)
        return;
    // The queued input keeps the generation it was queued with: if the
    // engine is already playing it, that is how it knows to take it on.
    const bool adopt = !path.isEmpty() && path == queuedPath_;
    // If "b" was queued as generation 2 while 1 plays, opening "b" makes 2 current and passes
    // false as the last argument; opening "c" instead takes 3 and passes true. Either way the
    // queue fields are emptied.
    generation_ = adopt ? queuedGeneration_ : newGeneration();
    queuedPath_.clear();
    queuedGeneration_ = 0;
    path_ = path;
    // Any other open starts elsewhere: what plays now is not heard on.
    engine_->open(path.toStdString(), generation_, !adopt);
}

bool TXaudioPlayer::queuedInputHeard() const
{
    return engine_ && queuedGeneration_ != 0 && engine_->heardJoinGen() == queuedGeneration_;
}

void TXaudioPlayer::InputQueueNext(const QByteArray& path)
{
    // Queueing the same path twice keeps its generation, and clearing an empty queue does nothing.
    if (!engine_ || path == queuedPath_)
        return;
    queuedPath_ = path;
    // An empty path gets 0, which deliver() and queuedInputHeard() both treat as nothing queued.
    queuedGeneration_ = path.isEmpty() ? 0 : newGeneration();
    engine_->queueNext(path.toStdString(), queuedGeneration_);
}

void TXaudioPlayer::SetReplayGain(const orlix::GainSetting& setting)
{
    if (engine_)
        engine_->setReplayGain(setting);
}

void TXaudioPlayer::SetStoredGain(const QByteArray& path, const orlix::StoredGain& stored)
{
    if (engine_)
        engine_->setStoredGain(path.toStdString(), stored);
}

void TXaudioPlayer::Play()
{
    if (engine_)
        engine_->play();
}

void TXaudioPlayer::Pause()
{
    if (engine_)
        engine_->pause();
}

void TXaudioPlayer::Stop()
{
    if (engine_)
        engine_->stop();
}

void TXaudioPlayer::InputSeek(quint32 Offset, quint32 Range)
{
    if (engine_)
        engine_->seek(Offset, Range);
}

void TXaudioPlayer::SetOutputVolume(quint8 Balance, quint8 PcmLevel, quint8 MasterLevel)
{
    if (!engine_)
        return;
    // 255 leaves a setting as it is; a setting that does not change is not
    // reported, or the mixer, which sends every report back, would loop.
    auto take = [](quint8 value, quint8& current) {
        // With pcmLevel_ at 80, a call of (255, 120, 255) caps 120 to 100, stores it and reports
        // the PCM level alone.
        if (value == 255)
            return false;
        value = std::min<quint8>(value, 100);
        if (value == current)
            return false;
        current = value;
        return true;
    };
    const bool balance = take(Balance, balance_);
    const bool pcm = take(PcmLevel, pcmLevel_);
    const bool master = take(MasterLevel, masterLevel_);
    if (!balance && !pcm && !master)
        return;
    applyGains();
    const quint8 b = balance_, p = pcmLevel_, m = masterLevel_;
    // The values are copied now, so each queued report carries the levels of its own call even if
    // another call follows before it runs.
    QMetaObject::invokeMethod(this, [=, this] {
        if (balance)
            emit OnNotifyOutputBalance(b);
        if (pcm)
            emit OnNotifyOutputPcmLevel(p);
        if (master)
            emit OnNotifyOutputMasterLevel(m);
    }, Qt::QueuedConnection);
}

void TXaudioPlayer::OutputMute()
{
    if (!engine_)
        return;
    // The stored levels stay untouched, so unmuting restores them, including changes made while
    // muted.
    muted_ = true;
    applyGains();
}

void TXaudioPlayer::OutputUnmute()
{
    if (!engine_)
        return;
    muted_ = false;
    applyGains();
}

void TXaudioPlayer::applyGains()
{
    // Balance, both levels and mute are combined here into one gain per channel. engine_ is not
    // tested, so callers must have done so.
    const orlix::ChannelGains g = orlix::outputGains(balance_, pcmLevel_, masterLevel_, muted_);
    engine_->setGains(g.left, g.right);
}

void TXaudioPlayer::SetCodecEqualizer(const orlix::XA_EqualizerInfo* info)
{
    if (!engine_)
        return;
    if (!info) {
        engine_->setEqualizer(nullptr);
        return;
    }
    // Left bands fill 0 to 31 and right bands 32 to 63, the order of the record itself.
    std::uint8_t bands[64];
    std::copy(info->left, info->left + 32, bands);
    std::copy(info->right, info->right + 32, bands + 32);
    engine_->setEqualizer(bands);
}

void TXaudioPlayer::setPriority(int p)
{
    // Kept even without an engine, so priority() returns what was last set.
    priority_ = p;
    if (engine_)
        engine_->setPriority(p);
}

void TXaudioPlayer::SetOutputDevice(const QString& name)
{
    if (name == device_)
        return;
    // Stored before the call because device and rate are sent together; SetOutputRate() sends this
    // name again with its new rate.
    device_ = name;
    if (engine_)
        engine_->setOutput(device_.toStdString(), rate_);
    emit outputChoiceChanged();
}

void TXaudioPlayer::SetOutputRate(int rate)
{
    // 44100 passes, while 4000 or 800000 falls back to the device's own rate. This comes before
    // the comparison, so a bad value changes nothing when that is already the choice.
    if (rate != kRateFollow && rate != kRateDevice && (rate < 8000 || rate > 768000))
        rate = kRateDevice;
    if (rate == rate_)
        return;
    rate_ = rate;
    if (engine_)
        engine_->setOutput(device_.toStdString(), rate_);
    emit outputChoiceChanged();
}

QStringList TXaudioPlayer::outputDevices() const
{
    QStringList names;
    if (engine_)
        for (const std::string& n : engine_->devices())
            names << QString::fromStdString(n);
    return names;
}

QString TXaudioPlayer::outputDeviceInUse() const
{
    return engine_ ? QString::fromStdString(engine_->deviceInUse()) : QString();
}

void TXaudioPlayer::askDevices()
{
    if (engine_)
        engine_->listDevices();
}

// Without an engine the mixer sees no devices, no channels and a null peak source.
int TXaudioPlayer::outputDeviceCount() const { return engine_ ? engine_->outputDeviceCount() : 0; }
int TXaudioPlayer::outputChannels() const { return engine_ ? orlix::Engine::kOutputChannels : 0; }
const orlix::PeakSource* TXaudioPlayer::peakSource() const { return engine_ ? engine_->peakSource() : nullptr; }
