#include "batch.h"

#include "context.h"
#include "dir_index.h"
#include "durable.h"
#include "lockfile.h"
#include "object.h"
#include "path.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// An explicit batch commits by itself past either bound, so a long copy never
// holds much that a crash would lose; each commit syncs the drive twice, which
// on a slow drive costs what thousands of small files do.
constexpr size_t BOUND_OBJECTS = 16384;
// 32 MiB, reached for example by 16 objects of 2 MiB each.
constexpr uint64_t BOUND_BYTES = 32ull << 20;

using object_id = std::array<unsigned char, OBJECT_ID_SIZE>;

// An index held in memory between uses. While lent is true the contents are with a borrower and ix
// here is only an empty shell, so commit and drop_cache pass over the entry.
struct cached_index {
    dir_index ix;
    bool lent = false;
    int depth = 0;
};

struct pending_object {
    std::string path;
    bool new_folder;
};

struct batch_state {
    std::recursive_mutex tree;
    int calls = 0;
    std::atomic<int> explicit_depth{0};
    int bypass = 0;
    std::unordered_map<std::string, std::unique_ptr<cached_index>> cache;
    std::vector<pending_object> objects;
    uint64_t bytes = 0;
    std::vector<object_id> doomed;
    std::unordered_set<std::string> doomed_paths;
    std::vector<object_id> moved;
    std::vector<std::pair<std::string, std::string>> order;  // (first, then) index paths
    int lost = 0;  // errno of a commit that failed inside the open explicit batch
    bool record_loaded = false;
    std::set<std::string> record;  // hex ids of objects that may be named twice
};

batch_state &state()
{
    static batch_state s;
    return s;
}

std::string hex_of(const unsigned char *id)
{
    char hex[2 * OBJECT_ID_SIZE];
    hex_encode(hex, id, OBJECT_ID_SIZE);
    // The buffer holds no terminating zero, so the length is passed explicitly.
    return std::string(hex, sizeof hex);
}

std::string vault_file(const char *name)
{
    return std::string(fs_ctx && fs_ctx->vault_path ? fs_ctx->vault_path : "") + "/" + name;
}

int depth_of(const char *prefix)
{
    // The root has depth 0, "a" has 1 and "a/b" has 2.
    if (!prefix || !*prefix)
        return 0;
    return 1 + int(std::count(prefix, prefix + strlen(prefix), '/'));
}

void load_record()
{
    batch_state &s = state();
    if (s.record_loaded)
        return;
    // Set before the open, so an absent file counts as an empty record and is not looked for again
    // until batch_forget.
    s.record_loaded = true;
    s.record.clear();
    int fd = open(vault_file("moves").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fd);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Only full-length lowercase hex lines count; a cut-off or foreign line is passed over. A
        // last line without a newline is still read.
        if (line.size() == 2 * OBJECT_ID_SIZE
            && line.find_first_not_of("0123456789abcdef") == std::string::npos)
            s.record.insert(line);
        pos = end + 1;
    }
}

// Puts the record of moves in place (or removes it when empty). 0 or -1.
int write_record(const std::set<std::string> &ids)
{
    const std::string path = vault_file("moves");
    if (ids.empty()) {
        if (fs_before("unlink", path.c_str()) < 0 || (unlink(path.c_str()) < 0 && errno != ENOENT))
            return -1;
        return 0;
    }
    std::string text;
    for (const std::string &id : ids)
        text += id + "\n";
    exclusive_file lk;
    if (lock_path_acquire(&lk, path.c_str(), fs_ctx->claim_fd >= 0) < 0 || write_fully(lk.fd, text.data(), text.size()) < 0)
        return -1;
    return lock_path_commit(&lk, path.c_str());
}

// fsync of the file at path. 0, or -1 with errno.
int flush_path(const char *path)
{
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = file_flush(fd);
    int err = errno;
    close(fd);
    errno = err;
    return rc;
}

