#pragma once
// An internet stream (http:// or https://) as a source the decoders read
// straight on. A thread of its own fetches it through libcurl into a
// bounded buffer; the decoder thread reads from there and never waits on
// the network while the engine asks readable() first.
#include "engine/ByteSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlix {

struct NetOptions {
    // 512 KiB: about 30 s of a 128 kbit/s station, so a reconnect is not heard.
    std::size_t bufferBytes = 512 * 1024;
    // Filled before sound starts, and again after the buffer ran dry:
    // 2 s of a 128 kbit/s station.
    std::size_t prebufferBytes = 32 * 1024;
    int maxRedirects = 5;
    // A connection lost after it gave audio is made again after 0.5 s, 1 s,
    // 2 s, 4 s, 4 s...; this many tries in a row that give nothing end the stream.
    int maxReconnects = 5;
    int firstBackoffMs = 500;
    int maxBackoffMs = 4000;
    int connectTimeoutMs = 8000;
    // No byte for this long: the station is taken as gone.
    int stallTimeoutMs = 8000;
    // Filling (before sound, or after running dry) for longer: too slow.
    int fillTimeoutMs = 15000;
    // The headers of one answer, at most.
    std::size_t maxHeaderBytes = 64 * 1024;
};

class NetSource : public ByteSource {
public:
    explicit NetSource(std::string url, NetOptions options = {});
    ~NetSource() override;
    NetSource(const NetSource&) = delete;
    NetSource& operator=(const NetSource&) = delete;

    // Up to `bytes` of audio; waits only while the buffer is empty and the
    // stream goes on. 0 at a real end (an answer of known length read
    // whole), -1 once the stream has failed for good (error() says why).
    long long read(void* buf, std::size_t bytes) override;
    std::int64_t tell() const override { return readBytes_; }
    bool live() const override { return true; }

    // Copies the first bytes buffered without taking them (to tell the
    // kind of audio before a decoder reads).
    std::size_t peek(void* buf, std::size_t bytes) const;

    // Whether a read now gives audio without waiting: false while filling
    // (before sound, or after the buffer ran nearly dry: under 8 KiB) until
    // the pre-buffer is in. Once the stream has ended or failed, what is left is readable.
    bool readable();
    // Filling to the pre-buffer: 0..100; -1 when not filling.
    int buffering() const;
    // Failed for good (no more reconnects); the buffer may still hold audio.
    bool failed() const;
    bool finished() const; // ended or failed
    std::string failure() const;
    std::size_t available() const;

    // Stops taking bytes from the connection while paused; one the
    // station drops meanwhile is made again when the pause ends.
    void setPaused(bool paused);

    // What the station says of itself, the newest so far: its content
    // type, name and bit rate (icy-br, kbit/s; 0 when not said).
    std::string contentType() const;
    std::string station() const;
    int bitrate() const;
    // The title at the place read so far; true when it changed since the
    // last call.
    bool takeTitle(std::string* title);
    // Connections made (the first included).
    int connections() const;

private:
    void run();
    bool transfer(bool* gaveAudio, bool* complete, std::string* why); // one connection
    std::size_t prebuffer() const; // under mutex_
    bool everPlayed() const;
    void fail(const std::string& why);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* self);

    std::string url_;
    NetOptions opt_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;       // the reader waits for bytes
    std::condition_variable quitCv_;   // the fetching thread waits to connect again
    std::vector<unsigned char> ring_;
    std::size_t head_ = 0, fill_ = 0; // read place and bytes in the ring
    std::int64_t readBytes_ = 0;      // taken by read()
    std::int64_t writtenBytes_ = 0;   // audio bytes put in, all connections
    bool filling_ = true;
    bool ended_ = false;
    bool failed_ = false;
    bool paused_ = false;
    bool played_ = false; // read from at least once
    std::chrono::steady_clock::time_point fillSince_;
    std::string failure_;
    std::string contentType_, station_;
    int bitrate_ = 0;
    int connections_ = 0;
    // Titles waiting for the reader to reach the audio they come before.
    std::deque<std::pair<std::int64_t, std::string>> titles_;
    std::string title_;
    bool titleNew_ = false;

    // The fetching thread's own.
    struct Transfer;
    std::atomic<bool> wantRoom_{false}; // the transfer paused for room
    std::atomic<bool> quit_{false};
    void* multi_ = nullptr;
    std::thread thread_;
};

// The words for what went wrong with a transfer, from libcurl's code.
std::string netFailureText(int curlCode, long httpStatus, const std::string& detail);

} // namespace orlix
