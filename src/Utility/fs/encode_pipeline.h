// The write side of a large file on several cores: its bytes are cut into
// blocks deflated on worker threads, and one writer thread encrypts and
// writes their output in order, so compression, encryption and the write
// overlap. Each part still becomes one zlib stream (header, the blocks'
// deflate segments, the combined adler32) that any zlib reader inflates.
// No segment refers back into the one before it, so a reader can inflate
// them apart on several cores (decode_ahead).
// The threads belong to the pipeline: started when it is made, joined when
// it is destroyed. Memory is bounded: at most a fixed number of blocks are
// in flight, and write() waits for one to come free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct fs_cipher;

// Sizes from which a handle works on threads of its own: a writing handle
// (declared size) through a pipeline, a reading handle (the entry's size)
// with a read-ahead. Smaller files are done on the calling thread alone.
constexpr uint64_t FS_PIPELINE_MIN_SIZE = 4u * 1024 * 1024;

class encode_pipeline {
public:
    // A pipeline of the deflate engine (zlib_stream_engine_id), or nullptr
    // when its threads or memory cannot be had (the caller then works alone).
    static std::unique_ptr<encode_pipeline> create(int engine);
    ~encode_pipeline();  // stops and joins the threads; unwritten blocks are dropped
    encode_pipeline(const encode_pipeline &) = delete;
    encode_pipeline &operator=(const encode_pipeline &) = delete;

    // Starts a part's stream into fd through cipher (both stay the caller's;
    // the writer thread uses them until end_part returns).
    void begin_part(int fd, fs_cipher *cipher);
    bool part_open() const { return part_open_; }
    // Takes len bytes of the part. 0, or -1 with the errno of an earlier
    // failed write (or ENOMEM, EIO).
    int write(const unsigned char *bytes, size_t len);
    // Ends the part's stream (final block, adler32, zero padding to a whole
    // cipher block) and waits until all of it is written. 0, or -1 with errno.
    int end_part();

    struct impl;

private:
    explicit encode_pipeline(std::unique_ptr<impl> d);
    std::unique_ptr<impl> d_;
    bool part_open_ = false;
};
