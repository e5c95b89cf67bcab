#include "decode_ahead.h"

#include "cipher.h"
#include "object_reader.h"
#include "zlib_stream.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t STEP = 1u << 20;          // ciphertext read and decrypted at a time
constexpr size_t ADVISE = 8u << 20;        // the kernel is asked to read this far ahead
constexpr size_t JOB_IN_MAX = 3u << 19;    // a stretch without a segment end is cut here
constexpr size_t JOB_OUT_MAX = 5u << 18;   // a segment inflating to more is inflated in order
constexpr size_t HISTORY = 32768;          // deflate's window
constexpr size_t SCRATCH = 256u * 1024;    // output of one in-order inflate step
constexpr unsigned MAX_WORKERS = 4;
const unsigned char SEGMENT_END[4] = {0, 0, 0xff, 0xff};  // LEN and NLEN of an empty stored block

enum job_result { PENDING, CLEAN, FINAL, OTHER };

// STEP bytes of the file, read and decrypted by a worker.
struct chunk {
    std::unique_ptr<unsigned char[]> buf{new (std::nothrow) unsigned char[STEP]};
    int fd = -1;
    size_t offset = 0;
    size_t len = 0;
    bool done = false;
    bool ok = false;
};

struct job {
    std::unique_ptr<unsigned char[]> in{new (std::nothrow) unsigned char[JOB_IN_MAX]};
    std::unique_ptr<unsigned char[]> out{new (std::nothrow) unsigned char[JOB_OUT_MAX]};
    size_t in_len = 0;
    size_t out_len = 0;
    size_t tail = 0;        // FINAL: offset in `in` just past the deflate data
    uint32_t adler = 1;     // of out, for CLEAN and FINAL
    int result = PENDING;
    bool done = false;      // a worker has inflated it
};

// Inflates a job on its own, as if the stream began where it begins.
void inflate_job(zlib_raw_inflater *z, job *j)
{
    j->result = OTHER;
    if (!z || zlib_raw_inflater_reset(z, nullptr, 0) < 0)
        return;
    const unsigned char *in = j->in.get();
    size_t in_len = j->in_len;
    unsigned char *out = j->out.get();
    size_t room = JOB_OUT_MAX;
    int rc = zlib_raw_inflate(z, &in, &in_len, &out, &room);
    if (rc == ZRAW_END) {
        j->result = FINAL;
        j->tail = size_t(in - j->in.get());
    } else if (rc == ZRAW_MORE && in_len == 0 && zlib_raw_inflater_at_boundary(z)) {
        j->result = CLEAN;
    } else {
        return;
    }
    j->out_len = JOB_OUT_MAX - room;
    j->adler = zlib_stream_adler32(1, j->out.get(), j->out_len);
}

} // namespace

struct decode_ahead::impl {
    int engine = ZLIB_ENGINE_ZLIB;

    std::mutex m;
    std::condition_variable reader_cv;  // reader: a part to read, or a job came free
    std::condition_variable worker_cv;  // workers: a job to inflate
    std::condition_variable done_cv;  // caller: a job was queued or inflated, or the threads let go
    std::vector<std::unique_ptr<job>> jobs;
    std::vector<job *> idle;
    std::deque<job *> todo;   // queued, not yet taken by a worker
    std::deque<job *> order;  // queued, not yet used by the caller, in stream order
    std::vector<std::unique_ptr<chunk>> chunks;
    std::vector<chunk *> free_chunks;
    std::deque<chunk *> to_decrypt;
    int fd = -1;              // the part's object file while it is read
    size_t file_len = 0;
    fs_cipher cipher;         // the part's key, copied by the workers while active
    unsigned char iv[16];     // the part's first chain value
    bool active = false;
    bool input_done = false;  // the reader queued the part's last job
    bool reader_busy = false;
    unsigned workers_busy = 0;
    uint64_t generation = 0;  // counts up at every start and stop
    bool quit = false;
    std::vector<std::thread> threads;

