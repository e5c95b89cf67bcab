#include "decode_ahead.h"

#include "object_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t BLOCK = 1u << 20;  // bytes inflated at a time
constexpr size_t BLOCKS = 4;        // read ahead of the caller at most

struct block {
    std::unique_ptr<unsigned char[]> bytes{new (std::nothrow) unsigned char[BLOCK]};
    size_t len = 0;
    size_t pos = 0;        // bytes already handed out
    bool failed = false;   // the stream failed right after these bytes
    bool ended = false;    // the stream (or the limit) ended right after them
};

} // namespace

struct decode_ahead::impl {
    std::mutex m;
    std::condition_variable work_cv;  // thread: started, or a block came free
    std::condition_variable ready_cv; // caller: a block is ready, or the thread let go of the reader
    std::vector<std::unique_ptr<block>> blocks;
    std::vector<block *> idle;
    std::deque<block *> ready;
    object_reader *reader = nullptr;  // while the thread may use it
    uint64_t left = 0;                // bytes it may still read
    bool busy = false;                // the thread is reading outside the lock
    bool finished = false;            // the last block of this reader is queued
    bool quit = false;
    std::thread thread;

    void run();
};

void decode_ahead::impl::run()
{
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        work_cv.wait(lk, [&] { return quit || (reader && !finished && !idle.empty()); });
        if (quit)
            return;
        block *b = idle.back();
        idle.pop_back();
        object_reader *r = reader;
        size_t want = size_t(std::min<uint64_t>(left, BLOCK));
        busy = true;
        lk.unlock();
        bool failed = false;
        size_t n = want ? object_reader_read_some(r, b->bytes.get(), want, &failed) : 0;
        lk.lock();
        busy = false;
        b->len = n;
        b->pos = 0;
        b->failed = failed;
        left -= n;
        b->ended = !failed && (n < want || left == 0);
        finished = b->failed || b->ended;
        ready.push_back(b);
        ready_cv.notify_all();
    }
}

std::unique_ptr<decode_ahead> decode_ahead::create()
{
    if (std::thread::hardware_concurrency() < 2)
        return nullptr;
    auto d = std::unique_ptr<impl>(new (std::nothrow) impl);
    if (!d)
        return nullptr;
    for (size_t i = 0; i < BLOCKS; ++i) {
        auto b = std::unique_ptr<block>(new (std::nothrow) block);
        if (!b || !b->bytes)
            return nullptr;
        d->idle.push_back(b.get());
        d->blocks.push_back(std::move(b));
    }
    impl *p = d.get();
    try {
        p->thread = std::thread([p] { p->run(); });
    } catch (const std::system_error &) {
        return nullptr;
    }
    return std::unique_ptr<decode_ahead>(new (std::nothrow) decode_ahead(std::move(d)));
}

decode_ahead::decode_ahead(std::unique_ptr<impl> d) : d_(std::move(d)) {}

decode_ahead::~decode_ahead()
{
    if (!d_)
        return;
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->quit = true;
    }
    d_->work_cv.notify_all();
    if (d_->thread.joinable())
        d_->thread.join();
}

void decode_ahead::start(object_reader *reader, uint64_t limit)
{
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->reader = reader;
        d_->left = limit;
        d_->finished = false;
    }
    d_->work_cv.notify_all();
}

void decode_ahead::stop()
{
    std::unique_lock<std::mutex> lk(d_->m);
    d_->reader = nullptr;
    d_->ready_cv.wait(lk, [&] { return !d_->busy; });
    for (block *b : d_->ready)
        d_->idle.push_back(b);
    d_->ready.clear();
}

long decode_ahead::read(unsigned char *out, size_t len)
{
    size_t count = 0;
    std::unique_lock<std::mutex> lk(d_->m);
    while (count < len) {
        d_->ready_cv.wait(lk, [&] { return !d_->ready.empty() || !d_->reader; });
        if (d_->ready.empty())
            return long(count);  // not started, or stopped
        block *b = d_->ready.front();
        size_t k = std::min(len - count, b->len - b->pos);
        memcpy(out + count, b->bytes.get() + b->pos, k);
        b->pos += k;
        count += k;
        if (b->pos < b->len)
            break;  // the call is served
        if (b->failed || b->ended) {
            // The block stays: every later read fails, or gets 0.
            if (count == len)
                break;  // served up to the very byte where the stream stops
            return b->failed ? -1 : long(count);
        }
        d_->ready.pop_front();
        d_->idle.push_back(b);
        d_->work_cv.notify_all();
    }
    return long(count);
}
