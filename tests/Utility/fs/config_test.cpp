/*
 * Drives the config file code at two levels: config_lookup, config_key_normalize,
 * config_file_update and the event reader work on a file path directly, while fs_config_set goes
 * through the store context that ContextTest fills. Most tests write exact bytes to the vault's
 * config file, make one call, then compare the return code and the whole file or the value read
 * back. The tables hold the format's rules one row at a time, so a change in parsing or rewriting
 * shows up as a row whose text is printed with the failure.
 */
#include "context_fixture.h"

#include "config.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// The file at path() is also the one fs_config_set changes, so a test can store through the
// context and check the bytes directly.
class ConfigTest : public ContextTest {
protected:
    std::string path() const { return vault + "/config"; }

    std::string get(const char *key) const
    {
        // The caller owns the returned string and frees it; null means no value and becomes a
        // marker, which keeps a missing key distinct from a key stored as an empty string.
        char *v = config_lookup(path().c_str(), key);
        std::string out = v ? v : "<none>";
        free(v);
        return out;
    }
};

constexpr const char *NONE = "<none>";

TEST_F(ConfigTest, Lookup)
{
    // Several rows fix what wins. The last line for a key counts, even when it is a bare name
    // without a value, so "prompt = a" followed by "prompt" yields none. Reading stops at a syntax
    // error but keeps what came before: with "!bad" between them, core.a is 1 and core.prompt is
    // none. Section and key names ignore case, a quoted subsection does not. Outside quotes, inner
    // blanks keep their count but a tab turns into a space, and trailing blanks go.
    struct { const char *file, *key, *value; } cases[] = {
        {"[Core]\n\tPrompt = x\n", "core.prompt", "x"},
        {"[core]\n\tprompt = a\n\tprompt = b\n", "core.prompt", "b"},
        {"\xEF\xBB\xBF[core]\nprompt = bom\n", "core.prompt", "bom"},
        {"\xEF\xBB[core]\nprompt = bom\n", "core.prompt", NONE},
        {"[core]\n\tprompt\n", "core.prompt", NONE},
        {"[core]\n\tprompt = a\n\tprompt\n", "core.prompt", NONE},
        {"[core]\n a = 1\n !bad\n\tprompt = z\n", "core.a", "1"},
        {"[core]\n a = 1\n !bad\n\tprompt = z\n", "core.prompt", NONE},
        {"[core]\n prompt = \"quoted ; kept\" ; comment\n", "core.prompt", "quoted ; kept"},
        {"[core]\n prompt =   a  b\t c  \n", "core.prompt", "a  b  c"},
        {"[core]\n prompt = \" lead and trail \"\n", "core.prompt", " lead and trail "},
        {"[core]\n prompt = one\\\n two\n", "core.prompt", "one two"},
        {"[core]\n prompt = a\\tb\\\\c\\\"d\\ne\n", "core.prompt", "a\tb\\c\"d\ne"},
        {"[core]\n prompt = bad\\q\n", "core.prompt", NONE},
        {"[core]\n prompt = \"open\n", "core.prompt", NONE},
        {"[core]\r\n\tprompt = crlf\r\n", "core.prompt", "crlf"},
        {"[core]\n\tprompt = last", "core.prompt", "last"},
        {"[sec \"Sub\\\"q\"]\n key = v\n", "sec.Sub\"q.key", "v"},
        {"[sec \"Sub\"]\n key = v\n", "sec.sub.key", NONE},
        {"[a.b]\n key = v\n", "a.b.key", "v"},
        {"# c\n; c\n[backup]\n\tnumber = 3 # note\n", "backup.number", "3"},
        {"[]\n x = 1\n", "core.x", NONE},
        {"[core]\n 1x = 1\n prompt = p\n", "core.prompt", NONE},
        {"", "core.prompt", NONE},
    };
    for (auto &c : cases) {
        spit(path(), c.file);
        EXPECT_EQ(get(c.key), c.value) << c.file;
    }
    // A file that does not exist reads like one without the key.
    std::filesystem::remove(path());
    EXPECT_EQ(get("core.prompt"), NONE);
}

TEST_F(ConfigTest, KeyNormalization)
{
    // The first and last parts are folded to lower case and everything between the first and last
    // dot is kept, so "sec.Sub.Name.key" stays as it is. A missing or empty section or key name
    // gives -2, a forbidden character -1, and both leave the output empty.
    struct { const char *key; int rc; const char *norm; } cases[] = {
        {"Core.Prompt", 0, "core.prompt"},
        {"sec.Sub.Name.key", 0, "sec.Sub.Name.key"},
        {"prompt", -2, ""},
        {"core.", -2, ""},
        {".prompt", -2, ""},
        {"core.1x", -1, ""},
        {"co re.x", -1, ""},
        {"core.pro_mpt", -1, ""},
        {"sec.a\nb.key", -1, ""},
        {"back-up.max-count", 0, "back-up.max-count"},
    };
    for (auto &c : cases) {
        strbuf out;
        size_t base = 0;
        EXPECT_EQ(config_key_normalize(c.key, &out, &base), c.rc) << c.key;
        EXPECT_STREQ(out.buf, c.norm) << c.key;
    }
}