    // The caller's side.
    object_reader *through = nullptr;  // a reader read as it is
    zlib_raw_inflater *ordered = nullptr;
    bool in_order = false;             // the in-order inflater holds the stream's state
    job *cur = nullptr;                // the job being used
    bool cur_taken = false;            // its worker output was taken
    const unsigned char *seq_in = nullptr;
    size_t seq_in_len = 0;
    unsigned char hist[HISTORY];
    size_t hist_len = 0;
    std::unique_ptr<unsigned char[]> scratch{new (std::nothrow) unsigned char[SCRATCH]};
    const unsigned char *span = nullptr;
    size_t span_len = 0, span_pos = 0;
    uint32_t adler = 1;
    size_t skip = 0;                   // header bytes still to drop
    uint64_t left = 0;
    enum { READING, ENDED, FAILED } state = READING;
    bool stream_done = false;          // the deflate data ended
    bool checksum_ok = false;
    unsigned char trailer[4];
    size_t trailer_len = 0;
    uint64_t apart = 0;

    ~impl() { zlib_raw_inflater_free(ordered); }

    void reader_run();
    void worker_run();
    void decrypt(chunk *c, fs_cipher *mine);
    void release_all(std::unique_lock<std::mutex> &lk);
    void remember(const unsigned char *p, size_t n);
    void take_trailer(const unsigned char *p, size_t n);
    bool next_job();
    void drop_cur();
    void produce();
};

// Reads and decrypts the chunk on a worker: its chain starts at the cipher
// block before it. A failed or short read leaves it not ok.
void decode_ahead::impl::decrypt(chunk *c, fs_cipher *mine)
{
    unsigned char start[16];
    c->ok = false;
    if (c->offset == 0)
        memcpy(start, iv, sizeof start);
    else if (!read_exactly(c->fd, start, sizeof start, c->offset - sizeof start))
        return;
    c->ok = read_exactly(c->fd, c->buf.get(), c->len, c->offset) && fs_cipher_copy(&cipher, mine, start) == 0
            && fs_cipher_run(mine, c->buf.get(), c->buf.get(), c->len) == 0;
}

// State of one part's reading, the reader thread's own.
struct part_input {
    std::deque<chunk *> issued;  // handed to the workers, in file order
    size_t next = 0;             // file offset of the next chunk to hand out
    bool all_issued = false;
    bool eof = false;            // no more bytes of the part
};

