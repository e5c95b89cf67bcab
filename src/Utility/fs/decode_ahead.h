// The read side of a large file on a second core: a thread of the handle
// decrypts and inflates the part's next bytes while the caller uses the
// last ones. It holds a fixed number of blocks, so memory stays bounded, and
// it keeps where a damaged stream failed, so every fs_read returns what it
// returns without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct object_reader;

class decode_ahead {
public:
    // nullptr when a second core, the thread or the memory cannot be had.
    static std::unique_ptr<decode_ahead> create();
    ~decode_ahead();  // stops and joins the thread
    decode_ahead(const decode_ahead &) = delete;
    decode_ahead &operator=(const decode_ahead &) = delete;

    // Starts reading at most limit bytes from reader (which stays the
    // caller's; the thread uses it until stop or the destructor).
    void start(object_reader *reader, uint64_t limit);
    // Waits until the thread no longer uses the reader.
    void stop();
    // As object_reader_read: len bytes (fewer only at the end), 0 once the
    // stream ended, -1 when it failed within them.
    long read(unsigned char *out, size_t len);

    struct impl;

private:
    explicit decode_ahead(std::unique_ptr<impl> d);
    std::unique_ptr<impl> d_;
};