TEST_F(ConfigTest, StoreAndRemove)
{
    const char *ABSENT = nullptr;
    // Each row is the file before, the call, its code and the whole file after; a null value asks
    // for removal. Code 5 covers both a removal that finds nothing and a store that finds two
    // lines for the key, and the file then stays untouched. Removing the last key also drops its
    // section header, unless a comment stands before it as in the "# hint" row. Bad keys return 1
    // or 2, the positive forms of the codes from config_key_normalize.
    struct { const char *before; const char *key; const char *value; int rc; const char *after; } cases[] = {
        {ABSENT, "core.prompt", "", 0, "[core]\n\tprompt = \n"},
        {ABSENT, "core.prompt", " a b ", 0, "[core]\n\tprompt = \" a b \"\n"},
        {ABSENT, "core.prompt", "x\ny\t\"\\", 0, "[core]\n\tprompt = x\\ny\\t\\\"\\\\\n"},
        {ABSENT, "core.prompt", "a#b", 0, "[core]\n\tprompt = \"a#b\"\n"},
        {ABSENT, "Sec.Sub\"q.Key", "v", 0, "[sec \"Sub\\\"q\"]\n\tkey = v\n"},
        {ABSENT, "core.prompt", nullptr, 5, ABSENT},
        {"[backup]\n\tlocation = a\n", "backup.location", "b", 0, "[backup]\n\tlocation = b\n"},
        {"[Core]\n  prompt = a ; old\n[x]\n", "core.prompt", "b", 0, "[Core]\n\tprompt = b\n[x]\n"},
        {"[core]\n\tprompt = x\n[backup]\n\tlimit = 3\n", "core.other", "y", 0,
         "[core]\n\tprompt = x\n\tother = y\n[backup]\n\tlimit = 3\n"},
        {"[core]\n\tprompt = x", "core.other", "y", 0, "[core]\n\tprompt = x\n\tother = y\n"},
        {"[core]\n\tprompt = x\n", "backup.limit", "3", 0, "[core]\n\tprompt = x\n[backup]\n\tlimit = 3\n"},
        {"[core]\n\tprompt = a\n\tprompt = b\n", "core.prompt", "c", 5, "[core]\n\tprompt = a\n\tprompt = b\n"},
        {"[core]\n\tprompt = x\n", "core.prompt", nullptr, 0, ""},
        {"[core]\n\tprompt = x\n\tother = y\n", "core.prompt", nullptr, 0, "[core]\n\tother = y\n"},
        {"# hint\n[core]\n\tprompt = x\n", "core.prompt", nullptr, 0, "# hint\n[core]\n"},
        {"[a]\n\tk = 1\n[core]\n\tprompt = x\n", "core.prompt", nullptr, 0, "[a]\n\tk = 1\n"},
        {"[core]\n\tother = x\n", "core.prompt", nullptr, 5, "[core]\n\tother = x\n"},
        {"[core]\n\tprompt = x\n", "prompt", "v", 2, "[core]\n\tprompt = x\n"},
        {"[core]\n\tprompt = x\n", "core.1x", "v", 1, "[core]\n\tprompt = x\n"},
        // A new section goes before a syntax error, where readers still see it.
        {"[a]\n\tk = 1\n!bad\n", "core.prompt", "v", 0, "[a]\n\tk = 1\n[core]\n\tprompt = v\n!bad\n"},
        // A value ending the file in a backslash must not run on into the new lines.
        {"[a]\n\tk = x\\", "core.prompt", "v", 0, "[a]\n\tk = x\\\n\n[core]\n\tprompt = v\n"},
        {"[a]\n\tk = x\\\n", "core.prompt", "v", 0, "[a]\n\tk = x\\\n\n[core]\n\tprompt = v\n"},
    };
    for (auto &c : cases) {
        // The previous row's file must go first, or a row starting from no file would inherit it.
        std::filesystem::remove(path());
        if (c.before)
            spit(path(), c.before);
        EXPECT_EQ(config_file_update(path().c_str(), c.key, c.value), c.rc) << c.key << " in " << (c.before ? c.before : "none");
        if (c.after)
            EXPECT_EQ(slurp(path()), c.after) << c.key << " in " << (c.before ? c.before : "none");
        else
            EXPECT_FALSE(std::filesystem::exists(path()));
        // The lock must be gone after refused calls as well as successful ones, since a leftover
        // one blocks the next update.
        EXPECT_FALSE(std::filesystem::exists(path() + ".lock"));
    }
}

TEST_F(ConfigTest, ValuesReadBackAsStored)
{
    // Each value needs quoting, escaping or neither, and the bytes must survive both the writer
    // and the parser.
    for (const char *v : {"", " a b ", "x\ny", "tab\there", "q\"uote", "back\\slash", "a;b#c", "é ü"}) {
        ASSERT_EQ(fs_config_set("core.prompt", v), 0);
        EXPECT_EQ(get("core.prompt"), v);
    }
    ASSERT_EQ(fs_config_set("backup.location", "1"), 0);
    ASSERT_EQ(fs_config_set("backup.location", "2"), 0);
    EXPECT_EQ(get("backup.location"), "2");
    std::string text = slurp(path());
    // First and last match being equal shows that the second store reused the section instead of
    // adding another header.
    EXPECT_EQ(text.find("[backup]"), text.rfind("[backup]"));
}

