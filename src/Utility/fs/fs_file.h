// The write side of a file handle: compress, encrypt in whole blocks, write.
#pragma once

struct fs_handle_slot;

// Finishes the part being written (stream end, last block padded with zeros,
// bytes flushed to the drive) and closes its file. The status of ending the
// compressor (0, or a negative zlib status), or -1 with the errno of a
// failed write. The caller holds a store call (which commits the file's
// entry when it ends) and then the slot's mutex.
int fs_file_finish(fs_handle_slot *slot);
