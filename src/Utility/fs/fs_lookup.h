// The path walk and path splitting shared by the fs_* calls.
#pragma once

#include "strbuf.h"

#include <cstdint>

struct dir_index;

// Walks path from the folder loaded in ix (from the top folder when none is).
// 1 a file, 2 a folder, 0 a path without components; -1 with errno (ENOENT
// missing, also a file where a folder is needed; the errno of loading an
// index). The last entry's object id and size go to the outputs given. A
// path ending in '/' after a folder leaves that folder's index loaded.
int fs_lookup(dir_index *ix, const char *path, unsigned char *id, uint64_t *size);

// Cleans path and cuts it at its last '/' into folder (empty for the top
// folder) and name.
void fs_split_path(const char *path, strbuf *folder, strbuf *name);

// Loads the folder given by fs_split_path into ix. 0, or -1 with errno.
int fs_lookup_folder(dir_index *ix, const strbuf *folder);
