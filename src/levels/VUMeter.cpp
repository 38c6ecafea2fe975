#include "levels/VUMeter.h"

#include "levels/WaveMixer.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

using namespace orlix::winmm;

namespace {

// The meter's state, one set for the whole program.
UINT mixerId = 0;
HMIXER mixerHandle = 0;
MIXERLINEA line{};
MIXERLINECONTROLSA lineControls{};
MIXERCONTROLA* control = nullptr;              // heap block, OpenMeter to CloseMeter
MIXERCONTROLDETAILS details{};
MIXERCONTROLDETAILS_SIGNED* values = nullptr;  // heap block: left, right
bool readable = false;                         // OpenMeter went through to the end

std::function<void(const QString&)> messageHook;

void showMessage(const QString& text)
{
    if (messageHook) {
        messageHook(text);
        return;
    }
    // Modal to the whole application, but the caller goes on at once, as
    // the timers and the engine's reports do while the box is up.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                                text, QMessageBox::Ok, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

std::int32_t scaled(std::int32_t raw)
{
    return static_cast<std::int32_t>(std::llabs(static_cast<long long>(raw)) / 180);
}

} // namespace

void orlix::SetMeterMessageHook(std::function<void(const QString&)> hook)
{
    messageHook = std::move(hook);
}

TVumeter::TVumeter(QObject* parent) : QObject(parent) {}

void TVumeter::OpenMeter()
{
    // A play button can open the meter again without a stop in between:
    // let go of what the earlier opening holds first.
    CloseMeter();

    if (waveOutGetNumDevs() < 1) {
        showMessage(QStringLiteral("No Wave Devices to open"));
        return;
    }
    if (mixerGetID(0, &mixerId, MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR) {
        showMessage(QStringLiteral("Unable to get mixer ID"));
        return;
    }
    if (mixerOpen(&mixerHandle, mixerId, 0, 0, MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR) {
        mixerHandle = 0;
        return;
    }

    line.cbStruct = sizeof(MIXERLINEA);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (mixerGetLineInfoA(mixerHandle, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return;

    control = new MIXERCONTROLA{};
    lineControls.cbStruct = sizeof(MIXERLINECONTROLSA);
    lineControls.dwLineID = line.dwLineID;
    lineControls.dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    lineControls.cControls = 1;
    lineControls.cbmxctrl = sizeof(MIXERCONTROLA);
    lineControls.pamxctrl = control;
    if (mixerGetLineControlsA(mixerHandle, &lineControls, MIXER_GETLINECONTROLSF_ONEBYTYPE)
        != MMSYSERR_NOERROR)
        return;

    values = new MIXERCONTROLDETAILS_SIGNED[2]{};
    details.cbStruct = sizeof(MIXERCONTROLDETAILS);
    details.dwControlID = control->dwControlID;
    // The buffer holds left and right; a wider line is read for those two.
    details.cChannels = line.cChannels > 2 ? 2 : line.cChannels;
    details.cMultipleItems = 0;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_SIGNED);
    details.paDetails = values;
    readable = true;
    emit OnOpen();
}

bool TVumeter::IsOpen() const
{
    return readable;
}

void TVumeter::CloseMeter()
{
    readable = false;
    delete control;
    control = nullptr;
    delete[] values;
    values = nullptr;
    if (mixerHandle != 0) {
        mixerClose(mixerHandle);
        mixerHandle = 0;
    }
}

void TVumeter::ReadPeaks()
{
    if (!readable)
        return;
    if (mixerGetControlDetailsA(mixerHandle, &details, MIXER_GETCONTROLDETAILSF_VALUE)
        != MMSYSERR_NOERROR)
        return;
    LeftPeak = scaled(values[0].lValue);
    if (line.cChannels == 2)
        RightPeak = scaled(values[1].lValue);
}
