/*
 * Tests the encrypted folder index both in memory and as bytes on disk. Entries are added to a
 * dir_index, index_close writes them out, and the tests either decrypt the file to inspect its
 * plaintext or load it again. Damaged files are made the other way round: a good plaintext is
 * altered, given a new digest where wanted, and encrypted back at the same path. The path matters
 * throughout, because the cipher derives its key from it: the top index uses the password key and
 * a folder's index the master key, both held in fs_ctx.
 */
#include "context_fixture.h"

#include "cipher.h"
#include "dir_index.h"
#include "object.h"

#include <cerrno>

namespace {

class DirIndexTest : public ContextTest {
protected:
    std::string root_path() const { return vault + "/index"; }

    std::string child_path() const
    {
        // The id is made from the folder name docs and not from any content, so the path stays the
        // same while the index changes.
        unsigned char id[20];
        object_hash_name_only("docs", 0, "dirc", id);
        strbuf p;
        object_file_path(&p, id);
        return p.buf;
    }

    // Only whole 16-byte blocks are converted; a remainder is returned as it came. Works on a copy
    // of the bytes.
    static std::string crypt(const std::string &path, std::string bytes, int direction)
    {
        fs_cipher c;
        EXPECT_EQ(fs_cipher_setup(path.c_str(), &c, nullptr, direction), 0);
        auto *b = reinterpret_cast<unsigned char *>(bytes.data());
        EXPECT_EQ(fs_cipher_run(&c, b, b, bytes.size() & ~size_t(15)), 0);
        return bytes;
    }

    // Plaintext of the index file at path.
    std::string plain(const std::string &path) const { return crypt(path, slurp(path), FS_DECRYPT); }

    // Writes plaintext (trailer recomputed when asked) encrypted at path.
    void put_plain(const std::string &path, std::string text, bool fix_digest = true) const
    {
        // The last 20 bytes are the SHA-1 of everything before them, so text must hold at least 20
        // bytes. Leaving the old digest in place is how a test produces a mismatch.
        if (fix_digest) {
            unsigned char d[20];
            sha1_digest(text.data(), text.size() - 20, d);
            text.replace(text.size() - 20, 20, reinterpret_cast<char *>(d), 20);
        }
        // The object's two-digit folder may not exist yet, and an ofstream does not create
        // folders.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        spit(path, crypt(path, text, FS_ENCRYPT));
    }

    // Fills the entry before index_put_entry sorts it in, because its place depends on the name.
    // The index keeps this very entry, so the returned pointer can still be used to change it.
    static index_entry *add(dir_index &ix, const std::string &name, uint64_t size = 0)
    {
        index_entry *e = index_new_entry(&ix, name.size());
        memcpy(e->name, name.data(), name.size());
        e->size = size;
        e->mtime = 1700000000;
        // A recognizable value to check after loading; only the low byte fits, so a length of 4095
        // gives 255.
        e->id[0] = static_cast<unsigned char>(name.size());
        index_put_entry(&ix, e);
        return e;
    }

    static std::vector<std::string> names(const dir_index &ix)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < ix.count; i++)
            out.emplace_back(ix.entries[i]->name, ix.entries[i]->name_len);
        return out;
    }

    static uint32_t le32(const std::string &s, size_t off)
    {
        // memcpy copes with any alignment. The value comes out in host byte order, so the checks
        // count on a little-endian machine.
        uint32_t v;
        memcpy(&v, s.data() + off, 4);
        return v;
    }
};

TEST_F(DirIndexTest, EmptyIndexesByteForByte)
{
    for (bool top : {true, false}) {
        std::string path = top ? root_path() : child_path();
        dir_index ix;
        ASSERT_EQ(index_prepare(&ix, top ? "" : "docs", path.c_str()), 0);
        // Set by hand, as no entry is added here that would mark the index as changed.
        ix.changed = INDEX_CHANGED_ADDED;
        ASSERT_EQ(index_close(&ix), 0);
        EXPECT_EQ(ix.path, nullptr);  // cleared

        std::string text = plain(path);
        // An empty folder index is a 12-byte header and a 20-byte digest, 32 in all. The top index
        // puts 12 zero bytes and the 20-byte master key between them, which makes 64.
        ASSERT_EQ(text.size(), top ? 64u : 32u);
        EXPECT_EQ(text.substr(0, 4), "DIRC");
        EXPECT_EQ(le32(text, 4), 0u);
        EXPECT_EQ(le32(text, 8), 0u);
        if (top) {
            EXPECT_EQ(text.substr(12, 12), std::string(12, '\0'));
            EXPECT_EQ(text.substr(24, 20), std::string(reinterpret_cast<char *>(fs_ctx->master_key), 20));
        }
        unsigned char d[20];
        sha1_digest(text.data(), text.size() - 20, d);
        EXPECT_EQ(text.substr(text.size() - 20), std::string(reinterpret_cast<char *>(d), 20));
        EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    }
}

