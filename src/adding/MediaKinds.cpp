#include "adding/MediaKinds.h"

namespace orlix::adding {

// Only what the engine decodes (a file of each is played by the tests):
// ADTS .aac is not among them, so it is not offered. mp1 files are
// audio/mpeg to the MIME database; .mp4 files are video/mp4 there, which a
// music player does not claim (their songs still play, and .m4a is ours).
const QList<MediaKind>& mediaKinds()
{
    static const QList<MediaKind> kinds{
        {"MP3", {"mp3", "mpga", "mp1"}, {"audio/mpeg", "audio/mp3", "audio/x-mp3", "audio/x-mpeg"}},
        {"MP2", {"mp2"}, {"audio/mp2", "audio/x-mp2"}},
        {"FLAC", {"flac"}, {"audio/flac", "audio/x-flac"}},
        {"Ogg Vorbis", {"ogg", "oga"}, {"audio/x-vorbis+ogg", "audio/ogg", "audio/vorbis"}},
        {"Opus", {"opus"}, {"audio/x-opus+ogg", "audio/opus"}},
        {"WAV", {"wav"}, {"audio/x-wav", "audio/wav", "audio/vnd.wave"}},
        {"AIFF", {"aif", "aiff"}, {"audio/x-aiff", "audio/aiff"}},
        {"AAC or ALAC in MP4", {"m4a", "mp4"}, {"audio/mp4", "audio/x-m4a", "audio/m4a"}},
        {"M3U playlists", {"m3u", "m3u8"}, {"audio/x-mpegurl", "audio/mpegurl", "application/vnd.apple.mpegurl"}, true},
        {"PLS playlists", {"pls"}, {"audio/x-scpls"}, true},
        {"cue sheets", {"cue"}, {"application/x-cue"}, true},
    };
    return kinds;
}

QStringList mediaMimeTypes()
{
    QStringList out;
    for (bool playlists : {false, true})
        for (const MediaKind& kind : mediaKinds())
            if (kind.playlist == playlists)
                for (const QString& type : kind.mimeTypes)
                    if (!out.contains(type))
                        out << type;
    return out;
}

QStringList mediaUriSchemes() { return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}; }

QString songKindsText()
{
    QStringList names;
    for (const MediaKind& kind : mediaKinds())
        if (!kind.playlist)
            names << kind.name;
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(", and ") + last;
}

} // namespace orlix::adding
