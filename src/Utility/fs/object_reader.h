// Read stream over an object file: decrypts just ahead of the inflater.
#pragma once

#include "byte_filter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct object_reader;

struct object_reader_ops {
    void (*close)(object_reader *r);
    // Bytes read; *failed set when the stream broke off or is damaged
    // right after them.
    size_t (*read)(object_reader *r, void *buf, size_t len, bool *failed);
};

struct object_reader {
    const object_reader_ops *ops;
};

// Opens the object of id; with a filter the reader is wrapped in a filtered
// reader. *type gets 1 (blob) or 2 (dirc), *size (optional) the header size.
// NULL when the file cannot be opened or its header is unreadable or unknown.
object_reader *object_reader_open(const unsigned char *id, int *type, uint64_t *size,
                                  byte_filter *filter);
// Bytes read (fewer only at the end), 0 once ended, -1 on a damaged or cut stream.
ssize_t object_reader_read(object_reader *r, void *buf, size_t len);
// The same, keeping the bytes read before a failure: their count, with
// *failed set when the stream failed right after them (then and from then on).
size_t object_reader_read_some(object_reader *r, void *buf, size_t len, bool *failed);
void object_reader_close(object_reader *r);
// The object file under a reader whose bytes pass unchanged and of which
// nothing was read yet: its descriptor (still the reader's), length, path
// and the length of the object header that starts its stream. False for
// any other reader.
bool object_reader_source(object_reader *r, int *fd, size_t *len, std::string *path, size_t *header_len);

// Reads all of len bytes of fd at offset (retrying short reads and EINTR);
// false on an error or an early end.
bool read_exactly(int fd, unsigned char *buf, size_t len, size_t offset);
