// Attaching, creating, signing in and changing the password.
#include "vault_fixture.h"

#include <fstream>

namespace {

// Each test begins with drive attached and the vault signed in, so files can be put at once. A
// test that calls fs_umount must mount again, then sign in, before it reads or writes files,
// because detaching drops the key along with the drive.
class MountTest : public VaultTest {};

TEST_F(MountTest, AttachStates)
{
    // Attached already.
    EXPECT_EQ(fails([] { return fs_mount("/"); }), EEXIST);
    ASSERT_EQ(fs_umount(), 0);
    EXPECT_EQ(fails([] { return fs_umount(); }), EBADF);

    // Every call but fs_mount refuses while detached.
    EXPECT_EQ(fails([] { return fs_login("secret"); }), EBADF);
    EXPECT_EQ(fails([] { return fs_open("a", FS_OPEN_READ); }), EBADF);
    EXPECT_EQ(fails([] { return fs_mkdir("a"); }), EBADF);
    EXPECT_EQ(fs_get_prompt(), nullptr);

    // A folder on the way that does not exist: not resolvable, still detached.
    EXPECT_EQ(fails([&] { return fs_mount((drive / "no/such").c_str()); }), EBADF);
    EXPECT_EQ(fs_mount(drive.c_str()), 0);  // the vault exists now
    // A successful sign-in returns the number of entries in the top folder, 0 here because nothing
    // was stored; later tests expect 1 or 2 by the same rule.
    EXPECT_EQ(fs_login("secret"), 0);
}

TEST_F(MountTest, DriveWithoutVault)
{
    ASSERT_EQ(fs_umount(), 0);
    std::filesystem::path other = drive / "other";
    std::filesystem::create_directory(other);
    // ENOENT is the return value here, not a failure through errno: the drive is attached but
    // holds no vault yet, so fs_mkfs can follow. Until then fs_login has no password to check
    // against and returns 0 for any text.
    ASSERT_EQ(fs_mount(other.c_str()), ENOENT);
    EXPECT_EQ(fs_login("anything"), 0);
    EXPECT_EQ(fs_mkfs("pw", nullptr), 0);
    EXPECT_EQ(fails([] { return fs_mkfs("pw", nullptr); }), EEXIST);
    EXPECT_EQ(fs_get_prompt(), nullptr);
}

TEST_F(MountTest, LoginKeepsKeyOnWrongPassword)
{
    ASSERT_TRUE(put("a.txt", {'h', 'i'}));
    EXPECT_EQ(fs_login("secret"), 1);
    EXPECT_EQ(fails([] { return fs_login("wrong"); }), EACCES);
    EXPECT_EQ(fails([] { return fs_login(nullptr); }), EBADF);
    // The right key is still in place: the top folder reads.
    EXPECT_EQ(get("a.txt"), (std::vector<unsigned char>{'h', 'i'}));
    // The hint comes back as a heap string that the caller must free, and as nullptr when none was
    // set.
    char *hint = fs_get_prompt();
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "hint");
    free(hint);
}

TEST_F(MountTest, PasswordChangeKeepsFiles)
{
    auto data = random_bytes(100000);
    ASSERT_EQ(fs_mkdir("docs"), 0);
    ASSERT_TRUE(put("docs/f.bin", data));

    EXPECT_EQ(fails([] { return fs_passwd("wrong", "new", "h2"); }), EACCES);
    EXPECT_EQ(fails([] { return fs_passwd("secret", nullptr, "h2"); }), EBADF);
    // This succeeds with the old password, so the two refused calls above changed nothing. The 1
    // counts docs, the only top entry.
    EXPECT_EQ(fs_passwd("secret", "new", "h2"), 1);

    // Detaching and attaching again makes the sign-ins below depend on what the vault stores, not
    // on a key still in memory.
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    EXPECT_EQ(fails([] { return fs_login("secret"); }), EACCES);
    EXPECT_EQ(fs_login("new"), 1);
    EXPECT_EQ(get("docs/f.bin"), data);
    char *hint = fs_get_prompt();
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "h2");
    free(hint);
}

TEST_F(MountTest, MasterKeyComesFromTheAttachedDrive)
{
    ASSERT_TRUE(put("a", {'1'}));
    ASSERT_EQ(fs_umount(), 0);

    // Another vault, made under another first password.
    std::filesystem::path other = drive / "other";
    std::filesystem::create_directory(other);
    ASSERT_EQ(fs_mount(other.c_str()), ENOENT);
    ASSERT_EQ(fs_mkfs("second", nullptr), 0);
    ASSERT_TRUE(put("b", {'2'}));
    // Both vaults now open with "secret" but were made separately. Reading "b" later works only if
    // the key comes from the drive attached at that moment.
    ASSERT_EQ(fs_passwd("second", "secret", nullptr), 1);
    ASSERT_EQ(fs_umount(), 0);

    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_EQ(get("a"), (std::vector<unsigned char>{'1'}));
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(other.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_EQ(get("b"), (std::vector<unsigned char>{'2'}));
}

TEST_F(MountTest, SettingsRoundTrip)
{
    EXPECT_EQ(fs_config_set("backup.location", "/some where"), 0);
    char *v = fs_config_get("backup.location");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "/some where");
    free(v);
    EXPECT_EQ(fs_config_get("backup.none"), nullptr);
}

// A writer still open at detach is finished, not thrown away.
TEST_F(MountTest, UmountFinishesOpenWriters)
{
    auto data = random_bytes(3u << 20, 7);
    ASSERT_TRUE(put("other", {'o'}));
    int h = fs_open("open.bin", FS_OPEN_WRITE, data.size());
    ASSERT_GE(h, 0);
    // All 3145728 declared bytes are accepted but h is never closed, so fs_umount has to finish
    // the file.
    ASSERT_EQ(fs_write(h, data.data(), int(data.size())), int(data.size()));
    int r = fs_open("other", FS_OPEN_READ);  // a reader open too
    ASSERT_GE(r, 0);
    ASSERT_EQ(fs_umount(), 0);

    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 2);
    EXPECT_EQ(get("open.bin"), data);
    // The table starts empty again.
    EXPECT_EQ(fails([&] { return fs_write(h, "x", 1); }), EBADF);
}

} // namespace
