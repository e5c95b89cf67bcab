#include "encode_pipeline.h"

#include "cipher.h"
#include "durable.h"
#include "zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t BLOCK = 1u << 20;       // input bytes per deflate segment
constexpr size_t OUT_HEAD = 16;          // room before a segment for the bytes carried over
constexpr size_t OUT_TAIL = 32;          // room after it for the adler32 and the padding
// Deflate threads: ISA-L's level 1 outruns the one thread that encrypts
// with four; zlib's is several times slower and needs more to keep up.
constexpr unsigned MAX_WORKERS_ISAL = 4;
constexpr unsigned MAX_WORKERS_ZLIB = 8;
constexpr uint64_t WRITEBACK_STEP = 8u << 20;  // bytes written between two writeback starts

struct job {
    std::unique_ptr<unsigned char[]> in;  // BLOCK bytes
    size_t len = 0;
    std::unique_ptr<unsigned char[]> out;  // OUT_HEAD + room + OUT_TAIL
    size_t room = 0;
    size_t out_len = 0;
    uint32_t adler = 1;
    bool first = false;   // the part's first segment: the zlib header goes before it
    bool final = false;   // the part's last: the final block, then adler32 and padding
    bool done = false;    // compressed (or failed)
    bool failed = false;
    bool sealed = false;  // encrypted: [sealed_at, sealed_at + sealed_len) goes to the file
    unsigned char *sealed_at = nullptr;
    size_t sealed_len = 0;

    unsigned char *data() { return in.get(); }
    unsigned char *segment() { return out.get() + OUT_HEAD; }

    bool reserve(size_t need)
    {
        if (room >= need)
            return true;
        out.reset(new (std::nothrow) unsigned char[OUT_HEAD + need + OUT_TAIL]);
        room = out ? need : 0;
        return bool(out);
    }
};

} // namespace

struct encode_pipeline::impl {
    int engine = ZLIB_ENGINE_ZLIB;
    size_t max_jobs = 0;

    std::mutex m;
    std::condition_variable work_cv;   // workers: a block to compress
    std::condition_variable seal_cv;   // sealer: the next block to encrypt is compressed
    std::condition_variable write_cv;  // writer: the oldest block is encrypted
    std::condition_variable free_cv;   // caller: a block came free, or all are written
    std::deque<job *> todo;            // submitted, not yet taken by a worker
    std::deque<job *> unsealed;        // submitted, not yet encrypted, in stream order
    std::deque<job *> inflight;        // submitted, not yet written, in stream order
    std::vector<job *> idle;
    std::vector<std::unique_ptr<job>> jobs;
    bool stop = false;
    int error = 0;                     // errno of the first failure; later blocks are dropped
    std::vector<std::thread> threads;

    // The caller's side.
    job *cur = nullptr;
    bool first_pending = true;

    // The sealer's and the writer's sides, handed over while nothing is in flight.
    fs_cipher *cipher = nullptr;
    unsigned char carry[16];
    size_t carry_len = 0;
    uint32_t part_adler = 1;
    int fd = -1;
    uint64_t written = 0;        // bytes of the part written
    uint64_t writeback_from = 0; // offset from which the device has not been asked to write back

    job *acquire();
    void submit(bool final);
    void work();
    void seal_loop();
    int seal(job *j);
    void write_loop();
    int write_out(job *j);
};

namespace {

void compress(zlib_segment_deflater *z, job *j)
{
    j->adler = zlib_stream_adler32(1, j->data(), j->len);
    if (!z || !j->reserve(zlib_segment_bound(j->len))) {
        j->failed = true;
        return;
    }
    for (;;) {
        long n = zlib_segment_deflate(z, nullptr, 0, j->data(), j->len,
                                      j->final, j->segment(), j->room);
        if (n >= 0) {
            j->out_len = size_t(n);
            return;
        }
        if (n == -2 || !j->reserve(j->room * 2)) {
            j->failed = true;
            return;
        }
    }
}

} // namespace

