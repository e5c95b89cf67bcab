// Object files: ids, paths, creation and opening for reading.
#pragma once

#include "fs.h"      // FS_PART_SIZE
#include "strbuf.h"

#include <cstddef>
#include <cstdint>

constexpr size_t OBJECT_ID_SIZE = 20;
constexpr size_t OBJECT_HEADER_MAX = 32;

enum object_type { OBJ_NONE = 0, OBJ_BLOB = 1, OBJ_DIRC = 2 };

const char *object_type_to_text(int type);              // NULL for 0 and 3 up
int object_type_from_text(const char *text, long len);  // len < 0: NUL-terminated; -1 unknown

// Writes the header "type size" and its NUL into hdr (at most *hdrlen bytes,
// 32 at every call site), sets *hdrlen and returns the header length with
// its NUL; id = SHA-1(header with NUL, path lower-cased). -1 when it does not fit.
int object_hash_name(const char *path, uint64_t size, const char *type,
                     unsigned char *id, char *hdr, int *hdrlen);
int object_hash_name_only(const char *path, uint64_t size, const char *type, unsigned char *id);

void object_file_path(strbuf *sb, const unsigned char *id);   // appends vault/xx/38hex
// Resets out to the object path of id, bumping id bytes 16-19 (LE) while a
// file of that path exists. 0, or -1 with the errno of a failed check.
int object_path_unique(strbuf *out, unsigned char *id);

// Creates or truncates for writing, mode 0666, never through a link, making
// the object folder on demand. Descriptor, or -1 with errno.
int object_file_create(const char *path);

// Creates the object file of a new object: from id, bumped while its path is
// taken (by a file, a link or the open batch), created exclusively, never
// through a link, making the object folder on demand (*new_folder set when
// it did). out gets the path. Descriptor, or -1 with errno.
int object_file_create_unique(strbuf *out, unsigned char *id, bool *new_folder);

// Opens the object file of id for reading, *len its size. -1 with errno for
// a missing, empty or irregular file (ENOENT for the last two).
int object_file_open_read(const unsigned char *id, size_t *len);

// Lower-case hex of len bytes into out (2 * len chars, no NUL).
void hex_encode(char *out, const unsigned char *bytes, size_t len);
