// Vaults prepared or damaged by hand: links, damaged sizes, names the store
// reserves, locks left by a dead writer, a folder that lists itself.
#include "vault_fixture.h"

#include "dir_index.h"
#include "object.h"

#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HostileTest : public VaultTest {
protected:
    static std::string slurp(const std::filesystem::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void spit(const std::filesystem::path &p, const std::string &bytes)
    {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The object file of a file or folder of the top folder.
    std::filesystem::path object_of(const std::string &entry_name)
    {
        dir_index root;
        EXPECT_GE(index_load_root(&root), 0);
        int pos = index_find_name(&root, entry_name.data(), entry_name.size());
        EXPECT_GE(pos, 0) << entry_name;
        strbuf p;
        object_file_path(&p, root.entries[pos]->id);
        return p.buf;
    }
};

// Links planted in the vault are never written through, and a vault folder,
// index or object that is a link is refused with ELOOP.
TEST_F(HostileTest, LinksAreNeverFollowed)
{
    ASSERT_TRUE(put("f", {'f'}));
    const auto outside = drive / "outside";
    spit(outside, "precious");
    std::filesystem::create_symlink(outside, vault() / "index.lock");
    std::filesystem::create_symlink(outside, vault() / "config.lock");
    ASSERT_EQ(fs_mkdir("d"), 0);
    ASSERT_EQ(fs_config_set("core.prompt", "changed"), 0);
    EXPECT_EQ(slurp(outside), "precious");
    EXPECT_FALSE(std::filesystem::exists(vault() / "index.lock"));
    EXPECT_EQ(list("").size(), 2u);

    // An object that is a link, and an object folder that is one.
    auto object = object_of("f");
    std::filesystem::rename(object, drive / "object-copy");
    std::filesystem::create_symlink(drive / "object-copy", object);
    EXPECT_EQ(fails([] { return fs_open("f", FS_OPEN_READ); }), ELOOP);
    const auto folder = object_of("d/").parent_path();
    std::filesystem::rename(folder, drive / "folder-copy");
    std::filesystem::create_symlink(drive / "folder-copy", folder);
    unsigned char id[OBJECT_ID_SIZE];
    std::string name(folder.filename().string());
    strbuf out;
    bool made = false;
    // A new object whose id falls in the linked folder is not made there.
    object_hash_name_only("x", 0, "blob", id);
    id[0] = static_cast<unsigned char>(std::stoi(name, nullptr, 16));
    EXPECT_EQ(fails([&] { return object_file_create_unique(&out, id, &made); }), ELOOP);

    // The index itself a link: signing in refuses it.
    std::filesystem::rename(vault() / "index", drive / "index-copy");
    std::filesystem::create_symlink(drive / "index-copy", vault() / "index");
    EXPECT_EQ(fails([] { return fs_login("secret"); }), ELOOP);

    // A vault folder that is a link to another folder is not attached.
    ASSERT_EQ(fs_umount(), 0);
    const auto other = drive / "other-drive";
    std::filesystem::create_directory(other);
    std::filesystem::create_directory(drive / "elsewhere");
    std::filesystem::create_symlink(drive / "elsewhere", other / ".Quorvault");
    EXPECT_EQ(fails([&] { return fs_mount(other.c_str()); }), ELOOP);
    EXPECT_EQ(fs_mount(drive.c_str()), 0);  // still detached before, so this attaches
}

// Every object folder (.Quorvault/xx/) replaced by a link to a folder off
// the drive: nothing is read, made, rewritten or removed through one.
TEST_F(HostileTest, LinkedObjectFoldersAreNeverFollowed)
{
    ASSERT_TRUE(put("f", {'f'}));
    ASSERT_EQ(fs_mkdir("d"), 0);
    ASSERT_TRUE(put("d/g", {'g'}));
    ASSERT_EQ(fs_umount(), 0);
    const auto outside = drive / "outside";
    std::filesystem::create_directory(outside);
    for (int i = 0; i < 256; ++i) {
        char name[3];
        snprintf(name, sizeof name, "%02x", i);
        const auto folder = vault() / name;
        if (std::filesystem::exists(folder))
            std::filesystem::rename(folder, outside / name);
        else
            std::filesystem::create_directory(outside / name);
        std::filesystem::create_symlink(outside / name, folder);
    }
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (auto &e : std::filesystem::recursive_directory_iterator(outside))
            if (e.is_regular_file())
                files[e.path().string()] = slurp(e.path());
        return files;
    };
    const auto before = snapshot();
    ASSERT_EQ(before.size(), 3u);

    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 2);  // the top index stands in the vault folder itself
    EXPECT_EQ(list("").size(), 2u);
    EXPECT_EQ(fails([] { return fs_opendir("d") ? 0 : -1; }), ELOOP);
    EXPECT_EQ(fails([] { return fs_open("f", FS_OPEN_READ); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_open("d/g", FS_OPEN_READ); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_unlink("f"); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_mkdir("new"); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_open("new", FS_OPEN_WRITE, 1); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_open("d/x", FS_OPEN_WRITE, 1); }), ELOOP);
    EXPECT_EQ(fails([] { return fs_rename("d/g", "d/h"); }), ELOOP);
    // Removing the folder takes its name out of the vault; its index, off
    // the drive, stays where it is.
    EXPECT_EQ(fs_rmdir("d"), 0);
    EXPECT_EQ(list("").size(), 1u);
    EXPECT_EQ(snapshot(), before);
}