void encode_pipeline::impl::work()
{
    zlib_segment_deflater *z = zlib_segment_deflater_new(engine, 1);
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        work_cv.wait(lk, [&] { return stop || !todo.empty(); });
        if (stop)
            break;
        job *j = todo.front();
        todo.pop_front();
        lk.unlock();
        compress(z, j);
        lk.lock();
        j->done = true;
        if (j == unsealed.front())
            seal_cv.notify_one();
    }
    lk.unlock();
    zlib_segment_deflater_free(z);
}

// Puts the block's segment into the part's stream (the zlib header before
// the first, adler32 and zero padding after the last) and encrypts its whole
// cipher blocks in place; the 0 to 15 bytes left over wait for the next.
int encode_pipeline::impl::seal(job *j)
{
    if (j->failed)
        return EIO;
    if (j->first) {
        carry[0] = 0x78;  // zlib header: deflate, 32 KiB window, no dictionary
        carry[1] = 0x01;
        carry_len = 2;
        part_adler = 1;
    }
    part_adler = uint32_t(adler32_combine(part_adler, j->adler, z_off_t(j->len)));
    unsigned char *seg = j->segment();
    size_t len = j->out_len;
    if (j->final) {
        for (int i = 0; i < 4; ++i)
            seg[len++] = static_cast<unsigned char>(part_adler >> (24 - 8 * i));
    }
    unsigned char *start = seg - carry_len;
    memcpy(start, carry, carry_len);
    len += carry_len;
    if (j->final && len % 16) {
        size_t pad = 16 - len % 16;
        memset(start + len, 0, pad);
        len += pad;
    }
    size_t whole = len & ~size_t(15);
    if (whole && fs_cipher_run(cipher, start, start, whole) < 0)
        return errno ? errno : EIO;
    carry_len = len - whole;
    memcpy(carry, start + whole, carry_len);
    j->sealed_at = start;
    j->sealed_len = whole;
    return 0;
}

void encode_pipeline::impl::seal_loop()
{
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        seal_cv.wait(lk, [&] { return stop || (!unsealed.empty() && unsealed.front()->done); });
        if (stop)
            break;
        job *j = unsealed.front();
        const bool drop = error != 0;
        lk.unlock();
        int err = drop ? 0 : seal(j);
        lk.lock();
        unsealed.pop_front();
        if (err && !error)
            error = err;
        j->sealed = true;
        if (j == inflight.front())
            write_cv.notify_one();
    }
}

int encode_pipeline::impl::write_out(job *j)
{
    if (j->sealed_len && write_fully(fd, j->sealed_at, j->sealed_len) < 0)
        return errno ? errno : EIO;
    written += j->sealed_len;
    if (written - writeback_from >= WRITEBACK_STEP) {
        // Starts the device on what is written so far, so the part's final
        // sync waits for the last few MiB only and not for the whole part.
        sync_file_range(fd, off_t(writeback_from), off_t(written - writeback_from), SYNC_FILE_RANGE_WRITE);
        writeback_from = written;
    }
    return 0;
}

void encode_pipeline::impl::write_loop()
{
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        write_cv.wait(lk, [&] { return stop || (!inflight.empty() && inflight.front()->sealed); });
        if (stop)
            break;
        job *j = inflight.front();
        const bool drop = error != 0;
        lk.unlock();
        int err = drop ? 0 : write_out(j);
        lk.lock();
        inflight.pop_front();
        if (err && !error)
            error = err;
        j->done = j->failed = j->sealed = false;
        j->sealed_len = 0;
        idle.push_back(j);
        free_cv.notify_one();
    }
}

// A free block, or nullptr
// with errno (an earlier failure's, or ENOMEM).
job *encode_pipeline::impl::acquire()
{
    job *j = nullptr;
    {
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            if (error) {
                errno = error;
                return nullptr;
            }
            if (!idle.empty()) {
                j = idle.back();
                idle.pop_back();
                break;
            }
            if (jobs.size() < max_jobs) {
                auto fresh = std::unique_ptr<job>(new (std::nothrow) job);
                if (fresh) {
                    fresh->in.reset(new (std::nothrow) unsigned char[BLOCK]);
                    if (fresh->in && fresh->reserve(zlib_segment_bound(BLOCK))) {
                        j = fresh.get();
                        jobs.push_back(std::move(fresh));
                        break;
                    }
                }
                if (inflight.empty()) {
                    errno = ENOMEM;
                    return nullptr;
                }
                max_jobs = jobs.size();  // make do with the blocks there are
            }
            free_cv.wait(lk);
        }
    }
    j->len = 0;
    return j;
}

