// The least an animation can cost on this machine through X11: a bare
// program that wakes every frame (50 a second by default, as the player
// while it plays), puts a strip of 4 x 116 pixels on its window and flushes
// (one wake-up, one write to the X server a frame). No toolkit, no drawing.
// Prints the CPU it used, to set the player's figures beside.
//   frame_floor [SECONDS] [FRAMES_PER_SECOND]        (needs DISPLAY)
#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    const double run = argc > 1 ? std::atof(argv[1]) : 20.0;
    const double fps = argc > 2 ? std::atof(argv[2]) : 50.0;
    if (run <= 0 || fps <= 0 || fps > 1000) {
        std::fprintf(stderr, "usage: frame_floor [SECONDS] [FRAMES_PER_SECOND]\n");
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
    xcb_map_window(c, win);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, win, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(c);

    std::vector<uint32_t> strip(4 * 116);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
    long frames = 0;
    for (double next = wall0 + frame; seconds(CLOCK_MONOTONIC) - wall0 < run; next += frame) {
        const int wait = static_cast<int>((next - seconds(CLOCK_MONOTONIC)) * 1000.0);
        poll(&fd, 1, wait > 0 ? wait : 0);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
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
