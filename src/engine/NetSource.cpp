/*
 * Plays a network stream through a ring buffer between two threads. The thread started by the
 * constructor connects with libcurl, splits the titles from the audio and fills the ring; the
 * decoder's side asks readable() and takes the bytes with read(). When a connection is lost the
 * thread makes it anew with growing pauses, until a stated length has come in full, the tries are
 * used up or the object goes. The mutex guards the ring, the titles and the state flags, and is
 * never held across a call that runs libcurl's callbacks, since those take it themselves.
 */
#include "engine/NetSource.h"
#include "engine/EngineLog.h"
#include "engine/IcyMeta.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace orlix {

namespace {
using Clock = std::chrono::steady_clock;

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The prefix must be given in lower case: only the characters of s are folded.
bool startsWithNoCase(const std::string& s, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// The start must not lie past the end of s, or substr throws. Callers pass the length of a prefix
// they have just matched.
std::string trimmed(const std::string& s, std::size_t from)
{
    std::size_t a = from, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == '\r' || s[b - 1] == '\n' || s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// Digits only, saturating: a station's number may be anything.
std::int64_t headerNumber(const std::string& v)
{
    // "128,128" gives 128, and text with no leading digit gives -1.
    std::int64_t n = 0;
    bool any = false;
    for (char c : v) {
        if (c < '0' || c > '9')
            return any ? n : -1;
        any = true;
        // Once at INT64_MAX the test holds for every further digit, so the value stays there and
        // does not overflow.
        n = n > (INT64_MAX - 9) / 10 ? INT64_MAX : n * 10 + (c - '0');
    }
    return any ? n : -1;
}
} // namespace

// The detail is libcurl's own error text for this transfer, which may be empty; the general text
// for the code then takes its place. The status matters only for an HTTP error.
std::string netFailureText(int code, long status, const std::string& detail)
{
    const std::string lib = detail.empty() ? curl_easy_strerror(static_cast<CURLcode>(code)) : detail;
    switch (static_cast<CURLcode>(code)) {
    // A clean close is a reason too: without a stated length that was reached, run() treats it as
    // a lost connection.
    case CURLE_OK: return "the station ended the stream";
    case CURLE_COULDNT_RESOLVE_HOST: return "cannot find the station's host";
    case CURLE_COULDNT_RESOLVE_PROXY: return "cannot find the proxy";
    case CURLE_COULDNT_CONNECT: return "cannot connect to the station";
    case CURLE_OPERATION_TIMEDOUT: return "the station does not answer";
    case CURLE_TOO_MANY_REDIRECTS: return "the station redirects too often";
    case CURLE_HTTP_RETURNED_ERROR: return "the station answered " + std::to_string(status);
    case CURLE_UNSUPPORTED_PROTOCOL:
        // libcurl's word for an answer with no status line
        if (lib.find("HTTP/0.9") != std::string::npos)
            return "the station's answer is not HTTP";
        return "only http and https streams are played";
    case CURLE_URL_MALFORMAT: return "not a valid address";
    case CURLE_WEIRD_SERVER_REPLY: return "the station's answer is not HTTP";
    case CURLE_GOT_NOTHING: return "the station closed the connection without an answer";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return "the connection was lost";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED: return "the secure connection failed: " + lib;
    default: return "the stream failed: " + lib;
    }
}

// The state of one connection. It lives on the stack of transfer() and is used only by the
// fetching thread, so it needs no lock.
struct NetSource::Transfer {
    NetSource* self = nullptr;
    CURL* easy = nullptr;
    IcyDemux demux;
    bool bodyStarted = false;
    std::string audio;
    std::vector<std::string> blocks;
    std::size_t headerBytes = 0;
    std::int64_t metaint = 0;
    // -1 while the answer has stated no length.
    std::int64_t contentLength = -1;
    std::int64_t bodyBytes = 0;
    std::int64_t audioBytes = 0;
    // Set by onBody when it refuses a piece, cleared by the loop in transfer() when it lets
    // libcurl go on.
    bool bodyPaused = false;
    Clock::time_point lastByte = Clock::now();
    std::string stop; // why we ended it ourselves
    char error[CURL_ERROR_SIZE] = {};
};

NetSource::NetSource(std::string url, NetOptions options) : url_(std::move(url)), opt_(options)
{
    initCurl();
    // The ring never grows, and onBody takes a piece whole or not at all, so it must hold several
    // of libcurl's largest pieces.
    ring_.resize(std::max<std::size_t>(opt_.bufferBytes, 64 * 1024));
    // At most half the ring, so that the level readable() waits for can be reached before a full
    // ring stops the transfer. A ring of 64 KiB allows 32 KiB.
    opt_.prebufferBytes = std::min(opt_.prebufferBytes, ring_.size() / 2);
    multi_ = curl_multi_init();
    fillSince_ = Clock::now();
    // Started last: the thread uses the ring and the multi handle at once.
    thread_ = std::thread(&NetSource::run, this);
}

NetSource::~NetSource()
{
    {
        // Under the lock, so that a wait about to start sees it.
        std::lock_guard lk(mutex_);
        quit_.store(true);
    }
    // The thread may be asleep in curl_multi_poll, which the condition variables do not reach.
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    cv_.notify_all();
    quitCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Only after the join, as the thread uses the handle until it returns.
    if (multi_)
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The final failure. Bytes already in the ring can still be read; read() reports the error once
// they are gone.
void NetSource::fail(const std::string& why)
{
    std::lock_guard lk(mutex_);
    failed_ = true;
    failure_ = why;
    error_ = why;
    cv_.notify_all();
}

void NetSource::run()
{
    pthread_setname_np(pthread_self(), "orlix-net");
    if (!multi_) {
        fail("cannot start a transfer");
        return;
    }
    int tries = 0;
    bool everAudio = false;
    while (!quit_.load()) {
        {
            std::lock_guard lk(mutex_);
            ++connections_;
        }
        bool gave = false, complete = false;
        std::string why;
        const auto connectedAt = Clock::now();
        const bool ok = transfer(&gave, &complete, &why);
        (void)ok;
        // A close is not a failure, so nothing is recorded.
        if (quit_.load())
            break;
        if (complete) {
            std::lock_guard lk(mutex_);
            ended_ = true;
            cv_.notify_all();
            break;
        }
        // Only a connection that played a while makes the tries start again:
        // a station that drops every few seconds is given up.
        if (gave) {
            everAudio = true;
            if (Clock::now() - connectedAt >= std::chrono::milliseconds(opt_.stallTimeoutMs))
                tries = 0;
        }
        // If no connection has yet given audio, the address itself is doubtful, and the first
        // failure is final with no further try.
        if (!everAudio) {
            fail(why);
            break;
        }
        // With maxReconnects at 5, the sixth loss in a row ends the stream.
        if (++tries > opt_.maxReconnects) {
            fail("the connection was lost and could not be made again (" + why + ")");
            break;
        }
        // Doubles with each try: a first wait of 500 ms is followed by 1000 and 2000, up to
        // maxBackoffMs. The shift stops at 12 so that many tries do not shift the number out of
        // its range.
        const int backoff = std::min(opt_.maxBackoffMs, opt_.firstBackoffMs << std::min(tries - 1, 12));
        qCInfo(lcEngine, "%s: %s; connecting again in %d ms", url_.c_str(), why.c_str(), backoff);
        // Ending a pause also signals quitCv_, but the first wait looks only at quit_, so the
        // back-off is not cut short by it.
        std::unique_lock lk(mutex_);
        const auto until = Clock::now() + std::chrono::milliseconds(backoff);
        // While paused, the connection is made again when the pause ends.
        quitCv_.wait_until(lk, until, [this] { return quit_.load(); });
        quitCv_.wait(lk, [this] { return quit_.load() || !paused_; });
    }
}

// Runs one connection from start to end. *gaveAudio asks for at least 8192 audio bytes, or the
// pre-buffer if that is smaller. *complete needs a Content-Length and as many body bytes; a
// station that states none can therefore never be complete, and its close leads to a new
// connection.
bool NetSource::transfer(bool* gaveAudio, bool* complete, std::string* why)
{
    Transfer t;
    t.self = this;
    t.easy = curl_easy_init();
    if (!t.easy) {
        *why = "cannot start a transfer";
        return false;
    }
    CURL* e = t.easy;
    curl_slist* headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
    // Shoutcast's own status line.
    curl_slist* aliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(e, CURLOPT_HTTP200ALIASES, aliases);
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Orlix");
    // Both the address and the redirects are held to these two, so a station cannot lead the
    // transfer to another protocol such as file.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(opt_.maxRedirects));
    // Turns a status of 400 or more into an error, so that the text of an error page does not
    // reach the decoder as audio.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // Without it libcurl may use signals for its time-outs, which does not go with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Bounds the connecting only. A limit on the whole transfer would cut off an endless stream;
    // silence later on is watched in the loop below.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opt_.connectTimeoutMs));
    // libcurl writes into t for as long as the handle lives, so the handle must be cleaned up
    // before this function returns.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &NetSource::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &NetSource::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

    auto* m = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(m, e);
    int running = 1;
    // Taken before the loop, since the first read() changes the answer while this connection runs.
    const bool firstFill = !everPlayed();
    while (running) {
        curl_multi_perform(m, &running);
        if (!running || quit_.load())
            break;
        const auto now = Clock::now();
        bool userPaused, filling;
        Clock::time_point fillSince;
        std::size_t room;
        {
            // Copies are taken and the lock let go: curl_multi_perform and curl_easy_pause can
            // both call onBody, which would wait for this same mutex for ever.
            std::lock_guard lk(mutex_);
            userPaused = paused_;
            filling = filling_;
            fillSince = fillSince_;
            room = ring_.size() - fill_;
        }
        // Silence counts against the station only while we are taking bytes; during a pause of
        // ours none can arrive.
        if (!userPaused && !t.bodyPaused && now - t.lastByte > std::chrono::milliseconds(opt_.stallTimeoutMs)) {
            t.stop = "the station does not answer";
            break;
        }
        if (!userPaused && filling && now - fillSince > std::chrono::milliseconds(opt_.fillTimeoutMs)) {
            t.stop = "the station sends too slowly";
            if (!firstFill) {
                // Counted as a connection lost; the fill starts again.
                std::lock_guard lk(mutex_);
                // Without a new start the next connection would be measured by the old clock and
                // dropped at once.
                fillSince_ = now;
            }
            break;
        }
        // Room for two of the largest pieces, 32 KiB with libcurl's usual 16 KiB. Going on at the
        // first free bytes would only have the next piece refused again.
        if (t.bodyPaused && !userPaused && room >= 2 * CURL_MAX_WRITE_SIZE) {
            t.bodyPaused = false;
            // The time spent paused must not count as the station's silence.
            t.lastByte = now;
            curl_easy_pause(e, CURLPAUSE_CONT);
            continue;
        }
        // Bytes, a read that made room, a pause or a close wake it at once;
        // the time-outs above are looked at twice a second.
        curl_multi_poll(m, nullptr, 0, 500, nullptr);
    }
    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
            code = msg->data.result;
    // Must be read before the handle is cleaned up. The two lists are freed after it, because
    // libcurl keeps only pointers to them.
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(m, e);
    curl_easy_cleanup(e);
    curl_slist_free_all(headers);
    curl_slist_free_all(aliases);

    *gaveAudio = t.audioBytes >= static_cast<std::int64_t>(std::min<std::size_t>(opt_.prebufferBytes, 8192));
    // Our own reason comes first: when onHeader refuses a line, libcurl reports just a write
    // error, which would tell the user nothing.
    if (!t.stop.empty()) {
        *why = t.stop;
        return false;
    }
    // *why stays empty here; run() looks at quit_ before it uses it.
    if (running && quit_.load())
        return false;
    *complete = code == CURLE_OK && t.contentLength >= 0 && t.bodyBytes >= t.contentLength;
    *why = netFailureText(code, status, t.error);
    return code == CURLE_OK;
}

// Called for one header line at a time. Returning anything but the number of bytes given makes
// libcurl end the transfer.
std::size_t NetSource::onHeader(char* data, std::size_t size, std::size_t n, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    NetSource* s = t->self;
    const std::size_t bytes = size * n;
    const std::string line(data, bytes);
    t->lastByte = Clock::now();
    // Each answer (a redirect's too) starts with its status line.
    if (startsWithNoCase(line, "http/") || startsWithNoCase(line, "icy ")) {
        // What a redirect said about itself must not be applied to the stream it leads to, and
        // each answer gets the full header allowance.
        t->headerBytes = 0;
        t->metaint = 0;
        t->contentLength = -1;
    }
    t->headerBytes += bytes;
    if (t->headerBytes > s->opt_.maxHeaderBytes) {
        t->stop = "the station's headers never end";
        return 0;
    }
    if (startsWithNoCase(line, "icy-metaint:")) {
        // An unreadable number becomes 0, the same as when the header is absent.
        t->metaint = std::max<std::int64_t>(0, headerNumber(trimmed(line, 12)));
    } else if (startsWithNoCase(line, "content-length:")) {
        t->contentLength = headerNumber(trimmed(line, 15));
    } else if (startsWithNoCase(line, "content-type:")) {
        std::lock_guard lk(s->mutex_);
        s->contentType_ = cleanStationText(trimmed(line, 13), 128);
    } else if (startsWithNoCase(line, "icy-name:")) {
        std::lock_guard lk(s->mutex_);
        s->station_ = cleanStationText(trimmed(line, 9));
    } else if (startsWithNoCase(line, "icy-br:")) {
        const std::int64_t br = headerNumber(trimmed(line, 7));
        std::lock_guard lk(s->mutex_);
        // 0 stands for unknown, and prebuffer() then falls back to its fixed size.
        s->bitrate_ = br > 0 && br < 100000 ? static_cast<int>(br) : 0;
    }
    return bytes;
}

std::size_t NetSource::onBody(char* data, std::size_t size, std::size_t n, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    NetSource* s = t->self;
    const std::size_t bytes = size * n;
    // The demux can only be made now: the metadata interval is known once the headers are through.
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        t->demux = IcyDemux(t->metaint);
    }
    std::unique_lock lk(s->mutex_);
    // All or nothing: libcurl hands the same bytes again after the pause.
    if (s->paused_ || s->ring_.size() - s->fill_ < bytes) {
        // Refused before the demux sees it. The demux keeps its place in the stream, so feeding it
        // the same bytes twice would lose that place.
        t->bodyPaused = true;
        if (!s->paused_)
            s->wantRoom_.store(true);
        return CURL_WRITEFUNC_PAUSE;
    }
    // The reader need not wait while the piece is split. The room just checked cannot shrink
    // meanwhile, as only this thread adds to the ring.
    lk.unlock();
    t->audio.clear();
    t->blocks.clear();
    t->demux.feed(reinterpret_cast<const unsigned char*>(data), bytes, &t->audio, &t->blocks);
    t->bodyBytes += static_cast<std::int64_t>(bytes);
    t->audioBytes += static_cast<std::int64_t>(t->audio.size());
    t->lastByte = Clock::now();
    lk.lock();
    // Titles come between the audio they part; a block is cut at the
    // audio before it, so the demux fed them in order of place.
    const std::size_t size0 = s->ring_.size();
    // The first free byte, wrapped. In a ring of 65536 with head_ at 60000 and 10000 bytes held,
    // it is 70000 - 65536 = 4464.
    std::size_t tail = (s->head_ + s->fill_) % size0;
    for (std::size_t i = 0; i < t->audio.size();) {
        const std::size_t take = std::min(t->audio.size() - i, size0 - tail);
        std::memcpy(s->ring_.data() + tail, t->audio.data() + i, take);
        i += take;
        tail = (tail + take) % size0;
    }
    s->fill_ += t->audio.size();
    // Counts on across connections, as readBytes_ does, so the places of waiting titles stay right
    // after a reconnect.
    s->writtenBytes_ += static_cast<std::int64_t>(t->audio.size());
    for (const std::string& b : t->blocks) {
        std::string title;
        if (!icyStreamTitle(b, &title))
            continue;
        // A block in the middle of this piece is placed at its end: at most
        // 16 KiB late, a fraction of a second.
        const std::string& last = s->titles_.empty() ? s->title_ : s->titles_.back().second;
        // Compared with the newest title waiting, not the one being heard, so a station that
        // repeats its title in each block queues it once.
        if (title == last)
            continue;
        // The title waits with its place in the audio, and read() makes it current when the
        // decoder has taken that many bytes.
        s->titles_.emplace_back(s->writtenBytes_, std::move(title));
        // A station that changes its title at every block: the oldest
        // waiting is taken as heard.
        if (s->titles_.size() > 256) {
            s->title_ = std::move(s->titles_.front().second);
            s->titleNew_ = true;
            s->titles_.pop_front();
        }
    }
    s->cv_.notify_all();
    return bytes;
}

// Waits until there is something to give, then returns what is there, which may be less than
// asked. 0 means the stream came to its end, -1 that it failed or was closed; both come only when
// the ring is empty.
long long NetSource::read(void* buf, std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    std::unique_lock lk(mutex_);
    while (fill_ == 0) {
        if (ended_)
            return 0;
        if (failed_ || quit_.load()) {
            error_ = failed_ ? failure_ : "the stream was closed";
            return -1;
        }
        cv_.wait_for(lk, std::chrono::milliseconds(100));
    }
    const std::size_t n = std::min(bytes, fill_);
    // The bytes may wrap round the end of the ring. With head_ at 60000 in a ring of 65536, a read
    // of 10000 copies 5536 from there and 4464 from the start.
    const std::size_t first = std::min(n, ring_.size() - head_);
    std::memcpy(buf, ring_.data() + head_, first);
    std::memcpy(static_cast<unsigned char*>(buf) + first, ring_.data(), n - first);
    head_ = (head_ + n) % ring_.size();
    fill_ -= n;
    readBytes_ += static_cast<std::int64_t>(n);
    played_ = true;
    // One read may pass several titles; the last one passed is left standing.
    while (!titles_.empty() && titles_.front().first <= readBytes_) {
        if (titles_.front().second != title_) {
            title_ = std::move(titles_.front().second);
            titleNew_ = true;
        }
        titles_.pop_front();
    }
    lk.unlock();
    // The fetching thread may be waiting for room.
    if (wantRoom_.exchange(false))
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return static_cast<long long>(n);
}

// Neither waits nor moves the reading place, so read() gives the same bytes again. May return
// fewer than asked, or 0.
std::size_t NetSource::peek(void* buf, std::size_t bytes) const
{
    std::lock_guard lk(mutex_);
    const std::size_t n = std::min(bytes, fill_);
    const std::size_t first = std::min(n, ring_.size() - head_);
    std::memcpy(buf, ring_.data() + head_, first);
    std::memcpy(static_cast<unsigned char*>(buf) + first, ring_.data(), n - first);
    return n;
}

// The caller must hold mutex_. At 128 kbit/s this gives 32000 bytes, if opt_.prebufferBytes allows
// as much.
std::size_t NetSource::prebuffer() const
{
    // Two seconds of the station where it says its bit rate.
    if (bitrate_ > 0)
        return std::clamp<std::size_t>(static_cast<std::size_t>(bitrate_) * 1000 / 8 * 2, 8192, opt_.prebufferBytes);
    return opt_.prebufferBytes;
}

// Two levels keep playing from flickering on and off: filling ends at the full pre-buffer, and
// starts again only below a quarter of it or 8192 bytes, whichever is less. With 32000 that is
// 8000. An ended or failed stream is readable, so that the reader gets the rest and then the
// outcome.
bool NetSource::readable()
{
    std::lock_guard lk(mutex_);
    if (ended_ || failed_)
        return true;
    const std::size_t pre = prebuffer();
    if (filling_) {
        if (fill_ < pre)
            return false;
        filling_ = false;
        return true;
    }
    // Filled again only when nearly dry: a station sends at its own pace,
    // so the level stays where the pre-buffer left it, less what the
    // decoder read ahead, and wavers with the network.
    if (fill_ < std::min<std::size_t>(8192, pre / 4)) {
        filling_ = true;
        // Starts the clock against which transfer() finds the station too slow.
        fillSince_ = Clock::now();
        return false;
    }
    return true;
}

// Percent of the pre-buffer, or -1 when not filling. Held to 99 because filling_ lasts until the
// next readable(), even if the level has been reached.
int NetSource::buffering() const
{
    std::lock_guard lk(mutex_);
    if (!filling_ || ended_ || failed_)
        return -1;
    return static_cast<int>(std::min<std::size_t>(99, fill_ * 100 / std::max<std::size_t>(1, prebuffer())));
}

bool NetSource::failed() const
{
    std::lock_guard lk(mutex_);
    return failed_;
}

// No more bytes will arrive, though the ring may still hold some to be read.
bool NetSource::finished() const
{
    std::lock_guard lk(mutex_);
    return failed_ || ended_;
}

std::string NetSource::failure() const
{
    std::lock_guard lk(mutex_);
    return failure_;
}

std::size_t NetSource::available() const
{
    std::lock_guard lk(mutex_);
    return fill_;
}

// While paused, onBody refuses new pieces. The change has to reach the thread wherever it sleeps:
// between connections on quitCv_, or during one in curl_multi_poll.
void NetSource::setPaused(bool paused)
{
    {
        std::lock_guard lk(mutex_);
        paused_ = paused;
        // The length of the pause would otherwise count towards the fill time-out.
        if (!paused && filling_)
            fillSince_ = Clock::now();
    }
    quitCv_.notify_all();
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::string NetSource::contentType() const
{
    std::lock_guard lk(mutex_);
    return contentType_;
}

std::string NetSource::station() const
{
    std::lock_guard lk(mutex_);
    return station_;
}

int NetSource::bitrate() const
{
    std::lock_guard lk(mutex_);
    return bitrate_;
}

// *title is written on every call; the result is true once for each change.
bool NetSource::takeTitle(std::string* title)
{
    std::lock_guard lk(mutex_);
    *title = title_;
    return std::exchange(titleNew_, false);
}

int NetSource::connections() const
{
    std::lock_guard lk(mutex_);
    return connections_;
}

// True from the first read() that gave bytes, and it stays so across reconnects.
bool NetSource::everPlayed() const
{
    std::lock_guard lk(mutex_);
    return played_;
}

} // namespace orlix
