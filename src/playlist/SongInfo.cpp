#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "fileinfo/AudioInfo.h"
#include "playlist/PlaylistWindow.h"
#include "tags/ReadingMark.h"
#include "tags/SongTags.h"
#include "widgets/TAdvListView.h"
#include "widgets/TSkinLabel.h"

#include <string>

namespace {
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
// ID3v1 holds Latin-1; the caption takes UTF-8.
QByteArray latin1(const std::string& s) { return QString::fromLatin1(bytes(s)).toUtf8(); }
} // namespace

// Title and artist, and the MPEG format, of the current song into the
// player's two scrolling captions. A rich tag's title (ID3v2, APE, ...)
// beats the 30 bytes of an ID3v1 copy of it.
void TForm1::ShowSongInfo()
{
    const int i = player_->playlist()->current();
    if (i < 0 || !InfoReader)
        return;
    const QByteArray entry = player_->playlist()->at(i);
    if (player_->transport()->openFailed())
        return;   // the caption says why it does not play
    if (player_->songIsStream()) {
        songCaption_->setCaption(player_->streamCaption());   // what the station says
        return;
    }
    if (player_->songSkipped()) {
        songCaption_->setCaption(orlix::readingmark::kSkippedCaption);
        return;
    }
    // Read once, by the core, when the song opened.
    const orlix::TAudioInfo* info = player_->songInfo();
    // An MPEG file that could not be read keeps the captions as they were
    // (the engine says why it does not play); other formats have no MPEG
    // header to show, but their tags.
    const orlix::AudioFormat format = player_->songFormat();
    if (!info && (format == orlix::AudioFormat::Mpeg || format == orlix::AudioFormat::Unknown))
        return;
    if (info)
        *InfoReader = *info;
    const orlix::TID3v1Tag& tag = InfoReader->Tag;
    if (info && tag.TagPresent) {
        const orlix::TMpegFrameHdr& h = InfoReader->Header;
        const QByteArray rich = orlix::TagCaption(player_->song());
        const QByteArray song = rich.isEmpty() ? latin1(tag.Title) + " - " + latin1(tag.Artist) : rich;
        const QByteArray format = "MPEG " + bytes(h.VersionText()) + " Layer " + bytes(h.LayerText())
                                  + "   " + bytes(h.ModeText()) + "  " + bytes(h.ModeExtensionText());
        songCaption_->setCaption(song);
        if (streamShownFor_ != player_->songSerial())   // else the engine's own line came first
            streamCaption_->setCaption(format);
    } else {
        // Most songs today carry a rich tag only (ID3v2, Vorbis comments, MP4); its title beats the path.
        const QByteArray titled = orlix::TagCaption(player_->song());
        songCaption_->setCaption(titled.isEmpty() ? entry : titled);
    }
}
