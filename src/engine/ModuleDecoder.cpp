/*
 * Finds the shared object that holds the MP4 decoder, loads it at most once in a process and asks
 * its exported factory for new decoders. The search result is kept, failure too: a module
 * installed later is not seen until the program starts again.
 */
#include "engine/ModuleDecoder.h"
#include "engine/EngineLog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>

#ifndef ORLIX_INSTALLED_MODULE_DIR
#define ORLIX_INSTALLED_MODULE_DIR "/usr/lib/orlix"
#endif
#ifndef ORLIX_LIBDIR
#define ORLIX_LIBDIR "lib"
#endif

namespace orlix {

namespace {
using Factory = Decoder* (*)(void (*)(const char*));

std::atomic<bool> loaded{false};

void logDamage(const char* text) { qCWarning(lcEngine, "%s", text); }

std::string programDir()
{
    // readlink writes no terminating zero, so the string is built from the returned length.
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string path(exe, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

Factory factory(std::string* why)
{
    static std::once_flag once;
    static Factory made = nullptr;
    static std::string reason;
    std::call_once(once, [] {
        // Only places that belong to the program: never a path from the
        // environment, so nothing outside decides what code runs here.
        // The build tree, then an installed tree wherever it was put, then
        // the place it was built for.
        const std::string dir = programDir();
        const std::string candidates[] = {dir + "/../../lib/orlix/orlix_ffmpeg.so",
                                          dir + "/../" ORLIX_LIBDIR "/orlix/orlix_ffmpeg.so",
                                          std::string(ORLIX_INSTALLED_MODULE_DIR) + "/orlix_ffmpeg.so"};
        for (const std::string& c : candidates) {
            if (::access(c.c_str(), R_OK) != 0)
                continue;
            // RTLD_NOW resolves the module's symbols here, so an unmet dependency is a reason to
            // report and not a crash while decoding. The handle stays open because the factory
            // points into it.
            void* handle = ::dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                reason = std::string("cannot load the MP4 module: ") + ::dlerror();
                continue;
            }
            made = reinterpret_cast<Factory>(::dlsym(handle, "orlix_ffmpeg_decoder"));
            if (made) {
                loaded.store(true);
                return;
            }
            reason = "the MP4 module is damaged";
        }
        // Still empty only where no candidate was readable; otherwise the last failed one has left
        // its reason.
        if (reason.empty())
            reason = "no MP4 module installed";
    });
    // On success *why is left as it was.
    if (!made)
        *why = reason;
    return made;
}
} // namespace

std::unique_ptr<Decoder> loadMp4Decoder(std::string* why)
{
    const Factory f = factory(why);
    return f ? std::unique_ptr<Decoder>(f(&logDamage)) : nullptr;
}

// Asking does not load the module.
bool mp4ModuleLoaded() { return loaded.load(); }

} // namespace orlix