// A declared size near 2^64 (a damaged entry) is walked only as far as the
// parts that stand: rename, overwrite and unlink answer at once.
TEST_F(HostileTest, DamagedSizeEndsAtTheFirstMissingPart)
{
    ASSERT_TRUE(put("f", {'1', '2'}));
    {
        dir_index root;
        ASSERT_EQ(index_load_root(&root), 1);
        root.entries[0]->size = UINT64_MAX;
        root.changed |= INDEX_CHANGED_REPLACED;
        ASSERT_EQ(index_close(&root), 0);
    }
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, UINT64_MAX, "f"}}));
    ASSERT_EQ(fs_rename("f", "g"), 0);
    EXPECT_EQ(get("g"), (std::vector<unsigned char>{'1', '2'}));
    ASSERT_TRUE(put("g", {'3'}));
    EXPECT_EQ(get("g"), (std::vector<unsigned char>{'3'}));
    {
        dir_index root;
        ASSERT_EQ(index_load_root(&root), 1);
        root.entries[0]->size = UINT64_MAX - 7;
        root.changed |= INDEX_CHANGED_REPLACED;
        ASSERT_EQ(index_close(&root), 0);
    }
    EXPECT_EQ(fs_unlink("g"), 0);
    EXPECT_EQ(objects().size(), 0u);
}

// '?' is reserved for file parts, and "." and ".." are no names.
TEST_F(HostileTest, ReservedNamesAreRefused)
{
    ASSERT_TRUE(put("q", {'q'}));
    ASSERT_EQ(fs_mkdir("d"), 0);
    for (const char *bad : {"a?b", "q?1", "..", "d/x?"}) {
        EXPECT_EQ(fails([&] { return fs_open(bad, FS_OPEN_WRITE, 1); }), EINVAL) << bad;
        EXPECT_EQ(fails([&] { return fs_mkdir(bad); }), EINVAL) << bad;
        EXPECT_EQ(fails([&] { return fs_rename("q", bad); }), EINVAL) << bad;
    }
    EXPECT_EQ(fs_login("secret"), 2);
    EXPECT_EQ(fs_unlink("q"), 0);
    EXPECT_EQ(fs_login("secret"), 1);
}

// Attached, the store holds an exclusive claim on the vault folder; with it,
// locks left by a writer that died are stale and do not block changes.
TEST_F(HostileTest, ClaimAndStaleLocks)
{
    int other = open(vault().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);  // held by the attached store
    spit(vault() / "config.lock", "");
    spit(vault() / "index.lock", "half");
    EXPECT_EQ(fs_config_set("core.prompt", "new hint"), 0);
    ASSERT_EQ(fs_mkdir("d"), 0);
    char *hint = fs_get_prompt();
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "new hint");
    free(hint);

    // Another program holding the claim keeps this store out.
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(fails([&] { return fs_mount(drive.c_str()); }), EBUSY);
    close(other);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 1);

    // A hint that cannot be stored fails the password change before the
    // password changes.
    std::filesystem::remove(vault() / "config");
    std::filesystem::create_directory(vault() / "config");
    spit(vault() / "config" / "inside", "");
    EXPECT_EQ(fs_passwd("secret", "other", "other hint"), -1);
    EXPECT_EQ(fs_login("secret"), 1);
    EXPECT_EQ(fails([] { return fs_login("other"); }), EACCES);
}

