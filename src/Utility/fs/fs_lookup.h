// The path walk, path splitting and part names shared by the fs_* calls.
#pragma once

#include "strbuf.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct dir_index;

// Walks path from the folder loaded in ix (from the top folder when none is).
// 1 a file, 2 a folder, 0 a path without components; -1 with errno (ENOENT
// missing, also a file where a folder is needed; the errno of loading an
// index; ELOOP a folder met twice on the walk). The last entry's object id and size go to the outputs given. A
// path ending in '/' after a folder leaves that folder's index loaded.
int fs_lookup(dir_index *ix, const char *path, unsigned char *id, uint64_t *size);

// Cleans path and cuts it at its last '/' into folder (empty for the top
// folder) and name.
void fs_split_path(const char *path, strbuf *folder, strbuf *name);

// Loads the folder given by fs_split_path into ix. 0, or -1 with errno.
int fs_lookup_folder(dir_index *ix, const strbuf *folder);

// The checks every path call starts with: nullptr is EINVAL, no vault
// attached EBADF. true when both pass.
bool fs_attached_with(const char *path);

// The exclusive claim on the vault folder, which every change needs: taken
// now when the folder was made after attaching or swapped meanwhile. 0, or
// -1 with errno: EBUSY another program holds it, ENOENT no vault folder.
// Called under a store call, attached.
int fs_hold_claim();

// Checks path as fs_attached_with does, splits it as fs_split_path does and
// loads its folder into ix. 0, or -1 with errno.
int fs_lookup_parent(const char *path, dir_index *ix, strbuf *folder, strbuf *name);

// folder/name, or name alone in the top folder.
std::string fs_join_path(const strbuf *folder, const strbuf *name);

// The index name of part n of a file: the name itself for part 0, "name?n"
// after it.
std::string fs_part_name(const char *name, size_t len, uint64_t n);

// The index names of the parts of a file of the given size that stand in ix,
// part 0 first: the walk stops at the first missing part.
std::vector<std::string> fs_existing_parts(const dir_index *ix, const char *name, size_t len, uint64_t size);

// Drops the index entries of every part of a file of the given size, last
// part first; their objects go once the change is committed.
void fs_drop_parts(dir_index *ix, const char *name, size_t len, uint64_t size);

// False for a name the store refuses to create: one holding '?' (reserved
// for file parts), "." or "..".
bool fs_is_new_name_allowed(const char *name, size_t len);
