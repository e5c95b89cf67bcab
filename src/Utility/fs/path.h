// Path helpers of the store: cleaning, resolving, tolerant mkdir, removal
// with emptied parents. '/' and '\' are both separators.
#pragma once

#include "strbuf.h"

#include <cstddef>

// Links followed in one resolution; the next one fails with ELOOP.
constexpr int PATH_MAX_SYMLINKS = 33;

// Clean path into out (at least strlen(path) + 1 bytes). 0, or -1 when ".."
// climbs above the root. *prefix_len, when given, is lowered if the output
// shrinks below it.
int path_clean_copy_len(char *out, const char *path, size_t *prefix_len);
int path_clean_copy(char *out, const char *path);

// The store's vault-path cleaning: cleaned (or kept as given when cleaning
// fails), then every leading '/' removed. Appends to sb.
void fs_path_clean(strbuf *sb, const char *path);

int strbuf_clean_path(strbuf *sb);                 // -1 and sb unchanged on failure
int strbuf_read_symlink(strbuf *sb, const char *path, size_t hint);
int strbuf_current_dir(strbuf *sb);
const char *strbuf_resolve_path(strbuf *sb, const char *path);  // NULL (sb emptied) on failure
void strbuf_set_root_part(strbuf *sb, const char **remaining);
void strbuf_drop_last_component(strbuf *sb);
size_t path_root_length(const char *path);         // length of the root part, 0 for none

int mkdir_tolerant(const char *path);              // mode 0777; 0 when it exists already (ELOOP a link)
// Removes path, then its emptied folders upward. 0, or -1 with errno (ELOOP
// its folder is a link: nothing is removed through one).
int path_remove_with_parents(const char *path);
// -1 with ELOOP when the folder holding path is a symbolic link, else 0: a
// file in an object folder is never read, made or removed through a link.
int path_folder_not_link(const char *path);
