#include "reclaim.h"

#include "batch.h"
#include "context.h"
#include "dir_index.h"
#include "handle_table.h"
#include "object.h"
#include "path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace {

using raw_id = std::array<unsigned char, OBJECT_ID_SIZE>;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;  // object paths are written in lower case only
}

// Decodes 2 * n lower-case hex digits into out. false for anything else.
bool decode_hex(const char *hex, size_t n, unsigned char *out)
{
    for (size_t i = 0; i < n; ++i) {
        int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

struct folder_to_read {
    std::string prefix, path;
};

// Every id that an index entry names, once per entry naming it, sorted.
// false with errno when an index cannot be read.
bool collect_names(std::vector<raw_id> *named)
{
    const std::string top = std::string(fs_ctx->vault_path) + "/" + (fs_ctx->index_name ? fs_ctx->index_name : "index");
    std::vector<folder_to_read> queue{{"", top}};
    std::unordered_set<std::string> queued{top};
    for (size_t i = 0; i < queue.size(); ++i) {
        const folder_to_read folder = queue[i];
        dir_index ix;
        if (index_read(&ix, folder.prefix.c_str(), folder.path.c_str()) < 0)
            return false;
        for (uint32_t k = 0; k < ix.count; ++k) {
            const index_entry *e = ix.entries[k];
            raw_id id;
            memcpy(id.data(), e->id, OBJECT_ID_SIZE);
            named->push_back(id);
            if (!e->name_len || e->name[e->name_len - 1] != '/')
                continue;
            // A folder named twice (an interrupted move) is read once.
            strbuf index_path;
            object_file_path(&index_path, e->id);
            if (!queued.insert(index_path.buf).second)
                continue;
            std::string name(e->name, e->name_len - 1);
            std::string prefix = folder.prefix.empty() ? name : folder.prefix + "/" + name;
            queue.push_back({prefix.empty() ? "/" : prefix, index_path.buf});
        }
    }
    std::sort(named->begin(), named->end());
    return true;
}

} // namespace

bool reclaim_possible()
{
    return fs_ctx && fs_ctx->vault_path && fs_ctx->claim_fd >= 0 && !batch_is_explicit() && !handle_table_may_write();
}

int reclaim_orphans()
{
    if (!reclaim_possible())
        return 0;
    // Sorted ids, and each object folder's files sorted, met in one pass:
    // a hash lookup per file costs more than the folder's listing.
    std::vector<raw_id> named;
    if (!collect_names(&named))
        return -1;

    // An object stays in the record only while two entries name it. A
    // record that cannot be rewritten keeps what it holds: that costs space
    // at most, never data.
    std::set<std::string> record = moves_record_ids(), kept;
    for (const std::string &hex : record) {
        raw_id id;
        if (decode_hex(hex.data(), OBJECT_ID_SIZE, id.data())) {
            auto [from, to] = std::equal_range(named.begin(), named.end(), id);
            if (to - from >= 2)
                kept.insert(hex);
        }
    }
    if (kept != record)
        moves_record_replace(kept);

    const std::string vault = fs_ctx->vault_path;
    DIR *top = opendir(vault.c_str());
    if (!top)
        return -1;
    std::vector<std::string> folders;
    while (dirent *d = readdir(top))
        if (strlen(d->d_name) == 2 && hex_digit(d->d_name[0]) >= 0 && hex_digit(d->d_name[1]) >= 0)
            folders.push_back(vault + "/" + d->d_name);
    closedir(top);

    constexpr size_t REST = 2 * (OBJECT_ID_SIZE - 1);
    int removed = 0;
    for (const std::string &folder : folders) {
        struct stat st;
        if (lstat(folder.c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
            continue;  // a link is never walked
        DIR *dir = opendir(folder.c_str());
        if (!dir)
            continue;
        std::vector<std::string> orphans;
        const char *head = folder.c_str() + folder.size() - 2;
        std::vector<raw_id> files;
        while (dirent *d = readdir(dir)) {
            const size_t len = strlen(d->d_name);
            const bool lock = len == REST + 5 && strcmp(d->d_name + REST, ".lock") == 0;
            if (len != REST && !lock)
                continue;
            char hex[2 * OBJECT_ID_SIZE];
            memcpy(hex, head, 2);
            memcpy(hex + 2, d->d_name, REST);
            raw_id id;
            if (!decode_hex(hex, OBJECT_ID_SIZE, id.data()))
                continue;
            // A lock beside an index is left by a writer that died: no
            // writer runs now.
            if (lock)
                orphans.push_back(folder + "/" + d->d_name);
            else
                files.push_back(id);
        }
        closedir(dir);
        std::sort(files.begin(), files.end());
        auto name = named.begin();
        if (!files.empty())
            name = std::lower_bound(named.begin(), named.end(), files.front());
        for (const raw_id &id : files) {
            while (name != named.end() && *name < id)
                ++name;
            if (name == named.end() || *name != id) {
                char rest[REST];
                hex_encode(rest, id.data() + 1, OBJECT_ID_SIZE - 1);
                orphans.push_back(folder + "/" + std::string(rest, REST));
            }
        }
        for (const std::string &path : orphans)
            if (path_remove_with_parents(path.c_str()) == 0)
                ++removed;
    }
    return removed;
}