// One sync of the whole file system that holds the vault. 0, or -1 with
// errno (ENOSYS where there is none).
int sync_vault_fs()
{
    const char *vault = fs_ctx->vault_path;
    int fd = open(vault, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = fs_before("syncfs", vault) < 0 ? -1 : syncfs(fd);
    int err = errno;
    close(fd);
    errno = err;
    return rc;
}

// New objects and the staged indexes reach the drive, bytes and names, in
// one sync of the file system. One staged index alone is flushed by itself.
// Without a file-system sync, each file and each folder that gained a name.
int sync_staged(const std::vector<index_staged> &staged)
{
    batch_state &s = state();
    if (s.objects.empty() && staged.empty())
        return 0;
    if (s.objects.empty() && staged.size() == 1 && !staged[0].new_folder)
        return flush_path(staged[0].lock.c_str());
    if (sync_vault_fs() == 0)
        return 0;
    if (errno != ENOSYS)
        return -1;
    std::set<std::string> folders;
    bool new_folder = false;
    for (const pending_object &o : s.objects) {
        if (flush_path(o.path.c_str()) < 0)
            return -1;
        new_folder |= o.new_folder;
        folders.insert(o.path.substr(0, o.path.rfind('/')));
    }
    for (const index_staged &st : staged) {
        if (flush_path(st.lock.c_str()) < 0)
            return -1;
        new_folder |= st.new_folder;
        folders.insert(st.lock.substr(0, st.lock.rfind('/')));
    }
    for (const std::string &folder : folders)
        if (sync_folder(folder.c_str()) < 0)
            return -1;
    return new_folder ? sync_folder(fs_ctx->vault_path) : 0;
}

// The renames of published indexes reach the drive: the one folder they are
// in, or the file system when they are in several.
int sync_published(const std::vector<index_staged> &staged, size_t from, size_t to)
{
    std::set<std::string> folders;
    for (size_t i = from; i < to; ++i)
        folders.insert(staged[i].path.substr(0, staged[i].path.rfind('/')));
    if (folders.empty())
        return 0;
    if (folders.size() > 1) {
        if (sync_vault_fs() == 0)
            return 0;
        if (errno != ENOSYS)
            return -1;
    }
    for (const std::string &folder : folders)
        if (sync_folder(folder.c_str()) < 0)
            return -1;
    return 0;
}

// Clean indexes stay in memory between calls while the vault folder is the
// one claimed at attach: no other store writes it then, so what was read or
// written last is what the drive holds. A swapped or removed folder (a
// restore, a format) ends that.
constexpr uint64_t CACHE_BOUND_ENTRIES = 200000;

bool vault_is_claimed_folder()
{
    if (!fs_ctx || fs_ctx->claim_fd < 0 || !fs_ctx->vault_path)
        return false;
    struct stat claimed, now;
    return fstat(fs_ctx->claim_fd, &claimed) == 0 && stat(fs_ctx->vault_path, &now) == 0
           && claimed.st_dev == now.st_dev && claimed.st_ino == now.st_ino;
}

void drop_cache()
{
    batch_state &s = state();
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        if (it->second->lent)
            ++it;
        else
            it = s.cache.erase(it);
    }
}

// After a commit: the clean indexes stay when the vault folder allows it and
// they are not too many, else all go.
void settle_cache()
{
    batch_state &s = state();
    uint64_t entries = 0;
    bool dirty = false;
    for (auto &[path, entry] : s.cache) {
        entries += entry->ix.count;
        dirty |= !entry->lent && entry->ix.changed;
    }
    if (dirty || entries > CACHE_BOUND_ENTRIES || !vault_is_claimed_folder())
        drop_cache();
}

void clear_pending()
{
    batch_state &s = state();
    s.objects.clear();
    s.bytes = 0;
    s.doomed.clear();
    s.doomed_paths.clear();
    s.moved.clear();
    s.order.clear();
}

// The dirty indexes in writing order: every (first, then) pair kept, the
// rest deepest first.
std::vector<cached_index *> writing_order(std::vector<cached_index *> dirty)
{
    batch_state &s = state();
    // Deepest first puts a folder's index in place before its parent's.
    std::stable_sort(dirty.begin(), dirty.end(),
                     [](const cached_index *a, const cached_index *b) { return a->depth > b->depth; });
    if (s.order.empty())
        return dirty;
    std::vector<cached_index *> out;
    std::vector<bool> done(dirty.size(), false);
    // A pair holds an index back only while its first path is itself among the dirty ones and not
    // yet picked. With A at depth 3, C at 2, B at 1 and the pair (B, A), the passes pick C, then
    // B, then A.
    auto waits = [&](size_t i) {
        // Does dirty[i] wait for an index not yet written?
        for (auto &[first, then] : s.order) {
            if (then != dirty[i]->ix.path)
                continue;
            for (size_t j = 0; j < dirty.size(); ++j)
                if (!done[j] && j != i && first == dirty[j]->ix.path)
                    return true;
        }
        return false;
    };
    while (out.size() < dirty.size()) {
        size_t pick = dirty.size();
        for (size_t i = 0; i < dirty.size() && pick == dirty.size(); ++i)
            if (!done[i] && !waits(i))
                pick = i;
        if (pick == dirty.size())  // a cycle: cannot happen, moves commit what came before
            for (size_t i = 0; i < dirty.size() && pick == dirty.size(); ++i)
                if (!done[i])
                    pick = i;
        done[pick] = true;
        out.push_back(dirty[pick]);
    }
    return out;
}