// A file the parser cannot use for the key (a NUL where a name or a value
// stands) is never answered with a success whose value does not read
// back; a second store does not add a second line.
TEST_F(ConfigTest, DamagedFileNeverTakesAValueItLoses)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after each NUL; a plain literal converted to std::string would
    // end at the first one.
    const std::string damaged[] = {
        "[core \"\0\"]"s,
        "[core \"\0\"]\n\tprompt = old\n"s,
        "[core \"a\\\0\"]\n"s,
        "[core]\n\tprompt = a\0b\n"s,
        "[core]\n\tother = \"x\0\"\n\tprompt = old\n"s,
        "\0[core]\n"s,
    };
    for (const std::string &file : damaged) {
        spit(path(), file);
        int rc = fs_config_set("core.prompt", "new");
        // Either outcome is accepted: a store that reads back, or a refusal with a positive code.
        // A negative code fails.
        EXPECT_TRUE(rc == 0 ? get("core.prompt") == "new" : rc > 0) << rc << " in " << file;
        if (rc == 0) {
            // Once stored, a rewrite replaces the line instead of adding one.
            std::string once = slurp(path());
            ASSERT_EQ(fs_config_set("core.prompt", "new"), 0);
            EXPECT_EQ(slurp(path()), once);
            ASSERT_EQ(fs_config_set("core.prompt", nullptr), 0);
            EXPECT_EQ(get("core.prompt"), NONE);
        }
    }
}

TEST_F(ConfigTest, LockFileBlocksAndModeIsKept)
{
    spit(path(), "[core]\n\tprompt = x\n");
    chmod(path().c_str(), 0640);
    // An empty file under the lock name is enough to make the update return -1 without touching
    // the config.
    spit(path() + ".lock", "");
    EXPECT_EQ(config_file_update(path().c_str(), "core.prompt", "y"), -1);
    EXPECT_EQ(slurp(path()), "[core]\n\tprompt = x\n");
    std::filesystem::remove(path() + ".lock");
    EXPECT_EQ(config_file_update(path().c_str(), "core.prompt", "y"), 0);
    struct stat st;
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    // The update must carry over the mode set above, not leave the file with a default one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // An existing file that cannot be opened.
    if (geteuid() != 0) {
        // Root is left out because it can open the file whatever its mode.
        chmod(path().c_str(), 0);
        EXPECT_EQ(config_file_update(path().c_str(), "core.prompt", "z"), 3);
    }
}

TEST_F(ConfigTest, EventsCoverTheFileInOrder)
{
    spit(path(), "[a]\n\tk = v\n# c\n\n[b \"S\"]\nx\n");
    struct ev { config_event type; size_t begin, end; std::string name; };
    std::vector<ev> seen;
    // Without captures the lambda converts to a plain function pointer, so the vector travels
    // through the data argument.
    auto fn = [](config_event t, size_t b, size_t e, const char *name, void *d) {
        static_cast<std::vector<ev> *>(d)->push_back({t, b, e, name});
        return 0;
    };
    ASSERT_EQ(config_read_file_with_events(nullptr, fn, path().c_str(), &seen), 0);
    // Ranges are half-open and join without gaps from 0 to 26. An entry or comment includes its
    // newline, as "k = v" does at 5 to 11, while a header stops after its bracket and leaves the
    // newline to the whitespace event. The name stays that of the latest section or entry, so the
    // comment still reports "a.k".
    std::vector<std::tuple<config_event, size_t, size_t, std::string>> expect = {
        {CONFIG_EVENT_SECTION, 0, 3, "a."},     {CONFIG_EVENT_WHITESPACE, 3, 5, "a."},
        {CONFIG_EVENT_ENTRY, 5, 11, "a.k"},     {CONFIG_EVENT_COMMENT, 11, 15, "a.k"},
        {CONFIG_EVENT_WHITESPACE, 15, 16, "a.k"}, {CONFIG_EVENT_SECTION, 16, 23, "b.S."},
        {CONFIG_EVENT_WHITESPACE, 23, 24, "b.S."}, {CONFIG_EVENT_ENTRY, 24, 26, "b.S.x"},
        {CONFIG_EVENT_EOF, 26, 26, "b.S.x"},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists by the same counter.
    ASSERT_EQ(seen.size(), expect.size());
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].type, std::get<0>(expect[i])) << i;
        EXPECT_EQ(seen[i].begin, std::get<1>(expect[i])) << i;
        EXPECT_EQ(seen[i].end, std::get<2>(expect[i])) << i;
        EXPECT_EQ(seen[i].name, std::get<3>(expect[i])) << i;
    }
    EXPECT_EQ(config_read_file(nullptr, (path() + "x").c_str(), nullptr), -1);
}

} // namespace
