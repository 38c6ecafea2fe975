// The least an animation can cost on this machine through X11: a bare
// program that wakes every frame (50 a second by default, as the player
// while it plays), puts a strip of 4 x 116 pixels on its window and flushes
// (one wake-up, one write to the X server a frame). No toolkit, no drawing.
// Prints the CPU it used, to set the player's figures beside.
//
// Given a song it is also the least a player can cost: libmpg123 decodes
// the song straight in SDL's audio callback (one 4096-frame block a call, as
// the engine), over and over. Its window is called "Orlix" and carries
// _NET_WM_PID, so the side-by-side tools measure it as they measure Orlix.
//   frame_floor [SECONDS] [FRAMES_PER_SECOND] [SONG]   (needs DISPLAY;
//   SECONDS 0 runs until killed)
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
double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void decode(void* user, Uint8* stream, int len)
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

// Plays the song through SDL until the program ends; false when it cannot.
bool play(const char* song)
{
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh || mpg123_open(mh, song) != MPG123_OK) {
        std::fprintf(stderr, "frame_floor: cannot open %s\n", song);
        return false;
    }
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 4096;
    want.callback = decode;
    want.userdata = mh;
    const SDL_AudioDeviceID dev =
        SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
    if (!dev) {
        std::fprintf(stderr, "frame_floor: %s\n", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(dev, 0);
    return true;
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
    const double run = argc > 1 ? std::atof(argv[1]) : 20.0;
    const double fps = argc > 2 ? std::atof(argv[2]) : 50.0;
    if (run < 0 || fps <= 0 || fps > 1000) {
        std::fprintf(stderr, "usage: frame_floor [SECONDS] [FRAMES_PER_SECOND] [SONG]\n");
        return 2;
    }
    const double frame = 1.0 / fps;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "frame_floor: no X display\n");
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
    if (argc > 3 && !play(argv[3]))
        return 2;

    std::vector<uint32_t> strip(4 * 116);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
    long frames = 0;
    for (double next = wall0 + frame; run == 0 || seconds(CLOCK_MONOTONIC) - wall0 < run; next += frame) {
        const int wait = static_cast<int>((next - seconds(CLOCK_MONOTONIC)) * 1000.0);
        poll(&fd, 1, wait > 0 ? wait : 0);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            return 1;
        for (uint32_t& p : strip)
            p = static_cast<uint32_t>(frames * 0x010203);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, 4, 116, static_cast<int16_t>(frames % 271), 0, 0,
                      screen->root_depth, static_cast<uint32_t>(strip.size() * 4),
                      reinterpret_cast<const uint8_t*>(strip.data()));
        xcb_flush(c);
        ++frames;
    }
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = seconds(CLOCK_MONOTONIC) - wall0;
    std::printf("bare X11 frame loop: %.1f frames/s, %.2f %% of one core (%.0f us a frame)\n", frames / wall,
                100.0 * cpu / wall, 1e6 * cpu / static_cast<double>(frames));
    xcb_disconnect(c);
    return 0;
}