int commit(bool keep_cache)
{
    batch_state &s = state();
    std::vector<cached_index *> dirty;
    for (auto &[path, entry] : s.cache)
        if (!entry->lent && entry->ix.changed)
            dirty.push_back(entry.get());
    if (dirty.empty() && s.objects.empty() && s.doomed.empty() && s.moved.empty()) {
        if (!keep_cache)
            settle_cache();
        return 0;
    }
    if (!fs_ctx) {
        clear_pending();
        drop_cache();
        errno = EBADF;
        return -1;
    }
    if (!s.doomed.empty() || !s.moved.empty())
        load_record();

    dirty = writing_order(std::move(dirty));
    // Every index is written beside its file first; one sync then brings
    // the new objects and those files to the drive, and the renames follow.
    std::vector<index_staged> staged(dirty.size());
    int rc = 0;
    size_t made = 0;
    for (; rc == 0 && made < dirty.size(); ++made)
        if (index_stage(&dirty[made]->ix, &staged[made]) < 0)
            rc = -1;
    if (rc < 0)
        --made;
    if (rc == 0)
        rc = sync_staged(staged);
    if (rc == 0 && !s.moved.empty()) {
        std::set<std::string> ids = s.record;
        for (const object_id &id : s.moved)
            ids.insert(hex_of(id.data()));
        rc = write_record(ids);
    }
    size_t written = 0, synced = 0;
    for (size_t i = 0; rc == 0 && i < staged.size(); ++i) {
        if (index_publish(&staged[i]) < 0) {
            rc = -1;
            break;
        }
        dirty[i]->ix.changed = 0;
        ++written;
        // An index that must reach the drive before a later one does so
        // before that one is renamed.
        if (!s.order.empty() && i + 1 < staged.size()) {
            if (sync_published(staged, synced, written) < 0)
                rc = -1;
            synced = written;
        }
    }
    if (rc == 0)
        rc = sync_published(staged, synced, written);
    if (rc < 0) {
        int err = errno;
        for (size_t i = written; i < made; ++i)
            index_unstage(&staged[i]);
        // Files closed earlier in the batch went with this commit: the
        // batch's end reports it, whichever call met the failure.
        if (s.explicit_depth.load() > 0 && !s.lost)
            s.lost = err;
        // Nothing names the new objects yet: they go. Once some index is
        // renamed into place (synced or not) they may be named, and stay;
        // those it does not name are reclaimed at a later sign-in.
        if (written == 0)
            for (const pending_object &o : s.objects)
                path_remove_with_parents(o.path.c_str());
        clear_pending();
        drop_cache();
        errno = err;
        return -1;
    }

    bool record_changed = false;
    for (const object_id &id : s.doomed) {
        auto hit = s.record.find(hex_of(id.data()));
        if (hit != s.record.end()) {
            // Named twice after an interrupted move: the other name keeps it.
            s.record.erase(hit);
            record_changed = true;
            continue;
        }
        strbuf path;
        object_file_path(&path, id.data());
        path_remove_with_parents(path.buf);
    }
    if (!s.moved.empty() || record_changed)
        write_record(s.record);
    clear_pending();
    if (!keep_cache)
        settle_cache();
    return 0;
}

} // namespace

store_call::store_call() : lock_(state().tree)
{
    batch_state &s = state();
    own_ = s.calls == 0 && s.explicit_depth.load() == 0;
    // The indexes kept from earlier calls hold only while the vault folder is
    // the one claimed.
    if (own_ && !s.cache.empty() && !vault_is_claimed_folder())
        drop_cache();
    ++s.calls;
}

store_call::~store_call()
{
    // Covers a return that skipped done(). A commit failure cannot be reported from here, so a
    // caller that needs the result must call done itself.
    if (lock_.owns_lock())
        done(0);
}

int store_call::done(int rc)
{
    // The lock doubles as the "not finished yet" mark, which makes a second done() harmless to the
    // call count.
    if (!lock_.owns_lock())
        return rc;
    batch_state &s = state();
    --s.calls;
    int err = errno;
    int c = 0;
    if (own_)
        c = commit(false);
    else if (s.calls == 0 && batch_over_bound())
        c = commit(true);
    lock_.unlock();
    // A commit failure turns success into -1 and leaves the commit's errno. If the call itself had
    // failed, its own result and errno win.
    if (c < 0 && rc >= 0)
        return -1;
    errno = err;
    return rc;
}

bool batch_active()
{
    batch_state &s = state();
    return (s.calls > 0 || s.explicit_depth.load() > 0) && s.bypass == 0;
}

bool batch_is_explicit() { return state().explicit_depth.load() > 0; }

int batch_begin()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    if (!fs_ctx) {
        errno = EBADF;
        return -1;
    }
    ++state().explicit_depth;
    return 0;
}

