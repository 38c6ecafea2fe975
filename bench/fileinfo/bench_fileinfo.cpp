// Times TAudioInfo::LoadFromFile over every .mp3 in a folder and counts the
// bytes the reader pulls from each file.
// Usage: bench_fileinfo <folder> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileinfo/AudioInfo.h"

namespace {

// Forwards to a file buffer and counts what is read through it.
class CountingBuf : public std::streambuf {
public:
    // The inner buffer is borrowed, not owned, and must outlive this object. No get area is ever
    // set up here, so each read has to go through the virtual functions below and can be counted.
    explicit CountingBuf(std::streambuf* inner) : m_inner(inner) {}
    std::int64_t bytesRead = 0;

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        // What was delivered is counted, not what was asked for: a request for 128 bytes with 50
        // left adds 50.
        const std::streamsize got = m_inner->sgetn(s, n);
        bytesRead += got;
        return got;
    }
    // A peek leaves the byte in place, so it is not counted; uflow counts it once when it is
    // taken.
    int_type underflow() override { return m_inner->sgetc(); }
    int_type uflow() override
    {
        const int_type c = m_inner->sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++bytesRead;
        return c;
    }
    // Seeks are passed on uncounted, so bytes the reader jumps over do not add to its total.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        return m_inner->pubseekoff(off, dir, which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return m_inner->pubseekpos(pos, which);
    }

private:
    std::streambuf* m_inner;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of mp3 files> [rounds]\n", argv[0]);
        return 2;
    }
    // At least one round is run: "0" or text that is no number gives 1. This keeps the averages
    // below from dividing by zero time.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file() && e.path().extension() == ".mp3")
            files.push_back(e.path().string());
    // Directory order is unspecified; sorting makes each run load the files in the same order.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no .mp3 files in %s\n", argv[1]);
        return 2;
    }

    orlix::TAudioInfo info;
    int valid = 0, tagged = 0, failed = 0;
    double best = 0, total = 0;
    for (int r = 0; r < rounds; ++r) {
        // Reset each round, so the summary shows the counts of the last round and not a sum over
        // all of them.
        valid = tagged = failed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& f : files) {
            try {
                info.LoadFromFile(f);
                valid += info.Header.Valid;
                tagged += info.Tag.TagPresent;
            } catch (const std::exception&) {
                // A file that throws still counts in the files per second, because the rate uses
                // the full list.
                ++failed;
            }
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double rate = files.size() / secs;
        best = std::max(best, rate);
        // Times are summed, not rates. With 100 files and rounds of 0.1 s and 0.4 s, the best is
        // 1000 files/s and the average is 200 / 0.5 = 400, not the 625 that averaging the two
        // rates would give.
        total += secs;
        std::printf("round %d: %zu files in %.4f s = %.0f files/s\n", r + 1, files.size(), secs, rate);
    }

    std::int64_t minRead = INT64_MAX, maxRead = 0, sumRead = 0;
    for (const auto& f : files) {
        std::filebuf fb;
        if (!fb.open(f, std::ios_base::in | std::ios_base::binary))
            continue;
        // Counting has its own pass, so the wrapper does not slow the timed rounds. It sees what
        // the reader requests; read-ahead inside the filebuf does not show.
        CountingBuf counter(&fb);
        std::istream in(&counter);
        // The size is capped to fit 32 bits: a 3 GiB file is passed as 2147483647.
        const auto size = static_cast<std::int32_t>(std::min<std::uintmax_t>(std::filesystem::file_size(f), INT32_MAX));
        info.LoadFromStream(in, size);
        minRead = std::min(minRead, counter.bytesRead);
        maxRead = std::max(maxRead, counter.bytesRead);
        sumRead += counter.bytesRead;
    }

    // The sum is 10440 bytes. A single file above it makes the program return 1, so a script can
    // check the result.
    const std::int64_t allowed = 10296 + 4 + 12 + 128;
    std::printf("files:               %zu (valid header %d, ID3v1 tag %d, failed %d)\n", files.size(), valid, tagged,
                failed);
    std::printf("LoadFromFile:        %.0f files/s best of %d rounds, %.0f files/s average\n", best, rounds,
                files.size() * rounds / total);
    std::printf("bytes read per file: min %lld, average %.1f, max %lld (allowed at most %lld)\n",
                static_cast<long long>(minRead), double(sumRead) / files.size(), static_cast<long long>(maxRead),
                static_cast<long long>(allowed));
    if (maxRead > allowed) {
        std::printf("FAIL: a file needed more than %lld bytes\n", static_cast<long long>(allowed));
        return 1;
    }
    return 0;
}
