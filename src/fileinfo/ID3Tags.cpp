/*
 * Reads the fixed-layout ID3v1 tag and turns its genre byte into a name. ReadFromStream locates
 * and fetches the last 128 bytes of a range, then Parse cuts them into fields; Parse can also be
 * called directly on bytes already in memory. Both the parser and GenreList use one shared table
 * of names.
 */
#include "fileinfo/ID3Tags.h"

namespace orlix {

namespace {

// Built once on first use; the line below makes that happen at start-up.
const std::vector<std::string>& genres()
{
    // The position in the list is the genre number, so entries must not be moved, removed or
    // inserted in the middle. Being local to the function, the list is ready even for a caller
    // that runs during start-up.
    static const std::vector<std::string> list = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
        "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
        "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
        "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
        "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
        "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
        "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes",
        "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
        "Folk", "Folk/Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
        "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
        "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove",
        "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
        "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore",
        "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangs", "Heavy Metal", "Black Metal", "Crossover",
        "Contemporary Ch?", "Cristian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop",
    };
    return list;
}

[[maybe_unused]] const std::vector<std::string>& kBuiltAtStart = genres();

// Bytes up to the first zero, then without trailing blanks and control codes.
std::string field(const std::uint8_t* p, int len)
{
    // The text need not end in a zero; a full field stops at len. Bytes above 127 are kept as they
    // are, with no character set conversion.
    int n = 0;
    while (n < len && p[n] != 0)
        ++n;
    while (n > 0 && p[n - 1] <= 32)
        --n;
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

} // namespace

const std::vector<std::string>& GenreList()
{
    return genres();
}

void TID3v1Tag::ReadFromStream(std::istream& Stream, std::int32_t Count)
{
    if (Count < 128) {
        TagPresent = false;
        return;
    }
    const std::streamoff here = Stream.tellg();
    if (here < 0)
        throw EReadError("Stream read error");
    // Count runs from the current position, not from the start: at 417 with a Count of 1000 the
    // tag is read from 1289.
    Stream.seekg(here + Count - 128);
    if (!Stream)
        throw EReadError("Stream seek error");
    std::uint8_t buffer[128];
    Stream.read(reinterpret_cast<char*>(buffer), sizeof buffer);
    if (Stream.gcount() != static_cast<std::streamsize>(sizeof buffer))
        throw EReadError("Stream read error");
    Parse(buffer, sizeof buffer);
}

void TID3v1Tag::Parse(const std::uint8_t* Buffer, std::int32_t Len)
{
    TagPresent = false;
    if (Len < 128)
        return;
    if (field(Buffer, 3) != "TAG")
        return;
    TagPresent = true;
    Title = field(Buffer + 3, 30);
    Artist = field(Buffer + 33, 30);
    Album = field(Buffer + 63, 30);
    Year = field(Buffer + 93, 4);
    Comment = field(Buffer + 97, 30);
    // A zero at 125 followed by a nonzero byte is the ID3v1.1 layout, where the comment gives up
    // its last two bytes for a track number. That same zero has already ended Comment above, so
    // the track byte cannot leak into the text.
    if (Buffer[125] == 0 && Buffer[126] != 0) {
        IsVersion10 = false;
        Track = Buffer[126];
    } else {
        IsVersion10 = true;
        Track = 0;
    }
    Genre = Buffer[127];
    const auto& names = genres();
    // A number past the end of the list, such as 255, gives an empty name, while Genre keeps the
    // number itself.
    GenreName = static_cast<std::size_t>(Genre) < names.size() ? names[static_cast<std::size_t>(Genre)] : std::string();
}

} // namespace orlix
