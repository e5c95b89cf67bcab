// The table of integer file handles: up to 64 blocks of 32 slots, a block
// allocated whole when every existing slot is taken.
#pragma once

#include "cipher.h"
#include "decode_ahead.h"
#include "encode_pipeline.h"
#include "fs.h"
#include "zlib_stream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct object_reader;

// Compressed output waiting to be encrypted and written, per writing handle.
constexpr size_t FS_WRITE_BUFFER_SIZE = 2u * 1024 * 1024;

// One part's object file written through a handle, not yet named by an index.
struct fs_written_part {
    std::string object_path;
    unsigned char id[20];
    bool new_folder = false;   // its object folder was made for it
};

struct fs_handle_slot {
    int fd = -1;                        // object file of the part being written
    object_reader *reader = nullptr;    // part being read
    std::unique_ptr<decode_ahead> ahead; // large files: reads the part ahead of the caller
    bool in_use = false;                // changed only under mutex
    int mode = 0;                       // FS_OPEN_WRITE or FS_OPEN_READ
    std::mutex mutex;                   // held for each call on the handle
    std::string path;                   // cleaned vault path of the open file
    std::string object_path;            // object file of the part being written
    zlib_stream stream{};
    bool stream_active = false;
    std::unique_ptr<encode_pipeline> pipeline;  // large files: compressed on several threads
    std::unique_ptr<unsigned char[]> out;  // FS_WRITE_BUFFER_SIZE bytes, without a pipeline
    size_t out_len = 0;                 // bytes in out not yet written (< 16 between passes)
    fs_cipher cipher;                   // key schedule and running CBC chain
    uint64_t declared_size = 0;
    uint64_t position = 0;
    uint64_t part = 0;                  // number of the part being written or read
    uint64_t mtime = 0;                 // time of fs_open, for the entry made at close
    std::vector<fs_written_part> parts; // objects written so far, part 0 first
    int error = 0;                      // errno of the first failed write

    // Frees what the slot holds and marks it free; the caller holds mutex.
    void release();
};

struct fs_handle_block {
    fs_handle_slot slots[FS_HANDLE_BLOCK_SLOTS];
};

// Takes a free slot and returns its handle with the slot's mutex held, or -1
// (EMFILE all 2048 taken, ENOMEM a block could not be had).
fs_handle handle_alloc();

// The slot of a handle in range whose block exists, else nullptr. The slot
// may be free: check in_use under its mutex.
fs_handle_slot *handle_slot(fs_handle h);

// True when a handle may be open for writing: a slot in use for writing, or
// one whose mutex a call holds. Under the store's tree lock (fs_open and
// fs_close take it to change a slot's use).
bool handle_table_may_write();

// Calls fn on each slot still in use, with its mutex held, then frees every
// block and empties the table. For detaching.
template <typename Fn> void handle_table_clear(Fn fn);

// Implementation detail of handle_table_clear.
void handle_table_clear_with(void (*fn)(fs_handle_slot *, void *), void *data);

template <typename Fn> void handle_table_clear(Fn fn)
{
    handle_table_clear_with([](fs_handle_slot *s, void *d) { (*static_cast<Fn *>(d))(s); }, &fn);
}