void decode_ahead::impl::reader_run()
{
    std::vector<unsigned char> pending;
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        reader_cv.wait(lk, [&] { return quit || (active && !input_done && !reader_busy); });
        if (quit)
            return;
        reader_busy = true;
        const uint64_t gen = generation;
        const int file = fd;
        const size_t flen = file_len;
        part_input in;
        lk.unlock();

        pending.clear();
        size_t head = 0;  // bytes of pending already cut into jobs
        size_t advised = 0;
        bool header = true, stopped = false;
        for (;;) {
            // Chunks are decrypted on the workers a few ahead; they join the
            // pending bytes in file order. A failed read ends the input there:
            // the inflater then finds the stream cut, as a plain reader does.
            while (!in.eof && pending.size() - head < JOB_IN_MAX) {
                if (head && head >= pending.size() / 2) {
                    pending.erase(pending.begin(), pending.begin() + long(head));
                    head = 0;
                }
                lk.lock();
                while (!in.all_issued && !free_chunks.empty()) {
                    size_t len = std::min(STEP, flen - in.next) & ~size_t(15);
                    if (!len) {
                        in.all_issued = true;
                        break;
                    }
                    chunk *c = free_chunks.back();
                    free_chunks.pop_back();
                    c->fd = file;
                    c->offset = in.next;
                    c->len = len;
                    c->done = false;
                    in.next += len;
                    in.issued.push_back(c);
                    to_decrypt.push_back(c);
                    worker_cv.notify_one();
                }
                if (in.issued.empty()) {
                    in.eof = true;
                    lk.unlock();
                    break;
                }
                chunk *c = in.issued.front();
                reader_cv.wait(lk, [&] { return quit || generation != gen || c->done; });
                if (quit || generation != gen) {
                    stopped = true;
                    lk.unlock();
                    break;
                }
                in.issued.pop_front();
                lk.unlock();
                if (c->ok) {
                    pending.insert(pending.end(), c->buf.get(), c->buf.get() + c->len);
                } else {
                    in.eof = true;
                    in.all_issued = true;
                }
                lk.lock();
                free_chunks.push_back(c);
                lk.unlock();
                // Reads from the drive overlap the decryption and the
                // inflating of what came before.
                if (in.next + ADVISE / 2 >= advised && advised < flen) {
                    posix_fadvise(file, off_t(advised), off_t(ADVISE), POSIX_FADV_WILLNEED);
                    advised += ADVISE;
                }
            }
            if (stopped)
                break;
            if (header) {  // the two bytes of the zlib header
                head += std::min<size_t>(2, pending.size() - head);
                header = false;
            }
            if (pending.size() == head)
                break;
            const unsigned char *at = pending.data() + head;
            const size_t window = std::min(pending.size() - head, JOB_IN_MAX);
            const void *mark = memmem(at, window, SEGMENT_END, sizeof SEGMENT_END);
            size_t cut = mark ? size_t(static_cast<const unsigned char *>(mark) - at) + sizeof SEGMENT_END : window;
            lk.lock();
            reader_cv.wait(lk, [&] { return quit || generation != gen || !idle.empty(); });
            if (quit || generation != gen) {
                lk.unlock();
                break;
            }
            job *j = idle.back();
            idle.pop_back();
            lk.unlock();
            memcpy(j->in.get(), at, cut);
            j->in_len = cut;
            j->result = PENDING;
            j->done = false;
            head += cut;
            lk.lock();
            todo.push_back(j);
            order.push_back(j);
            worker_cv.notify_one();
            done_cv.notify_all();
            lk.unlock();
        }
        lk.lock();
        // Chunks not yet taken are dropped; those on a worker come back.
        for (auto it = to_decrypt.begin(); it != to_decrypt.end();) {
            if (std::find(in.issued.begin(), in.issued.end(), *it) != in.issued.end()) {
                (*it)->done = true;
                it = to_decrypt.erase(it);
            } else {
                ++it;
            }
        }
        reader_cv.wait(lk, [&] {
            return std::all_of(in.issued.begin(), in.issued.end(), [](const chunk *c) { return c->done; });
        });
        for (chunk *c : in.issued)
            free_chunks.push_back(c);
        reader_busy = false;
        if (generation == gen)
            input_done = true;
        done_cv.notify_all();
    }
}

void decode_ahead::impl::worker_run()
{
    zlib_raw_inflater *z = zlib_raw_inflater_new(engine);
    fs_cipher mine;
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        worker_cv.wait(lk, [&] { return quit || !to_decrypt.empty() || !todo.empty(); });
        if (quit)
            break;
        if (!to_decrypt.empty()) {  // the reader waits on these first
            chunk *c = to_decrypt.front();
            to_decrypt.pop_front();
            ++workers_busy;
            lk.unlock();
            decrypt(c, &mine);
            lk.lock();
            c->done = true;
            --workers_busy;
            reader_cv.notify_all();
            done_cv.notify_all();
            continue;
        }
        job *j = todo.front();
        todo.pop_front();
        ++workers_busy;
        lk.unlock();
        inflate_job(z, j);
        lk.lock();
        j->done = true;
        --workers_busy;
        done_cv.notify_all();
    }
    lk.unlock();
    zlib_raw_inflater_free(z);
}

// Waits until no thread works on the part, then frees every job.
void decode_ahead::impl::release_all(std::unique_lock<std::mutex> &lk)
{
    active = false;
    ++generation;
    reader_cv.notify_all();
    done_cv.wait(lk, [&] { return !reader_busy && workers_busy == 0; });
    todo.clear();
    for (job *j : order)
        idle.push_back(j);
    order.clear();
    if (cur && std::find(idle.begin(), idle.end(), cur) == idle.end())
        idle.push_back(cur);
    cur = nullptr;
    fd = -1;
    reader_cv.notify_all();
}