int batch_end()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    batch_state &s = state();
    if (s.explicit_depth.load() == 0)
        return fs_ctx ? 0 : (errno = EBADF, -1);
    int rc = commit(true);
    if (rc == 0 && s.lost) {
        rc = -1;
        errno = s.lost;
    }
    s.lost = 0;
    if (--s.explicit_depth == 0)
        settle_cache();
    return rc;
}

int batch_commit()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    return commit(state().explicit_depth.load() > 0);
}

void batch_forget()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    batch_state &s = state();
    clear_pending();
    s.cache.clear();
    s.explicit_depth = 0;
    s.lost = 0;
    s.record_loaded = false;
    s.record.clear();
}

void batch_forget_indexes()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    drop_cache();
}

void batch_forget_index(const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    batch_state &s = state();
    auto it = s.cache.find(path);
    if (it != s.cache.end() && !it->second->lent)
        s.cache.erase(it);
}

batch_bypass::batch_bypass() { ++state().bypass; }
batch_bypass::~batch_bypass() { --state().bypass; }

bool batch_lend_index(dir_index *ix, const char *prefix, const char *path)
{
    batch_state &s = state();
    auto it = s.cache.find(path);
    // A false result means the caller gets nothing from the cache, either because the path is not
    // there or because another borrower has it.
    if (it == s.cache.end() || it->second->lent)
        return false;
    index_reset(ix);
    // Swapping moves the contents out instead of copying them, so there is one live copy of an
    // index and its unsaved changes.
    index_swap(ix, &it->second->ix);
    it->second->lent = true;
    // The index owns its prefix as malloc memory, so the old string is freed and the caller's is
    // duplicated.
    free(ix->prefix);
    ix->prefix = strdup(prefix ? prefix : "");
    ix->batched = 1;
    return true;
}

void batch_return_index(dir_index *ix)
{
    ix->batched = 0;
    batch_state &s = state();
    // Outside a batch, or under a bypass, nothing would write the index later, so it is emptied
    // instead of cached.
    if (!batch_active() || !ix->path || !ix->prefix) {
        index_reset(ix);
        return;
    }
    // The path is the key, so an index that was not borrowed from here gets a new slot and joins
    // the cache.
    std::unique_ptr<cached_index> &slot = s.cache[ix->path];
    if (!slot)
        slot = std::make_unique<cached_index>();
    index_reset(&slot->ix);
    index_swap(&slot->ix, ix);
    slot->lent = false;
    // Taken again on every return because the prefix may differ from the one cached before.
    slot->depth = depth_of(slot->ix.prefix);
}

void batch_add_object(const char *path, bool new_folder, uint64_t bytes)
{
    batch_state &s = state();
    s.objects.push_back({path, new_folder});
    s.bytes += bytes;
}

void batch_doom(const unsigned char *id)
{
    batch_state &s = state();
    object_id copy;
    memcpy(copy.data(), id, OBJECT_ID_SIZE);
    // Only noted here. The file stays until commit has written the indexes, while batch_claims
    // reports its path at once.
    s.doomed.push_back(copy);
    strbuf path;
    object_file_path(&path, id);
    s.doomed_paths.insert(path.buf);
    auto it = s.cache.find(path.buf);
    if (it != s.cache.end() && !it->second->lent)
        s.cache.erase(it);  // a removed folder's index is never written
}

void batch_moved(const unsigned char *id)
{
    object_id copy;
    memcpy(copy.data(), id, OBJECT_ID_SIZE);
    state().moved.push_back(copy);
}

void batch_order(const char *first_path, const char *then_path)
{
    // Asks for the index at first_path to be written before the one at then_path, overriding the
    // depth order where the two disagree.
    state().order.emplace_back(first_path, then_path);
}

bool batch_claims(const char *object_path)
{
    batch_state &s = state();
    // True while the batch holds something newer than the drive may show for this path: a cached
    // index, lent or not, or a pending removal.
    return s.cache.count(object_path) || s.doomed_paths.count(object_path);
}

bool batch_over_bound()
{
    batch_state &s = state();
    // Either limit is enough, and neither applies outside an explicit batch, where each outermost
    // call commits anyway.
    return s.explicit_depth.load() > 0 && (s.objects.size() >= BOUND_OBJECTS || s.bytes >= BOUND_BYTES);
}

bool moves_record_holds(const unsigned char *id)
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    // Answers from the record as loaded, less the ids commit has since taken off; moves still
    // pending in this batch are not included.
    load_record();
    return state().record.count(hex_of(id)) > 0;
}

std::set<std::string> moves_record_ids()
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    load_record();
    return state().record;
}

int moves_record_replace(const std::set<std::string> &ids)
{
    std::lock_guard<std::recursive_mutex> lock(state().tree);
    batch_state &s = state();
    load_record();
    if (ids == s.record)
        return 0;
    s.record = ids;
    return write_record(ids);
}