TEST_F(DirIndexTest, EntryLengthsFollowTheNameLength)
{
    // An entry takes 38 fixed bytes, the name and at least one NUL, rounded up to a multiple of 8.
    // A name of 1 byte gives 38 + 1 + 1 = 40; one of 2 bytes needs 41 and so takes 48. The other
    // pairs sit on either side of the same kind of step.
    struct { size_t name_len, disk; } cases[] = {{1, 40}, {2, 48}, {9, 48}, {10, 56}, {17, 56}, {18, 64}, {4095, 4136}};
    for (auto &c : cases) {
        EXPECT_EQ(index_entry_disk_size(c.name_len), c.disk);
        dir_index ix;
        ASSERT_EQ(index_prepare(&ix, "docs", child_path().c_str()), 0);
        add(ix, std::string(c.name_len, 'a'), 7);
        // Sorts after any run of a's, so it is the second entry on disk for each length.
        add(ix, "zz");
        ASSERT_EQ(index_close(&ix), 0);
        std::string text = plain(child_path());
        // The second entry starts right after the first's padding.
        EXPECT_EQ(text.substr(12 + c.disk + 38, 2), "zz") << c.name_len;
        // The cipher runs without padding, so the index itself must fill up the last block.
        EXPECT_EQ(text.size() % 16, 0u);
        EXPECT_EQ(text[12 + 38 + c.name_len], '\0');  // at least one NUL

        ASSERT_EQ(index_load_path(&ix, "docs", child_path().c_str()), 2);
        EXPECT_EQ(ix.entries[0]->name_len, c.name_len);
        EXPECT_EQ(ix.entries[0]->size, 7u);
        EXPECT_EQ(ix.entries[0]->mtime, 1700000000u);
        EXPECT_EQ(ix.entries[0]->id[0], static_cast<unsigned char>(c.name_len));
        EXPECT_EQ(ix.entries[0]->name[c.name_len], '\0');
        EXPECT_TRUE(ix.entries[0]->pool_owned);
    }
}

TEST_F(DirIndexTest, EntryOrderAndReplacementIgnoringCase)
{
    dir_index ix;
    for (const char *n : {"b", "A", "a/", "a.txt", "ab"})
        add(ix, n);
    // Case is ignored and a shorter name precedes its extensions. The dot sorts just before the
    // slash, so a.txt comes ahead of the folder a/, and both come before ab.
    EXPECT_EQ(names(ix), (std::vector<std::string>{"A", "a.txt", "a/", "ab", "b"}));
    EXPECT_EQ(ix.changed, unsigned(INDEX_CHANGED_ADDED));

    add(ix, "readme", 1);
    index_entry *e = add(ix, "README", 2);
    // Five names plus one: README took the place of readme instead of joining it.
    EXPECT_EQ(ix.count, 6u);
    EXPECT_EQ(ix.entries[index_find_name(&ix, "ReadMe", 6)], e);
    EXPECT_TRUE(ix.changed & INDEX_CHANGED_REPLACED);
    // A miss returns minus the insert position minus one: a0 would go to position 3, hence -4. The
    // extra one keeps a miss at position 0 apart from a hit there.
    EXPECT_EQ(index_find_name(&ix, "a0", 2), -4);  // between "a/" and "ab"
    index_delete_at(&ix, 0);
    EXPECT_EQ(names(ix).front(), "a.txt");
    EXPECT_TRUE(ix.changed & INDEX_CHANGED_REMOVED);

    // Growing past the first capacity keeps the order.
    for (int i = 199; i >= 0; i--)
        add(ix, "f" + std::to_string(i));
    auto all = names(ix);
    // Strictly less, so this also shows that no name is held twice.
    for (size_t i = 1; i < all.size(); i++)
        EXPECT_LT(index_name_compare(all[i - 1].data(), all[i - 1].size(), all[i].data(), all[i].size()), 0);
}

TEST_F(DirIndexTest, EntryMatchOfThePathWalk)
{
    dir_index ix;
    // Result 1 is the same name ignoring case. Result 2 is an entry that goes on from the
    // component at a slash, as abc/ does for abc and abc/x for abc/. An entry that merely starts
    // with the component, like abcd for abc, gives 0; a shorter or different one gives -1.
    struct { const char *entry, *component; int result; } cases[] = {
        {"abc", "ABC", 1}, {"ab", "abc", -1}, {"abd", "abc", -1}, {"abc/", "abc", 2},
        {"abc/", "abc/", 1}, {"abcd", "abc", 0}, {"abc/x", "abc/", 2},
    };
    for (auto &c : cases) {
        // The index serves only to allocate here; the entry is never put into it.
        index_entry *e = index_new_entry(&ix, strlen(c.entry));
        memcpy(e->name, c.entry, strlen(c.entry));
        EXPECT_EQ(index_entry_match(e, c.component, strlen(c.component)), c.result) << c.entry << " " << c.component;
    }
}

