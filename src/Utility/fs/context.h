// The store's one global context. The fs_* interface (fs.cpp) fills it on
// attach and clears it on detach; the units below it read it.
#pragma once

#include "sha1.h"

struct fs_context {
    char *vault_path = nullptr;    // absolute, resolved ".Quorvault" folder, no trailing '/'
    char *index_name = nullptr;    // "index"
    char *config_name = nullptr;   // "config"
    const hash_descriptor *hash = nullptr;
    unsigned char password_key[SHA1_DIGEST_SIZE] = {};
    unsigned char master_key[SHA1_DIGEST_SIZE] = {};
    int master_loaded = 0;
    int claim_fd = -1;             // the vault folder, locked exclusively while attached
    int orphans_reclaimed = 0;     // the first sign-in of this attach gave back orphaned objects
};

extern fs_context fs_context_instance;  // the one instance
extern fs_context *fs_ctx;              // NULL while detached, else &fs_context_instance
