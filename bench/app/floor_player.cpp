// The least a player can cost on this machine while it does what Orlix's
// player window does when playing: decode an MP3 with libmpg123 into SDL's
// audio output (one 4096-frame block per callback, as the engine), and show
// a picture that changes 50 times a second through X11 (one wake-up, one
// PutImage and one write to the X server a frame). No toolkit, no skin, no
// meters: the decoding happens right in the audio callback and the picture
// is a strip of 4 x 116 pixels. Its window is called "Orlix" and carries
// _NET_WM_PID, so the side-by-side tools measure it as they measure Orlix.
//   floor_player [SONG]        (needs DISPLAY; default /tmp/peers/music.mp3)
// Plays the song over and over until it is killed.
#include <SDL.h>
#include <mpg123.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void audio(void* user, Uint8* stream, int len)
{
    auto* mh = static_cast<mpg123_handle*>(user);
    size_t filled = 0;
    while (filled < static_cast<size_t>(len)) {
        size_t got = 0;
        const int rc = mpg123_read(mh, stream + filled, static_cast<size_t>(len) - filled, &got);
        filled += got;
        if (rc == MPG123_DONE) {
            mpg123_seek(mh, 0, SEEK_SET);
        } else if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && got == 0) {
            std::memset(stream + filled, 0, static_cast<size_t>(len) - filled);
            return;
        }
    }
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}
} // namespace

int main(int argc, char** argv)
{
    const char* song = argc > 1 ? argv[1] : "/tmp/peers/music.mp3";
    mpg123_init();
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh || mpg123_open(mh, song) != MPG123_OK) {
        std::fprintf(stderr, "floor_player: cannot open %s\n", song);
        return 2;
    }
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "floor_player: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 275, 116, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char title[] = "Orlix";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, win);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, win, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(c);

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "floor_player: %s\n", SDL_GetError());
        return 2;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 4096;
    want.callback = audio;
    want.userdata = mh;
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!dev) {
        std::fprintf(stderr, "floor_player: %s\n", SDL_GetError());
        return 2;
    }
    SDL_PauseAudioDevice(dev, 0);

    std::vector<uint32_t> strip(4 * 116);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    const double frame = 1.0 / 50;
    long frames = 0;
    for (double next = now() + frame;; next += frame) {
        const int wait = static_cast<int>((next - now()) * 1000.0);
        poll(&fd, 1, wait > 0 ? wait : 0);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            break;
        for (uint32_t& p : strip)
            p = static_cast<uint32_t>(frames * 0x010203);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, 4, 116, static_cast<int16_t>(frames % 271), 0, 0,
                      screen->root_depth, static_cast<uint32_t>(strip.size() * 4),
                      reinterpret_cast<const uint8_t*>(strip.data()));
        xcb_flush(c);
        ++frames;
    }
    return 0;
}
