/*
 * Turns a sniffed format into a newly made decoder that the caller owns, with WAV and AIFF sharing
 * one class.
 */
#include "engine/Formats.h"
#include "engine/FlacDecoder.h"
#include "engine/Mpg123Input.h"
#include "engine/OpusDecoder.h"
#include "engine/VorbisDecoder.h"
#include "engine/WavDecoder.h"

namespace orlix {

std::unique_ptr<Decoder> makeDecoder(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Mpeg: return std::make_unique<Mpg123Input>();
    case AudioFormat::Flac: return std::make_unique<FlacDecoder>();
    case AudioFormat::Vorbis: return std::make_unique<VorbisDecoder>();
    case AudioFormat::Opus: return std::make_unique<OpusDecoder>();
    case AudioFormat::Wav:
    case AudioFormat::Aiff: return std::make_unique<WavDecoder>();
    // Input::decoderFor gets its Mp4 decoder from loadMp4Decoder and does not ask here.
    case AudioFormat::Mp4:
    case AudioFormat::Unknown: break;
    }
    return nullptr;
}

} // namespace orlix
