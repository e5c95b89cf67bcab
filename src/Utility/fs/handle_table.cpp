#include "handle_table.h"

#include "object_reader.h"

#include <cerrno>
#include <new>
#include <unistd.h>

namespace {

// Guards the search for a free slot and the creation of blocks. A block's
// slot mutexes are made with the block, so no second lock is needed to
// create them. Block pointers are atomic: calls on open handles read them
// without this lock.
std::mutex search_lock;
std::atomic<fs_handle_block *> blocks[FS_HANDLE_BLOCKS];

} // namespace

void fs_handle_slot::release()
{
    ahead.reset();  // joins its thread before the reader it uses is closed
    if (reader) {
        object_reader_close(reader);
        reader = nullptr;
    }
    pipeline.reset();  // joins its threads before the file they write is closed
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (stream_active) {
        zlib_stream_deflate_end(&stream);
        stream_active = false;
    }
    cipher = fs_cipher();
    out.reset();
    out_len = 0;
    path.clear();
    path.shrink_to_fit();
    object_path.clear();
    object_path.shrink_to_fit();
    declared_size = 0;
    position = 0;
    part = 0;
    mtime = 0;
    parts.clear();
    parts.shrink_to_fit();
    error = 0;
    mode = 0;
    in_use = false;
}

fs_handle handle_alloc()
{
    std::lock_guard<std::mutex> guard(search_lock);
    for (int b = 0; b < FS_HANDLE_BLOCKS; ++b) {
        fs_handle_block *block = blocks[b].load(std::memory_order_acquire);
        if (!block) {
            block = new (std::nothrow) fs_handle_block;
            if (!block) {
                errno = ENOMEM;
                return -1;
            }
            fs_handle_slot &slot = block->slots[0];
            slot.mutex.lock();
            slot.in_use = true;
            blocks[b].store(block, std::memory_order_release);
            return b * FS_HANDLE_BLOCK_SLOTS;
        }
        for (int i = 0; i < FS_HANDLE_BLOCK_SLOTS; ++i) {
            fs_handle_slot &slot = block->slots[i];
            // A held mutex means a call is working on the slot: it is in use.
            if (!slot.mutex.try_lock())
                continue;
            if (slot.in_use) {
                slot.mutex.unlock();
                continue;
            }
            slot.in_use = true;
            return b * FS_HANDLE_BLOCK_SLOTS + i;
        }
    }
    errno = EMFILE;
    return -1;
}

fs_handle_slot *handle_slot(fs_handle h)
{
    if (h < 0 || h >= FS_MAX_HANDLES)
        return nullptr;
    fs_handle_block *block = blocks[h / FS_HANDLE_BLOCK_SLOTS].load(std::memory_order_acquire);
    return block ? &block->slots[h % FS_HANDLE_BLOCK_SLOTS] : nullptr;
}

bool handle_table_may_write()
{
    std::lock_guard<std::mutex> guard(search_lock);
    for (auto &entry : blocks) {
        fs_handle_block *block = entry.load(std::memory_order_acquire);
        if (!block)
            continue;
        for (auto &slot : block->slots) {
            if (!slot.mutex.try_lock())
                return true;
            const bool writing = slot.in_use && slot.mode == FS_OPEN_WRITE;
            slot.mutex.unlock();
            if (writing)
                return true;
        }
    }
    return false;
}

void handle_table_clear_with(void (*fn)(fs_handle_slot *, void *), void *data)
{
    std::lock_guard<std::mutex> guard(search_lock);
    for (auto &entry : blocks) {
        fs_handle_block *block = entry.exchange(nullptr, std::memory_order_acq_rel);
        if (!block)
            continue;
        for (auto &slot : block->slots) {
            std::lock_guard<std::mutex> slot_guard(slot.mutex);
            if (slot.in_use)
                fn(&slot, data);
            slot.release();
        }
        delete block;
    }
}
