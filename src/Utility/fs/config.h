// The vault's plain-text configuration file: grammar, parser, lookup and the
// rewrite of one value under the lock file.
#pragma once

#include "strbuf.h"

#include <cstddef>
#include <cstdio>

enum config_event {
    CONFIG_EVENT_SECTION,
    CONFIG_EVENT_ENTRY,
    CONFIG_EVENT_WHITESPACE,
    CONFIG_EVENT_COMMENT,
    CONFIG_EVENT_EOF,
    CONFIG_EVENT_ERROR,
};

// (full name, value or NULL for a key without value, data); < 0 ends the parse.
typedef int (*config_fn)(const char *name, const char *value, void *data);
// (element type, start offset, end offset, name, data) for each element of
// the file; name is the element's full name ("section." for a header, the
// entry's full name for an entry). < 0 ends the parse.
typedef int (*config_event_fn)(config_event type, size_t begin, size_t end, const char *name, void *data);

// Parses an open stream. 0 (a syntax error just ends the parse quietly).
int config_parse_stream(FILE *f, config_fn fn, config_event_fn event_fn, void *data);
// Opens path (fopen "r"; failure -1), parses, closes. 0.
int config_read_file(config_fn fn, const char *path, void *data);
int config_read_file_with_events(config_fn fn, config_event_fn event_fn, const char *path, void *data);

// Normalises "section[.subsection].key" into out: section and key lower-cased.
// *base_len (optional) gets the length up to the last '.'. 0; -1 invalid key;
// -2 no section or name.
int config_key_normalize(const char *key, strbuf *out, size_t *base_len);

// Malloc'ed copy of the last value whose full name equals key exactly (the
// key given in lower case), NULL when missing, valueless or unreadable.
char *config_lookup(const char *path, const char *key);

// Result codes of a rewrite.
enum config_result {
    CONFIG_LOCKED = -1,       // lock file could not be created (exists already)
    CONFIG_OK = 0,
    CONFIG_INVALID_KEY = 1,
    CONFIG_NO_SECTION_OR_NAME = 2,
    CONFIG_CANNOT_READ = 3,   // existing file not opened, parsed, measured or mapped
    CONFIG_CANNOT_WRITE = 4,  // new file not written, its mode not set, or not renamed
    CONFIG_NOTHING_OR_MULTIPLE = 5,
};

// Stores value under key in the file at path (NULL value removes the key),
// rewriting it through path + ".lock". A config_result. claimed: as for
// lock_path_acquire (a lock left by a dead writer is removed).
int config_file_update(const char *path, const char *key, const char *value, bool claimed = false);

// The vault's own setting writer: config_file_update on "config" in the
// attached vault folder (-1 also when detached).
int fs_config_set(const char *key, const char *value);
