// Attaching, creating and signing in to a vault; its settings.
#include "fs.h"

#include "batch.h"
#include "config.h"
#include "context.h"
#include "dir_index.h"
#include "durable.h"
#include "fs_file.h"
#include "handle_table.h"
#include "path.h"
#include "reclaim.h"
#include "sha1.h"
#include "strbuf.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string vault_file(const char *name)
{
    std::string p(fs_ctx->vault_path);
    p.push_back('/');
    p.append(name);
    return p;
}

// 0 when the root index exists, else the errno of the check.
int root_index_check()
{
    struct stat st;
    return stat(vault_file(fs_ctx->index_name).c_str(), &st) == 0 ? 0 : errno;
}

void forget_keys()
{
    OPENSSL_cleanse(fs_context_instance.password_key, sizeof fs_context_instance.password_key);
    OPENSSL_cleanse(fs_context_instance.master_key, sizeof fs_context_instance.master_key);
    fs_context_instance.master_loaded = 0;
}

// Sets the password key from password and loads the root index to verify it;
// the previous key is put back on failure. Count, or -1 with errno.
int verify_password(const char *password, dir_index *root)
{
    unsigned char saved[SHA1_DIGEST_SIZE];
    memcpy(saved, fs_ctx->password_key, sizeof saved);
    sha1_digest(password, strlen(password), fs_ctx->password_key);
    int count = index_load_root(root);
    if (count < 0) {
        int err = errno;
        memcpy(fs_ctx->password_key, saved, sizeof saved);
        errno = err;
    }
    OPENSSL_cleanse(saved, sizeof saved);
    return count;
}

// Takes the exclusive claim on the vault folder: while this store is
// attached no other program's store writes it, so a lock file found standing
// was left by a writer that died. A vault folder not made yet is claimed
// when it is. 0, or -1 with errno (EBUSY another program holds it).
int claim_vault()
{
    if (fs_ctx->claim_fd >= 0)
        return 0;
    int fd = open(fs_ctx->vault_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = err;
        return -1;
    }
    fs_ctx->claim_fd = fd;
    return 0;
}

void release_claim()
{
    if (fs_context_instance.claim_fd >= 0)
        close(fs_context_instance.claim_fd);
    fs_context_instance.claim_fd = -1;
}

// True when the claim is held on the folder that now stands at the vault
// path (a restore swaps the folder while the store stays attached).
bool claim_on_vault_folder()
{
    struct stat claimed, now;
    return fstat(fs_ctx->claim_fd, &claimed) == 0 && lstat(fs_ctx->vault_path, &now) == 0
           && claimed.st_dev == now.st_dev && claimed.st_ino == now.st_ino;
}

void clear_context()
{
    free(fs_context_instance.vault_path);
    free(fs_context_instance.index_name);
    free(fs_context_instance.config_name);
    release_claim();
    fs_context_instance = fs_context();
}

// Stores the hint (nullptr removes it). 0, or -1 with errno when it cannot.
int store_hint(const char *hint)
{
    errno = 0;
    int rc = fs_config_set("core.prompt", hint);
    if (rc == CONFIG_OK)
        return 0;
    int err = errno ? errno : EIO;
    if (!hint && rc == CONFIG_NOTHING_OR_MULTIPLE) {
        char *left = fs_config_get("core.prompt");
        free(left);
        if (!left)
            return 0;  // there was none
    }
    errno = err;
    return -1;
}

} // namespace

int fs_hold_claim()
{
    if (fs_ctx->claim_fd >= 0 && claim_on_vault_folder())
        return 0;
    release_claim();
    if (claim_vault() < 0)
        return -1;
    if (fs_ctx->claim_fd < 0) {
        errno = ENOENT;  // no vault folder yet: fs_mkfs makes and claims it
        return -1;
    }
    return 0;
}

