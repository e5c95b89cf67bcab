/*
 * Checks strbuf's shared empty state, its growth rule and its editing and formatting calls by
 * comparing length, allocation and exact bytes.
 */
#include "strbuf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string str(const strbuf &sb) { return std::string(sb.buf, sb.len); }

TEST(Strbuf, EmptyBuffersShareOneByteAndNeverHandItOut)
{
    strbuf a, b;
    EXPECT_EQ(a.buf, strbuf_slopbuf);
    EXPECT_EQ(a.buf, b.buf);
    EXPECT_EQ(a.buf[0], '\0');
    size_t len = 99;
    char *taken = strbuf_take(&a, &len);
    EXPECT_NE(taken, strbuf_slopbuf);
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(taken, "");
    free(taken);
    EXPECT_EQ(a.buf, strbuf_slopbuf);
    // b still points at the shared byte, so a length of 1 has no storage of its own and must
    // abort.
    EXPECT_DEATH(strbuf_setlen(&b, 1), "strbuf_slopbuf");
}

TEST(Strbuf, GrowthRuleAndEditing)
{
    strbuf sb;
    strbuf_reserve(&sb, 1);
    EXPECT_EQ(sb.alloc, 24u);  // max(0 + 1 + 1, (0 * 3 + 48) / 2)
    strbuf_append_str(&sb, "Hello, World");
    EXPECT_EQ(sb.alloc, 24u);
    strbuf_append(&sb, "\0!", 2);  // any byte, NUL included
    EXPECT_EQ(sb.len, 14u);
    strbuf_append_str(&sb, "0123456789");
    // 14 + 10 bytes and the NUL need 25, one more than the 24 allocated.
    EXPECT_EQ(sb.alloc, 60u);  // (24 * 3 + 48) / 2
    strbuf_lowercase(&sb);
    EXPECT_EQ(str(sb), std::string("hello, world\0!0123456789", 24));
    strbuf_replace_range(&sb, 0, 5, "Bye", 3);
    // Replacing 5 bytes with 3 left 22; removing the 7 of ", world" leaves 15.
    strbuf_erase(&sb, 3, 7);
    EXPECT_EQ(str(sb), std::string("Bye\0!0123456789", 15));
    EXPECT_EQ(sb.buf[sb.len], '\0');
    // Source and target are the same buffer; 15 + 15 + 1 fits in 60, so no growth is needed.
    strbuf_append_strbuf(&sb, &sb);
    EXPECT_EQ(sb.len, 30u);
}

TEST(Strbuf, AppendfFormatsLongTextInOnePiece)
{
    strbuf sb;
    strbuf_appendf(&sb, "%s %llu", "blob", 536870912ULL);
    EXPECT_EQ(str(sb), "blob 536870912");
    std::string longer(300, 'x');
    strbuf_appendf(&sb, "[%.*s]", 300, longer.c_str());
    EXPECT_EQ(str(sb), "blob 536870912[" + longer + "]");
}

} // namespace
