// Names and folders: unlink, rename, move, new and removed folders, listings.
#include "vault_fixture.h"

namespace {

// Calls the functions that change names and folders on an attached vault and checks their results
// from three sides: the errno of a refused call, the listing, and the number of object files. A
// file or a folder adds one object, the root's index is not among them, and a rename adds none.
// Tests build on the tree left by their earlier steps, so the order of calls within a test
// matters.
class DirTest : public VaultTest {};

TEST_F(DirTest, CaseInsensitiveNames)
{
    ASSERT_TRUE(put("a.txt", {'a'}));
    ASSERT_EQ(fs_mkdir("docs"), 0);
    EXPECT_EQ(get("A.TXT"), (std::vector<unsigned char>{'a'}));
    // The new name matches the file itself when case is ignored, so changing only the case of a
    // name is refused as a duplicate.
    EXPECT_EQ(fails([] { return fs_rename("a.txt", "A.txt"); }), EEXIST);
    EXPECT_EQ(fails([] { return fs_mkdir("Docs"); }), EEXIST);
    EXPECT_EQ(fails([] { return fs_mkdir("A.TXT"); }), EEXIST);
    EXPECT_EQ(fails([] { return fs_rename("docs", "a.txt"); }), EEXIST);
    // The refused calls changed nothing: names keep the case they were created with, and a folder
    // is listed with size 0.
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, 1, "a.txt"}, {FS_DT_DIR, 0, "docs"}}));
}

TEST_F(DirTest, RenameAndMoveKeepContents)
{
    auto data = random_bytes(70000);
    ASSERT_EQ(fs_mkdir("src"), 0);
    ASSERT_EQ(fs_mkdir("src/inner"), 0);
    ASSERT_TRUE(put("src/inner/f", data));
    ASSERT_EQ(fs_mkdir("dst"), 0);
    // Four objects here: the indexes of src, src/inner and dst, and the file f. Only k is added
    // later, which makes five.
    auto before = objects();

    // A file renamed in place, then moved into another folder.
    ASSERT_EQ(fs_rename("src/inner/f", "src/inner/g"), 0);
    EXPECT_EQ(get("src/inner/g"), data);
    ASSERT_EQ(fs_rename("/src/inner/g", "dst/h"), 0);
    EXPECT_EQ(get("dst/h"), data);
    EXPECT_EQ(list("src/inner").size(), 0u);

    // A folder moved with what it holds.
    ASSERT_TRUE(put("src/inner/k", data));
    ASSERT_EQ(fs_rename("src/inner", "dst/moved"), 0);
    EXPECT_EQ(get("dst/moved/k"), data);
    EXPECT_EQ(list("src").size(), 0u);
    EXPECT_EQ(list("dst"), (std::vector<listed>{{FS_DT_FILE, data.size(), "h"}, {FS_DT_DIR, 0, "moved"}}));
    EXPECT_EQ(objects().size(), before.size() + 1);  // no object moved or copied

    // A file used as a folder gives ENOENT like a missing one, and an existing folder as the
    // target gives EEXIST: the source is not moved into it.
    struct { const char *from, *to; int err; } errors[] = {
        {"missing", "x", ENOENT},
        {"dst/h", "nowhere/x", ENOENT},
        {"dst/h/x", "y", ENOENT},
        {"dst/h", "dst/moved", EEXIST},
        {"", "x", EINVAL},
        {nullptr, "x", EINVAL},
    };
    for (auto &e : errors)
        EXPECT_EQ(fails([&] { return fs_rename(e.from, e.to); }), e.err) << (e.from ? e.from : "null");
    std::string too_long(FS_MAX_DIRENT_NAME + 1, 'n');
    EXPECT_EQ(fails([&] { return fs_rename("dst/h", too_long.c_str()); }), ENAMETOOLONG);
    EXPECT_EQ(get("dst/h"), data);
}

TEST_F(DirTest, UnlinkAndRmdir)
{
    ASSERT_EQ(fs_mkdir("d"), 0);
    ASSERT_TRUE(put("d/zero", {}));
    ASSERT_TRUE(put("d/f", {'1', '2'}));
    EXPECT_EQ(fails([] { return fs_unlink("d"); }), EISDIR);
    EXPECT_EQ(fails([] { return fs_unlink("d/none"); }), ENOENT);
    EXPECT_EQ(fails([] { return fs_rmdir("d/f"); }), EINVAL);
    EXPECT_EQ(fails([] { return fs_rmdir("none"); }), ENOENT);
    EXPECT_EQ(fails([] { return fs_rmdir(nullptr); }), EINVAL);
    // Found by its name in another case. The object goes with the entry, leaving two of three.
    ASSERT_EQ(fs_unlink("D/F"), 0);
    EXPECT_EQ(objects().size(), 2u);  // d's index and zero

    // A folder that still lists a 0-byte file goes; that file's object stays.
    ASSERT_EQ(fs_rmdir("d"), 0);
    EXPECT_EQ(list("").size(), 0u);
    // The folder's own index object is removed, so the count drops from two to one.
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_EQ(fails([] { return fs_open("d/zero", FS_OPEN_READ); }), ENOENT);
}

TEST_F(DirTest, MkdirAndListing)
{
    ASSERT_EQ(fs_mkdir("a"), 0);
    auto objs = objects();
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(vault() / objs[0]), 32u);  // its own empty index
    ASSERT_EQ(fs_mkdir("a/b"), 0);
    EXPECT_EQ(list("a"), (std::vector<listed>{{FS_DT_DIR, 0, "b"}}));
    EXPECT_EQ(list("/"), list(""));
    // Backslashes separate names too, ".." steps back up and a trailing separator is ignored, so
    // this resolves to "a".
    EXPECT_EQ(list("a\\b\\..\\"), list("a"));
    EXPECT_EQ(fails([] { return fs_mkdir("x/y"); }), ENOENT);
    // With a trailing slash mkdir gives EINVAL, not the EEXIST that the existing "a" would give.
    EXPECT_EQ(fails([] { return fs_mkdir("a/"); }), EINVAL);
    EXPECT_EQ(fails([] { return fs_mkdir(nullptr); }), EINVAL);
    std::string longest(FS_MAX_DIRENT_NAME, 'd'), too_long(FS_MAX_DIRENT_NAME + 1, 'd');
    EXPECT_EQ(fails([&] { return fs_mkdir(too_long.c_str()); }), ENAMETOOLONG);
    ASSERT_EQ(fs_mkdir(longest.c_str()), 0);
    auto top = list("");
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].name, longest);

    ASSERT_TRUE(put("f", {'x'}));
    errno = 0;
    EXPECT_EQ(fs_opendir("f"), nullptr);
    // A file opened as a folder reads as not found; errno was cleared so that an older value
    // cannot pass.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fs_opendir("nothing"), nullptr);

    // A snapshot: later changes do not reach it; the end reads ENOENT.
    fs_dirlist *l = fs_opendir("a");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(fs_mkdir("a/c"), 0);
    fs_dirent *d = fs_readdir(l);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "b");
    errno = 0;
    EXPECT_EQ(fs_readdir(l), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fs_closedir(l), 0);
}

} // namespace