int fs_mount(const char *mount_path)
{
    if (fs_ctx) {
        errno = EEXIST;
        return -1;
    }
    std::string joined = mount_path ? mount_path : "";
    if (!joined.empty() && joined.back() != '/')
        joined.push_back('/');
    joined.append(FS_VAULT_FOLDER_NAME);

    // The vault folder itself is never a link: the vault would be written
    // wherever it points.
    struct stat st;
    if (lstat(joined.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    strbuf resolved;
    if (!strbuf_resolve_path(&resolved, joined.c_str())) {
        errno = EBADF;
        return -1;
    }
    forget_keys();
    fs_context_instance.vault_path = strdup(resolved.buf);
    fs_context_instance.index_name = strdup("index");
    fs_context_instance.config_name = strdup("config");
    if (!fs_context_instance.vault_path || !fs_context_instance.index_name
        || !fs_context_instance.config_name) {
        clear_context();
        errno = ENOMEM;
        return -1;
    }
    fs_context_instance.hash = &sha1_descriptor;
    fs_ctx = &fs_context_instance;
    if (claim_vault() < 0) {
        int err = errno;
        fs_ctx = nullptr;
        clear_context();
        errno = err;
        return -1;
    }
    return root_index_check();
}

int fs_umount()
{
    if (!fs_ctx) {
        errno = EBADF;
        return -1;
    }
    {
        // Finish what is still open so no written byte is lost, then commit
        // an open batch.
        store_call call;
        handle_table_clear([](fs_handle_slot *slot) {
            if (slot->mode == FS_OPEN_WRITE)
                fs_file_finish(slot);
        });
        call.done(0);
        if (batch_is_explicit())
            batch_commit();
        batch_forget();
    }
    forget_keys();
    fs_ctx = nullptr;
    clear_context();
    return 0;
}

int fs_mkfs(const char *password, const char *hint)
{
    if (!fs_ctx || !password) {
        errno = EBADF;
        return -1;
    }
    store_call call;
    batch_bypass bypass;
    batch_forget_indexes();
    struct stat st;
    const bool made = lstat(fs_ctx->vault_path, &st) < 0;
    if (mkdir_tolerant(fs_ctx->vault_path) < 0 || claim_vault() < 0)
        return -1;
    int check = root_index_check();
    if (check == 0) {
        errno = EEXIST;
        return -1;
    }
    if (check != ENOENT) {
        errno = check;
        return -1;
    }
    sha1_digest(password, strlen(password), fs_ctx->password_key);
    memcpy(fs_ctx->master_key, fs_ctx->password_key, SHA1_DIGEST_SIZE);
    fs_ctx->master_loaded = 1;

    dir_index root;
    if (index_load_root(&root) < 0)
        return -1;
    root.changed |= INDEX_CHANGED_ADDED;
    if (index_close(&root) < 0)
        return -1;
    // A vault folder made here is on the drive once the drive's folder is.
    if (made && sync_parent_folder(fs_ctx->vault_path) < 0)
        return -1;
    fs_config_set("core.prompt", hint);
    return 0;
}

int fs_login(const char *password)
{
    if (!fs_ctx || !password) {
        errno = EBADF;
        return -1;
    }
    store_call call;
    // A program that did not get the claim does not sign in: another one
    // holds the vault (made it after both attached, say).
    if (fs_hold_claim() < 0 && errno != ENOENT)
        return -1;
    if (batch_is_explicit() && batch_commit() < 0)
        return -1;
    batch_bypass bypass;
    batch_forget_indexes();
    dir_index root;
    int count = verify_password(password, &root);
    // Objects a pulled drive or a killed program left unnamed are given
    // back once per attach; a failure costs only the space.
    if (count >= 0 && !fs_ctx->orphans_reclaimed && reclaim_possible()) {
        fs_ctx->orphans_reclaimed = 1;
        reclaim_orphans();
    }
    return count;
}

int fs_passwd(const char *old_password, const char *new_password, const char *hint)
{
    if (!fs_ctx || !old_password || !new_password) {
        errno = EBADF;
        return -1;
    }
    store_call call;
    if (fs_hold_claim() < 0)
        return -1;
    if (batch_is_explicit() && batch_commit() < 0)
        return -1;
    batch_bypass bypass;
    batch_forget_indexes();
    dir_index root;
    int count = verify_password(old_password, &root);
    if (count < 0)
        return -1;
    // The hint goes first: a password changed while the old hint stays would
    // show the wrong hint at the next sign-in.
    char *old_hint = fs_config_get("core.prompt");
    if (store_hint(hint) < 0) {
        // A rewrite whose sync failed may have put the new hint in place.
        int err = errno;
        store_hint(old_hint);
        free(old_hint);
        errno = err;
        return -1;
    }
    unsigned char old_key[SHA1_DIGEST_SIZE];
    memcpy(old_key, fs_ctx->password_key, sizeof old_key);
    sha1_digest(new_password, strlen(new_password), fs_ctx->password_key);
    root.changed |= INDEX_CHANGED_REPLACED;
    bool published = false;
    if (index_write(&root, &published) < 0) {
        // The old password and hint are put back. When only the sync after
        // the rename failed, the drive may hold the index under the new
        // password: it is written again under the old one, so a drive that
        // still answers is left as the caller is told.
        int err = errno;
        memcpy(fs_ctx->password_key, old_key, sizeof old_key);
        OPENSSL_cleanse(old_key, sizeof old_key);
        if (published)
            index_write(&root);
        store_hint(old_hint);
        free(old_hint);
        errno = err;
        return -1;
    }
    OPENSSL_cleanse(old_key, sizeof old_key);
    free(old_hint);
    return count;
}

char *fs_get_prompt() { return fs_config_get("core.prompt"); }

char *fs_config_get(const char *key)
{
    if (!fs_ctx || !key)
        return nullptr;
    return config_lookup(vault_file(fs_ctx->config_name).c_str(), key);
}

int fs_batch_begin() { return batch_begin(); }

int fs_batch_end() { return batch_end(); }
