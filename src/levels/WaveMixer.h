#pragma once
#include <cstdint>
#include <functional>

namespace orlix {
class PeakSource;
}

namespace orlix::winmm {

// The wave-out line behind the mixer calls is the engine's own output:
// how many devices it can play on, the channels of the open output and its
// peak tap (null while no output is open). The player window attaches its
// engine's once it has created it; empty functions mean no line.
struct WaveOutLine {
    std::function<int()> deviceCount;
    std::function<int()> channels;
    std::function<const PeakSource*()> peaks;
};
void AttachWaveOut(WaveOutLine line);

// A small multimedia-mixer layer over that line: one mixer per wave-out
// device, whose wave-out source line carries one control, a signed peak
// meter reading the engine's peak tap.

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using MMRESULT = std::uint32_t;
using HMIXER = std::uintptr_t;      // an open mixer; never 0
using HMIXEROBJ = std::uintptr_t;   // a mixer handle or identifier, by flags

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
constexpr DWORD MIXER_OBJECTF_WAVEOUT = 0x10000000;
constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000;
constexpr DWORD MIXER_OBJECTF_TYPEMASK = 0xF0000000;
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 3;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;
constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_PEAKMETER = 0x10020001;

struct MIXERLINEA {
    DWORD cbStruct;          // set by the caller: sizeof(MIXERLINEA)
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD dwComponentType;   // set by the caller for a query by type
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    char szShortName[16];
    char szName[64];
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    char szShortName[16];
    char szName[64];
    LONG lMinimum;
    LONG lMaximum;
};

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControlType;     // for a query one-by-type
    DWORD cControls;
    DWORD cbmxctrl;          // size of one MIXERCONTROLA
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;         // size of one value
    void* paDetails;         // cChannels values
};

struct MIXERCONTROLDETAILS_SIGNED {
    LONG lValue;
};

UINT waveOutGetNumDevs();
MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId);
MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, std::uintptr_t dwCallback,
                   std::uintptr_t dwInstance, DWORD fdwOpen);
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo);
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails);
MMRESULT mixerClose(HMIXER hmx);

// For tests: a wave-out line of their own in place of the engine's output.
struct TestWaveOut {
    int devices = 1;                     // waveOutGetNumDevs
    int channels = 2;                    // the line's cChannels
    const PeakSource* peaks = nullptr;   // null reads silence
    bool mixer = true;                   // false: no mixer serves the devices
    bool opens = true;                   // false: mixerOpen fails
    bool waveLine = true;                // false: the mixer has no wave-out line
    bool peakMeter = true;               // false: the line has no peak meter
};
void AttachTestWaveOut(const TestWaveOut& line);
int OpenMixerCount();                    // handles open now

} // namespace orlix::winmm
