/*
 * Answers a small set of Windows-style mixer calls from the engine's output, or from a line a test
 * has set up. A caller moves from device number to mixer identifier, open handle, line and
 * control, and then reads values; each step returns what the next must present. The helpers at the
 * top choose between engine and test, so the calls themselves are the same for both. The chosen
 * source and the table of handles are file-level state, shared by all callers and held without a
 * lock.
 */
#include "levels/WaveMixer.h"

#include "engine/PeakSource.h"
#include <algorithm>
#include <cstring>

namespace orlix::winmm {

namespace {

constexpr DWORD kWaveLineId = 0x00010000;   // source 1 of destination 0
constexpr DWORD kPeakControlId = 1;
// One flags word carries two things: the object kind in the top four bits, read by resolve(), and
// the query kind in the low four. 0x80000003 is an open handle queried by component type.
constexpr DWORD kQueryMask = 0x0000000F;
constexpr int kMaxOpen = 16;
constexpr int kMaxChannels = 8;

// What the layer serves: the engine's output, or a line a test set up.
WaveOutLine engine;
bool testing = false;
TestWaveOut test;

struct OpenMixer {
    HMIXER handle = 0;
    UINT id = 0;
};
OpenMixer opened[kMaxOpen];
// Handles count up from here and are not handed out again, so a closed one stays unknown. The high
// start also keeps them apart from mixer identifiers, which count from 0; resolve() accepts both
// under MIXER_OBJECTF_MIXER.
HMIXER nextHandle = 0x1000;

// Negative counts become 0, because callers cast the result to unsigned types, where -1 would pass
// as a huge number of devices.
int deviceCount()
{
    if (testing)
        return std::max(test.devices, 0);
    return engine.deviceCount ? std::max(engine.deviceCount(), 0) : 0;
}

bool hasMixer() { return testing ? test.mixer : true; }
int mixerCount() { return hasMixer() ? deviceCount() : 0; }
bool hasWaveLine() { return testing ? test.waveLine : true; }
bool hasPeakMeter() { return testing ? test.peakMeter : true; }

// The upper limit matches the peaks buffer in mixerGetControlDetailsA(), which accepts no more
// channels than this returns.
int lineChannels()
{
    if (testing)
        return std::clamp(test.channels, 0, kMaxChannels);
    if (!engine.channels)
        return 0;
    return std::clamp(engine.channels(), 0, kMaxChannels);
}

const PeakSource* peakSource()
{
    if (testing)
        return test.peaks;
    return engine.peaks ? engine.peaks() : nullptr;
}

OpenMixer* findOpen(HMIXER h)
{
    // Free slots hold handle 0, so a search for 0 would otherwise find one of them.
    if (h == 0)
        return nullptr;
    for (auto& m : opened)
        if (m.handle == h)
            return &m;
    return nullptr;
}

// The mixer an object value names under the object kind of the flags.
// A mixer identifier may also be given an open handle, as the system's
// mixer service allows.
MMRESULT resolve(HMIXEROBJ obj, DWORD flags, UINT* id)
{
    switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_MIXER:
        if (const OpenMixer* m = findOpen(obj)) {
            *id = m->id;
            return MMSYSERR_NOERROR;
        }
        if (obj < static_cast<HMIXEROBJ>(mixerCount())) {
            *id = static_cast<UINT>(obj);
            return MMSYSERR_NOERROR;
        }
        return MMSYSERR_BADDEVICEID;
    case MIXER_OBJECTF_HMIXER:
        if (const OpenMixer* m = findOpen(obj)) {
            *id = m->id;
            return MMSYSERR_NOERROR;
        }
        return MMSYSERR_INVALHANDLE;
    case MIXER_OBJECTF_WAVEOUT:
        // The range is tested before the mixer: a device that does not exist gives BADDEVICEID
        // even when no mixer is served.
        if (obj >= static_cast<HMIXEROBJ>(deviceCount()))
            return MMSYSERR_BADDEVICEID;
        if (!hasMixer())
            return MMSYSERR_NODRIVER;
        *id = static_cast<UINT>(obj);   // one mixer per wave-out device
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

template <std::size_t N>
void copyName(char (&dst)[N], const char* src)
{
    // Copying at most N - 1 characters over zeroed memory leaves the last byte 0, so a name that
    // is too long is cut but still terminated.
    std::memset(dst, 0, N);
    std::strncpy(dst, src, N - 1);
}

} // namespace

// Also ends a test's hold on the layer. Handles already open stay open and read from the new line.
void AttachWaveOut(WaveOutLine line)
{
    engine = std::move(line);
    testing = false;
}

void AttachTestWaveOut(const TestWaveOut& line)
{
    // The engine's functions are dropped here, so going back to it takes a new AttachWaveOut().
    engine = {};
    test = line;
    testing = true;
}

int OpenMixerCount()
{
    return static_cast<int>(std::count_if(std::begin(opened), std::end(opened),
                                          [](const OpenMixer& m) { return m.handle != 0; }));
}

UINT waveOutGetNumDevs()
{
    return static_cast<UINT>(deviceCount());
}

MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId)
{
    if (!puMxId)
        return MMSYSERR_INVALPARAM;
    return resolve(hmxobj, fdwId, puMxId);
}

MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, std::uintptr_t, std::uintptr_t, DWORD fdwOpen)
{
    // No callback is ever delivered, so its kind bits are not looked at.
    if (!phmx)
        return MMSYSERR_INVALPARAM;
    *phmx = 0;
    UINT id = 0;
    if (MMRESULT r = resolve(uMxId, fdwOpen & MIXER_OBJECTF_TYPEMASK, &id))
        return r;
    if (testing && !test.opens)
        return MMSYSERR_NODRIVER;
    auto slot = std::find_if(std::begin(opened), std::end(opened),
                             [](const OpenMixer& m) { return m.handle == 0; });
    // With all 16 slots taken the open fails, and the caller's handle stays at the 0 written
    // above.
    if (slot == std::end(opened))
        return 7;   // MMSYSERR_NOMEM
    slot->handle = nextHandle++;
    slot->id = id;
    *phmx = slot->handle;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo)
{
    if (!pmxl || pmxl->cbStruct != sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    // The identifier only proves that the object exists; every mixer serves the same line, so it
    // is not used further.
    UINT id = 0;
    if (MMRESULT r = resolve(hmxobj, fdwInfo, &id))
        return r;
    if ((fdwInfo & kQueryMask) != MIXER_GETLINEINFOF_COMPONENTTYPE)
        return MMSYSERR_INVALFLAG;
    if (pmxl->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT || !hasWaveLine())
        return MIXERR_INVALLINE;
    pmxl->dwDestination = 0;
    // Sources count from 0 here but from 1 in the line identifier, so source 0 goes with
    // 0x00010000.
    pmxl->dwSource = 0;
    pmxl->dwLineID = kWaveLineId;
    pmxl->fdwLine = 1;   // active
    pmxl->cChannels = static_cast<DWORD>(lineChannels());
    pmxl->cConnections = 0;
    pmxl->cControls = hasPeakMeter() ? 1 : 0;
    copyName(pmxl->szShortName, "Wave");
    copyName(pmxl->szName, "Wave Out");
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls)
{
    if (!pmxlc || pmxlc->cbStruct != sizeof(MIXERLINECONTROLSA))
        return MMSYSERR_INVALPARAM;
    UINT id = 0;
    if (MMRESULT r = resolve(hmxobj, fdwControls, &id))
        return r;
    if ((fdwControls & kQueryMask) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    if (pmxlc->dwLineID != kWaveLineId || !hasWaveLine())
        return MIXERR_INVALLINE;
    if (pmxlc->dwControlType != MIXERCONTROL_CONTROLTYPE_PEAKMETER || !hasPeakMeter())
        return MIXERR_INVALCONTROL;
    // The caller's buffer must hold exactly one control of the size known here, since one whole
    // structure is written through the pointer.
    if (pmxlc->cControls != 1 || pmxlc->cbmxctrl != sizeof(MIXERCONTROLA) || !pmxlc->pamxctrl)
        return MMSYSERR_INVALPARAM;
    MIXERCONTROLA& c = *pmxlc->pamxctrl;
    c.cbStruct = sizeof(MIXERCONTROLA);
    c.dwControlID = kPeakControlId;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    c.fdwControl = 0;
    c.cMultipleItems = 0;
    copyName(c.szShortName, "Peak");
    copyName(c.szName, "Peak Meter");
    c.lMinimum = -32768;
    c.lMaximum = 32767;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    if (!pmxcd || pmxcd->cbStruct != sizeof(MIXERCONTROLDETAILS))
        return MMSYSERR_INVALPARAM;
    UINT id = 0;
    if (MMRESULT r = resolve(hmxobj, fdwDetails, &id))
        return r;
    if ((fdwDetails & kQueryMask) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (pmxcd->dwControlID != kPeakControlId || !hasWaveLine() || !hasPeakMeter())
        return MIXERR_INVALCONTROL;
    // Fewer channels than the line has may be asked for: 1 on a stereo line reads the first alone.
    // A line with 0 channels can't be read at all.
    const DWORD n = pmxcd->cChannels;
    if (pmxcd->cMultipleItems != 0 || pmxcd->cbDetails != sizeof(MIXERCONTROLDETAILS_SIGNED)
        || !pmxcd->paDetails || n < 1 || n > static_cast<DWORD>(lineChannels()))
        return MMSYSERR_INVALPARAM;

    std::int32_t peaks[kMaxChannels] = {};
    if (const PeakSource* src = peakSource()) {
        // The source may have fewer channels than the line reports. Those it lacks keep the 0 from
        // the initialiser: two asked of a one-channel source give its peak and 0.
        const int have = std::min(static_cast<int>(n), src->channels());
        if (have > 0)
            src->readPeaks(peaks, have);
    }
    auto* out = static_cast<MIXERCONTROLDETAILS_SIGNED*>(pmxcd->paDetails);
    // Keeps values within the range the control reports, so a peak of 40000 reads as 32767.
    for (DWORD i = 0; i < n; ++i)
        out[i].lValue = std::clamp<std::int32_t>(peaks[i], -32768, 32767);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    OpenMixer* m = findOpen(hmx);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    *m = OpenMixer{};
    return MMSYSERR_NOERROR;
}

} // namespace orlix::winmm