void encode_pipeline::impl::submit(bool final)
{
    job *j = cur;
    cur = nullptr;
    j->final = final;
    j->first = first_pending;
    first_pending = false;
    {
        std::lock_guard<std::mutex> lk(m);
        todo.push_back(j);
        unsealed.push_back(j);
        inflight.push_back(j);
    }
    work_cv.notify_one();
}

std::unique_ptr<encode_pipeline> encode_pipeline::create(int engine)
{
    unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2)
        return nullptr;
    const unsigned workers =
        std::min(cores - 1, engine == ZLIB_ENGINE_ISAL ? MAX_WORKERS_ISAL : MAX_WORKERS_ZLIB);
    auto d = std::unique_ptr<impl>(new (std::nothrow) impl);
    if (!d)
        return nullptr;
    d->engine = engine;
    // One block per worker, and one each being filled, encrypted and
    // written, with one to spare.
    d->max_jobs = workers + 4;
    impl *p = d.get();
    // The owner exists before any thread starts, so a failure below (no
    // thread, no memory) never leaves running threads without one to join them.
    std::unique_ptr<encode_pipeline> pipeline(new (std::nothrow) encode_pipeline(std::move(d)));
    if (!pipeline)
        return nullptr;
    try {
        p->threads.reserve(workers + 2);
        p->threads.emplace_back([p] { p->write_loop(); });
        p->threads.emplace_back([p] { p->seal_loop(); });
        for (unsigned i = 0; i < workers; ++i)
            p->threads.emplace_back([p] { p->work(); });
    } catch (const std::exception &) {
        return nullptr;  // the owner's destructor joins what started
    }
    return pipeline;
}

encode_pipeline::encode_pipeline(std::unique_ptr<impl> d) : d_(std::move(d)) {}

encode_pipeline::~encode_pipeline()
{
    if (!d_)
        return;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->stop = true;
    }
    d_->work_cv.notify_all();
    d_->seal_cv.notify_all();
    d_->write_cv.notify_all();
    d_->free_cv.notify_all();
    for (std::thread &t : d_->threads)
        t.join();
}

void encode_pipeline::begin_part(int fd, fs_cipher *cipher)
{
    d_->fd = fd;
    d_->cipher = cipher;
    d_->carry_len = 0;
    d_->part_adler = 1;
    d_->written = 0;
    d_->writeback_from = 0;
    d_->first_pending = true;
    part_open_ = true;
}

int encode_pipeline::write(const unsigned char *bytes, size_t len)
{
    while (len) {
        if (!d_->cur && !(d_->cur = d_->acquire()))
            return -1;
        job *j = d_->cur;
        size_t take = std::min(len, BLOCK - j->len);
        memcpy(j->data() + j->len, bytes, take);
        j->len += take;
        bytes += take;
        len -= take;
        if (j->len == BLOCK)
            d_->submit(false);
    }
    return 0;
}

int encode_pipeline::end_part()
{
    if (!part_open_)
        return 0;
    part_open_ = false;
    int rc = 0, err = 0;
    if (!d_->cur && !(d_->cur = d_->acquire())) {
        rc = -1;
        err = errno;
    }
    if (d_->cur)
        d_->submit(true);
    std::unique_lock<std::mutex> lk(d_->m);
    d_->free_cv.wait(lk, [&] { return d_->inflight.empty(); });
    if (d_->error) {
        rc = -1;
        err = d_->error;
    }
    lk.unlock();
    d_->first_pending = true;
    if (rc < 0)
        errno = err;
    return rc;
}
