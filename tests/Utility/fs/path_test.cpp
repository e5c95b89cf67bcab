/*
 * These tests pin down how path text is cleaned and how real paths are resolved, created and
 * removed. The Path tests work on strings alone and compare the strict cleaner, which fails on a
 * climb above the start, with the store's, which keeps such a path. The PathFiles tests need real
 * folders and links, so each gets its own temporary root, deleted afterwards.
 */
#include "path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The buffer has the input's length plus the NUL, as cleaning never lengthens a path. Returning
// through c_str() drops the unused tail.
std::string clean(const char *p)
{
    std::string out(strlen(p) + 1, '\0');
    if (path_clean_copy(out.data(), p) < 0)
        return "<fail>";
    return out.c_str();
}

std::string store_clean(const char *p)
{
    strbuf sb;
    fs_path_clean(&sb, p);
    return sb.buf;
}

TEST(Path, Cleaning)
{
    // In "a/b/../../.." the first two ".." remove b and a, and the third has nothing left to
    // remove: the strict cleaner fails and the store's returns the text as it was. A "//srv/share"
    // start is kept by the first and loses its slashes in the second.
    struct { const char *in, *clean, *store; } cases[] = {
        {"//x", "x", "x"},
        {"/x", "/x", "x"},
        {"a\\b\\c", "a/b/c", "a/b/c"},
        {"/a/./b//c/", "/a/b/c/", "a/b/c/"},
        {"a/../b", "b", "b"},
        {"../a", "<fail>", "../a"},
        {"a/b/../../..", "<fail>", "a/b/../../.."},
        {"", "", ""},
        {"/", "/", ""},
        {"./a/.", "a/", "a/"},
        {"C:\\x\\..\\y", "C:/y", "C:/y"},
        {"//srv/share/a/../b", "//srv/share/b", "srv/share/b"},
        {"/..", "<fail>", ".."},
    };
    for (auto &c : cases) {
        EXPECT_EQ(clean(c.in), c.clean) << c.in;
        EXPECT_EQ(store_clean(c.in), c.store) << c.in;
    }
}

TEST(Path, CleaningLowersThePrefixLength)
{
    const char *p = "a/b/../c";
    char out[16];
    size_t prefix = 4;  // "a/b/"
    ASSERT_EQ(path_clean_copy_len(out, p, &prefix), 0);
    EXPECT_STREQ(out, "a/c");
    // The ".." removes "b/" from inside the prefix, leaving "a/", so the length drops from 4 to 2.
    EXPECT_EQ(prefix, 2u);
}

class PathFiles : public ::testing::Test {
protected:
    std::filesystem::path root;
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/qvpath-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Resolve the temporary folder itself, so expectations compare equal.
        root = std::filesystem::canonical(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(PathFiles, ResolveFollowsLinksAndAcceptsAMissingLastComponent)
{
    std::filesystem::create_directory(root / "real");
    // A relative target counts from the link's own folder; the absolute one below restarts at the
    // root.
    std::filesystem::create_directory_symlink("real", root / "rel");
    std::filesystem::create_directory_symlink(root / "real", root / "abs");
    strbuf sb;
    const std::string real = (root / "real").string();
    EXPECT_STREQ(strbuf_resolve_path(&sb, (root / "rel/.Quorvault").c_str()), (real + "/.Quorvault").c_str());
    // The ".." applies after the link is followed: abs leads to real, its parent is root, and abs
    // leads to real again.
    EXPECT_STREQ(strbuf_resolve_path(&sb, (root / "abs/../abs/./x").c_str()), (real + "/x").c_str());
    EXPECT_EQ(strbuf_resolve_path(&sb, (root / "missing/x").c_str()), nullptr);
    EXPECT_EQ(sb.len, 0u);
    EXPECT_EQ(strbuf_resolve_path(&sb, ""), nullptr);

    // A relative path starts from the current folder.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_STREQ(strbuf_resolve_path(&sb, "rel"), real.c_str());
    // The current folder belongs to the whole process, so it is restored before root is deleted.
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
}

TEST_F(PathFiles, ResolveFollowsAtMost33Links)
{
    std::filesystem::create_directory(root / "end");
    // l0 -> l1 -> ... -> lN -> end: N + 1 links.
    auto chain = [&](int links) {
        // The count in the name keeps the chains of 33 and 34 links apart in the same folder. A
        // chain of 2 would be c2_0 to c2_1 to end.
        std::string base = "c" + std::to_string(links) + "_";
        for (int i = 0; i < links; i++) {
            std::string target = i + 1 < links ? base + std::to_string(i + 1) : "end";
            std::filesystem::create_directory_symlink(target, root / (base + std::to_string(i)));
        }
        return root / (base + "0");
    };
    strbuf sb;
    EXPECT_STREQ(strbuf_resolve_path(&sb, chain(33).c_str()), (root / "end").c_str());
    // Clearing errno first shows that ELOOP comes from this call.
    errno = 0;
    EXPECT_EQ(strbuf_resolve_path(&sb, chain(34).c_str()), nullptr);
    EXPECT_EQ(errno, ELOOP);
}

TEST_F(PathFiles, MkdirTolerantAndRemovalWithEmptyParents)
{
    std::string d = (root / "ab").string();
    EXPECT_EQ(mkdir_tolerant(d.c_str()), 0);
    EXPECT_EQ(mkdir_tolerant(d.c_str()), 0);
    EXPECT_EQ(mkdir_tolerant((root / "no/such").c_str()), -1);
    std::filesystem::create_directory(root / "keep");
    for (const char *f : {"ab/one", "ab/two", "keep/other"})
        fclose(fopen((root / f).c_str(), "w"));

    EXPECT_EQ(path_remove_with_parents((root / "ab/one").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "ab/two"));
    // Removing the last file takes the emptied folder along, but root stays because keep is still
    // in it.
    EXPECT_EQ(path_remove_with_parents((root / "ab/two").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "ab"));
    EXPECT_TRUE(std::filesystem::exists(root / "keep"));  // the climb stops at a non-empty folder
    // A file that is already gone counts as removed.
    EXPECT_EQ(path_remove_with_parents((root / "keep/missing").c_str()), 0);
}

} // namespace
