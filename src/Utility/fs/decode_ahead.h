// The read side of a large file on several cores. A reader thread reads the
// part's object file in large sequential steps, decrypts it (CBC decryption
// needs only the ciphertext before each block) and cuts the compressed
// stream where the encoder ended a segment (a byte-aligned empty stored
// block); worker threads inflate the segments apart. The caller's thread
// takes them in order and checks each: a segment is used only when it
// starts where the one before ended and inflated without reaching back
// before its start; any other stretch is inflated there in order, with the
// output so far as its history, as a single inflater would. The stream's
// checksum is checked at its end. A fixed number of segments is in flight,
// so memory stays bounded, and every fs_read returns what it returns
// without this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct object_reader;

class decode_ahead {
public:
    // nullptr when a second core, the threads or the memory cannot be had.
    static std::unique_ptr<decode_ahead> create();
    ~decode_ahead();  // stops and joins the threads
    decode_ahead(const decode_ahead &) = delete;
    decode_ahead &operator=(const decode_ahead &) = delete;

    // Starts reading at most limit bytes of the part under reader (which
    // stays the caller's, its file used until stop or the destructor). A
    // reader whose file cannot be read apart is read through as it is.
    void start(object_reader *reader, uint64_t limit);
    // Waits until no thread uses the reader's file any more.
    void stop();
    // As object_reader_read: len bytes (fewer only at the end), 0 once the
    // stream ended, -1 when it failed within them.
    long read(unsigned char *out, size_t len);
    // Segments of this part so far inflated on a worker and used (tests).
    uint64_t segments_apart() const;

    struct impl;

private:
    explicit decode_ahead(std::unique_ptr<impl> d);
    std::unique_ptr<impl> d_;
};