TEST_F(DirIndexTest, LoadingChecksSizeSignatureVersionAndDigest)
{
    dir_index ix;
    EXPECT_EQ(index_load_path(&ix, "docs", child_path().c_str()), 0);  // missing: empty folder
    EXPECT_FALSE(ix.loaded);

    ASSERT_EQ(index_prepare(&ix, "docs", child_path().c_str()), 0);
    add(ix, "a.txt", 3);
    add(ix, "sub/");
    ASSERT_EQ(index_close(&ix), 0);
    const std::string good = plain(child_path());

    // Offsets count from the start of the plaintext, where the first entry begins at 12. The first
    // row keeps the old digest, so the digest check must catch it. The others get a matching
    // digest, so the check of the field itself has to refuse them: a count of 9, for instance,
    // with only two entries present. Offset 12 + 37 is the byte just before the first name.
    struct { const char *what; size_t offset; char value; bool fix_digest; int err; } cases[] = {
        {"changed entry byte", 20, 'x', false, EACCES},
        {"bad signature", 0, 'X', true, EACCES},
        {"version 2", 4, 2, true, EACCES},
        {"count beyond the text", 8, 9, true, EACCES},
        {"name length beyond the text", 12 + 37, 0x0f, true, EACCES},
    };
    for (auto &c : cases) {
        // Starts from the good text each time, so a row carries one change only.
        std::string text = good;
        text[c.offset] = c.value;
        put_plain(child_path(), text, c.fix_digest);
        errno = 0;
        EXPECT_EQ(index_load_path(&ix, "docs", child_path().c_str()), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }

    // Version 1 loads and is written back as version 1.
    std::string v1 = good;
    v1[4] = 1;
    put_plain(child_path(), v1);
    ASSERT_EQ(index_load_path(&ix, "docs", child_path().c_str()), 2);
    EXPECT_EQ(ix.version, 1u);
    add(ix, "b.txt");
    ASSERT_EQ(index_close(&ix), 0);
    // Adding an entry and closing must not raise the version that was read.
    EXPECT_EQ(le32(plain(child_path()), 4), 1u);

    // A top index too short for its key and trailer, behind a good digest.
    std::string tiny(32, '\0');
    memcpy(tiny.data(), "DIRC", 4);
    put_plain(root_path(), tiny);
    errno = 0;
    EXPECT_EQ(index_load_path(&ix, "", root_path().c_str()), -1);
    EXPECT_EQ(errno, EACCES);

    // Shorter than 32 bytes.
    spit(child_path(), std::string(31, 'x'));
    errno = 0;
    EXPECT_EQ(index_load_path(&ix, "docs", child_path().c_str()), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(DirIndexTest, TopIndexCarriesTheMasterKeyUnderThePasswordKey)
{
    dir_index ix;
    ASSERT_EQ(index_load_root(&ix), 0);
    add(ix, "x");
    ASSERT_EQ(index_close(&ix), 0);
    unsigned char master[20];
    memcpy(master, fs_ctx->master_key, 20);

    // A fresh attach: the master key comes from the verified top index.
    memset(fs_ctx->master_key, 0, 20);
    fs_ctx->master_loaded = 0;
    ASSERT_EQ(index_load_root(&ix), 1);
    EXPECT_EQ(index_load_root(&ix), 1);  // loaded already
    EXPECT_EQ(memcmp(fs_ctx->master_key, master, 20), 0);
    EXPECT_EQ(fs_ctx->master_loaded, 1);
    // Needed before the next attempt, since an index that is already loaded is answered without
    // reading the file.
    index_reset(&ix);

    // Another password key fails the check and takes no key.
    sha1_digest("wrong", 5, fs_ctx->password_key);
    memset(fs_ctx->master_key, 0, 20);
    fs_ctx->master_loaded = 0;
    errno = 0;
    EXPECT_EQ(index_load_root(&ix), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(fs_ctx->master_loaded, 0);
}

TEST_F(DirIndexTest, DropFileRemovesObjectAndEmptiedFolder)
{
    dir_index ix;
    index_entry *e = add(ix, "a.txt");
    // Writes into the entry already held by the index, so index_drop_file finds the object through
    // this id.
    object_hash_name_only("a.txt", 0, "blob", e->id);
    strbuf p;
    object_file_path(&p, e->id);
    // An empty file is enough, as only its presence matters; the descriptor is closed at once.
    close(object_file_create(p.buf));
    ASSERT_TRUE(std::filesystem::exists(p.buf));
    // The other spelling shows that the lookup ignores case here too.
    EXPECT_EQ(index_drop_file(&ix, "A.TXT"), 0);
    EXPECT_EQ(ix.count, 0u);
    // The object was alone in its folder, so the folder must go with it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.buf).parent_path()));
    // Dropping a name that is not there counts as success.
    EXPECT_EQ(index_drop_file(&ix, "none"), 0);
}

} // namespace