// The last HISTORY bytes of output: the window of an in-order inflate
// started after a used segment.
void decode_ahead::impl::remember(const unsigned char *p, size_t n)
{
    if (n >= HISTORY) {
        memcpy(hist, p + n - HISTORY, HISTORY);
        hist_len = HISTORY;
        return;
    }
    size_t keep = std::min(hist_len, HISTORY - n);
    memmove(hist, hist + hist_len - keep, keep);
    memcpy(hist + keep, p, n);
    hist_len = keep + n;
}

void decode_ahead::impl::take_trailer(const unsigned char *p, size_t n)
{
    size_t k = std::min(n, sizeof trailer - trailer_len);
    memcpy(trailer + trailer_len, p, k);
    trailer_len += k;
    if (trailer_len == sizeof trailer) {
        uint32_t want = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3];
        checksum_ok = want == adler;
    }
}

// Makes the next job in stream order the current one, waiting until it is
// inflated. False when the part has no more.
bool decode_ahead::impl::next_job()
{
    std::unique_lock<std::mutex> lk(m);
    done_cv.wait(lk, [&] { return !order.empty() || input_done || !active; });
    if (order.empty())
        return false;
    cur = order.front();
    order.pop_front();
    done_cv.wait(lk, [&] { return cur->done; });
    cur_taken = false;
    seq_in = cur->in.get();
    seq_in_len = cur->in_len;
    return true;
}

void decode_ahead::impl::drop_cur()
{
    std::lock_guard<std::mutex> lk(m);
    idle.push_back(cur);
    cur = nullptr;
    reader_cv.notify_one();
}

// Makes the next output span, or ends the stream (state ENDED or FAILED).
void decode_ahead::impl::produce()
{
    span_len = span_pos = 0;
    while (state == READING && span_pos == span_len) {
        if (stream_done && trailer_len == sizeof trailer) {
            state = checksum_ok ? ENDED : FAILED;
            return;
        }
        if (cur && (cur_taken || seq_in_len == 0)) {
            drop_cur();
            continue;
        }
        if (!cur && !next_job()) {
            state = FAILED;  // the stream (or its checksum) is cut short
            return;
        }
        if (stream_done) {  // the checksum runs into the next stretch
            take_trailer(seq_in, seq_in_len);
            seq_in_len = 0;
            continue;
        }
        if (!in_order && (cur->result == CLEAN || cur->result == FINAL)) {
            cur_taken = true;
            ++apart;
            span = cur->out.get();
            span_len = cur->out_len;
            adler = zlib_stream_adler32_combine(adler, cur->adler, cur->out_len);
            remember(span, span_len);
            if (cur->result == FINAL) {
                stream_done = true;
                take_trailer(cur->in.get() + cur->tail, cur->in_len - cur->tail);
            }
        } else {
            // In order from here, the output so far as the window.
            if (!in_order) {
                if (!ordered)
                    ordered = zlib_raw_inflater_new(engine);
                if (!ordered || !scratch || zlib_raw_inflater_reset(ordered, hist, hist_len) < 0) {
                    state = FAILED;
                    return;
                }
                in_order = true;
            }
            unsigned char *out = scratch.get();
            size_t room = SCRATCH;
            int rc = zlib_raw_inflate(ordered, &seq_in, &seq_in_len, &out, &room);
            span = scratch.get();
            span_len = SCRATCH - room;
            adler = zlib_stream_adler32(adler, span, span_len);
            remember(span, span_len);
            if (rc == ZRAW_ERROR) {
                // What came before the damage is handed out; then it fails.
                stream_done = true;
                trailer_len = sizeof trailer;
                checksum_ok = false;
                seq_in_len = 0;
            } else if (rc == ZRAW_END) {
                stream_done = true;
                in_order = false;
                take_trailer(seq_in, seq_in_len);
                seq_in_len = 0;
            } else if (seq_in_len == 0 && zlib_raw_inflater_at_boundary(ordered)) {
                in_order = false;  // the next stretch may be used as inflated apart
            }
        }
        span_pos = std::min(skip, span_len);
        skip -= span_pos;
    }
}