// Two programs attach to a drive with no vault yet; one makes the vault and
// holds it. The other can neither make it, sign in nor change anything
// until the first lets go.
TEST_F(HostileTest, ProgramWithoutTheClaimNeitherSignsInNorChanges)
{
    ASSERT_EQ(fs_umount(), 0);
    std::filesystem::remove_all(vault());
    ASSERT_EQ(fs_mount(drive.c_str()), ENOENT);
    int sv[2];  // parent's end, child's end
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    auto signal = [](int fd) { return send(fd, "x", 1, MSG_NOSIGNAL) == 1; };
    auto await = [](int fd) { char c; return recv(fd, &c, 1, 0) == 1; };
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        fs_umount();  // the parent's attach, inherited
        int step = 1;
        auto expect_busy = [&](int r) {
            if (r != -1 || errno != EBUSY)
                _exit(step);
            ++step;
        };
        if (fs_mount(drive.c_str()) != ENOENT || !signal(sv[1]) || !await(sv[1]))
            _exit(100);
        expect_busy(fs_mkfs("other", "other hint"));
        expect_busy(fs_login("other"));
        expect_busy(fs_login("secret"));
        expect_busy(fs_mkdir("d"));
        expect_busy(fs_open("f", FS_OPEN_WRITE, 1));
        expect_busy(fs_config_set("core.prompt", "taken"));
        expect_busy(fs_passwd("secret", "other", "h"));
        expect_busy(fs_rename("kept", "gone"));
        expect_busy(fs_unlink("kept"));
        // Once the first program detaches, this one may sign in.
        if (!signal(sv[1]) || !await(sv[1]))
            _exit(101);
        if (fs_login("secret") != 1 || fs_mkdir("d") != 0)
            _exit(102);
        fs_umount();
        _exit(0);
    }
    close(sv[1]);
    // A child that ended early closes its end: the waits below then fail.
    ASSERT_TRUE(await(sv[0]));
    ASSERT_EQ(fs_mkfs("secret", "hint"), 0);
    ASSERT_TRUE(put("kept", {'k'}));
    ASSERT_TRUE(signal(sv[0]));
    EXPECT_TRUE(await(sv[0]));
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, 1, "kept"}}));
    char *hint = fs_get_prompt();
    EXPECT_STREQ(hint, "hint");
    free(hint);
    ASSERT_EQ(fs_umount(), 0);
    signal(sv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that did not fail with EBUSY";
    close(sv[0]);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    EXPECT_EQ(fs_login("secret"), 2);
}

// A folder index that lists itself or an ancestor: walks refuse the folder
// met again on their path (ELOOP) instead of running forever.
TEST_F(HostileTest, SelfListingFolderEndsTheWalk)
{
    ASSERT_EQ(fs_mkdir("a"), 0);
    ASSERT_EQ(fs_mkdir("a/b"), 0);
    ASSERT_TRUE(put("a/b/f", {'f'}));
    unsigned char a_id[OBJECT_ID_SIZE];
    const auto a_index = object_of("a/");
    {
        dir_index root;
        ASSERT_EQ(index_load_root(&root), 1);
        memcpy(a_id, root.entries[0]->id, OBJECT_ID_SIZE);
    }
    auto add_folder_entry = [&](const std::string &index_path, const char *prefix, const char *name) {
        dir_index ix;
        ASSERT_GE(index_load_path(&ix, prefix, index_path.c_str()), 0);
        index_entry *e = index_new_entry(&ix, strlen(name));
        memcpy(e->name, name, strlen(name));
        memcpy(e->id, a_id, OBJECT_ID_SIZE);
        index_put_entry(&ix, e);
        ASSERT_EQ(index_close(&ix), 0);
    };
    add_folder_entry(a_index.string(), "a", "self/");
    unsigned char b_id[OBJECT_ID_SIZE];
    {
        dir_index ix;
        ASSERT_GE(index_load_path(&ix, "a", a_index.c_str()), 0);
        int pos = index_find_name(&ix, "b/", 2);
        ASSERT_GE(pos, 0);
        memcpy(b_id, ix.entries[pos]->id, OBJECT_ID_SIZE);
    }
    strbuf b_index;
    object_file_path(&b_index, b_id);
    add_folder_entry(b_index.buf, "a/b", "up/");

    EXPECT_EQ(list("a").size(), 2u);  // b and self
    EXPECT_EQ(list("a/b").size(), 2u);
    for (const char *looping : {"a/self", "a/self/self", "a/b/up", "a/b/up/b"}) {
        EXPECT_EQ(fails([&] { return fs_opendir(looping) ? 0 : -1; }), ELOOP) << looping;
        EXPECT_EQ(fails([&] { return fs_open((std::string(looping) + "/f").c_str(), FS_OPEN_READ); }), ELOOP)
            << looping;
    }
    EXPECT_EQ(get("a/b/f"), (std::vector<unsigned char>{'f'}));
}

} // namespace
