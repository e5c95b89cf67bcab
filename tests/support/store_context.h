// The store context filled by hand for a vault folder, so the units below the
// fs_* interface run without a drive being opened (unit tests and fuzzers).
#pragma once

#include "context.h"
#include "sha1.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstring>
#include <string>

// A password key made from password, a fixed master key already loaded.
inline void fill_store_context(const std::string &vault, const char *password)
{
    fs_context &c = fs_context_instance;
    c.vault_path = strdup(vault.c_str());
    c.index_name = strdup("index");
    c.config_name = strdup("config");
    c.hash = &sha1_descriptor;
    sha1_digest(password, strlen(password), c.password_key);
    sha1_digest("master", 6, c.master_key);
    c.master_loaded = 1;
    // Changes need the vault's claim, as after fs_mount.
    c.claim_fd = open(vault.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (c.claim_fd >= 0)
        flock(c.claim_fd, LOCK_EX | LOCK_NB);
    fs_ctx = &c;
}