std::unique_ptr<decode_ahead> decode_ahead::create()
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2)
        return nullptr;
    auto d = std::unique_ptr<impl>(new (std::nothrow) impl);
    if (!d || !d->scratch)
        return nullptr;
    d->engine = zlib_stream_get_engine();
    const unsigned workers = std::min(cores - 1, MAX_WORKERS);
    for (unsigned i = 0; i < workers + 4; ++i) {
        auto j = std::unique_ptr<job>(new (std::nothrow) job);
        if (!j || !j->in || !j->out)
            return nullptr;
        d->idle.push_back(j.get());
        d->jobs.push_back(std::move(j));
    }
    for (unsigned i = 0; i < workers + 2; ++i) {
        auto c = std::unique_ptr<chunk>(new (std::nothrow) chunk);
        if (!c || !c->buf)
            return nullptr;
        d->free_chunks.push_back(c.get());
        d->chunks.push_back(std::move(c));
    }
    impl *p = d.get();
    auto ahead = std::unique_ptr<decode_ahead>(new (std::nothrow) decode_ahead(std::move(d)));
    if (!ahead)
        return nullptr;
    try {
        p->threads.emplace_back([p] { p->reader_run(); });
        for (unsigned i = 0; i < workers; ++i)
            p->threads.emplace_back([p] { p->worker_run(); });
    } catch (const std::system_error &) {
        return nullptr;  // the destructor joins those started
    }
    return ahead;
}

decode_ahead::decode_ahead(std::unique_ptr<impl> d) : d_(std::move(d)) {}

decode_ahead::~decode_ahead()
{
    if (!d_)
        return;
    {
        std::unique_lock<std::mutex> lk(d_->m);
        d_->quit = true;
        d_->generation++;
    }
    d_->reader_cv.notify_all();
    d_->worker_cv.notify_all();
    d_->done_cv.notify_all();
    for (std::thread &t : d_->threads)
        if (t.joinable())
            t.join();
}

void decode_ahead::start(object_reader *reader, uint64_t limit)
{
    stop();
    impl &d = *d_;
    d.left = limit;
    d.state = impl::READING;
    d.through = nullptr;
    d.in_order = false;
    d.hist_len = 0;
    d.span_len = d.span_pos = 0;
    d.adler = 1;
    d.stream_done = false;
    d.checksum_ok = false;
    d.trailer_len = 0;
    d.apart = 0;
    int fd = -1;
    size_t len = 0, header = 0;
    std::string path;
    if (!object_reader_source(reader, &fd, &len, &path, &header)
        || fs_cipher_setup(path.c_str(), &d.cipher, d.iv, FS_DECRYPT) < 0) {
        d.through = reader;
        return;
    }
    d.skip = header;
    std::lock_guard<std::mutex> lk(d.m);
    d.fd = fd;
    d.file_len = len;
    d.active = true;
    d.input_done = false;
    ++d.generation;
    d.reader_cv.notify_all();
}

void decode_ahead::stop()
{
    std::unique_lock<std::mutex> lk(d_->m);
    d_->through = nullptr;
    d_->release_all(lk);
}

long decode_ahead::read(unsigned char *out, size_t len)
{
    impl &d = *d_;
    if (d.left < len)
        len = size_t(d.left);
    if (d.through) {
        ssize_t n = object_reader_read(d.through, out, len);
        if (n > 0)
            d.left -= uint64_t(n);
        return long(n);
    }
    size_t count = 0;
    while (count < len) {
        if (d.span_pos == d.span_len)
            d.produce();
        if (d.span_pos == d.span_len) {
            if (d.state == impl::FAILED)
                return -1;
            break;  // ended
        }
        size_t k = std::min(len - count, d.span_len - d.span_pos);
        memcpy(out + count, d.span + d.span_pos, k);
        d.span_pos += k;
        count += k;
        d.left -= k;
    }
    return long(count);
}

uint64_t decode_ahead::segments_apart() const { return d_->apart; }
