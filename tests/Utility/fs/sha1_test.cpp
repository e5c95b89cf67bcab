/*
 * Hashes known messages twice, in pieces through the descriptor's init, update and final calls and
 * then in one sha1_digest call, and compares both results with the expected hex digests.
 */
#include "object.h"
#include "sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const unsigned char *d)
{
    // Twenty bytes give 40 hex digits, and the zero-filled 41st char ends the string.
    char out[41] = {};
    hex_encode(out, d, 20);
    return out;
}

TEST(Sha1, StandardVectorsInAnyPieces)
{
    // Piece sizes place the update boundaries differently: 56 bytes by 7 make eight equal updates,
    // 112 bytes by 64 make 64 + 48.
    struct { std::string text; size_t piece; const char *digest; } cases[] = {
        {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         64, "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), 4093, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    const hash_descriptor &h = sha1_descriptor;
    EXPECT_STREQ(h.name, "sha-1");
    EXPECT_EQ(h.digest_size, 20u);
    for (auto &c : cases) {
        hash_ctx ctx;
        ASSERT_EQ(h.init(&ctx), 0);
        // Empty text skips this loop, so final follows init directly.
        for (size_t off = 0; off < c.text.size(); off += c.piece)
            h.update(&ctx, c.text.data() + off, std::min(c.piece, c.text.size() - off));
        unsigned char d[20];
        h.final(&ctx, d);
        EXPECT_EQ(hex(d), c.digest) << c.text.substr(0, 20);
        sha1_digest(c.text.data(), c.text.size(), d);
        EXPECT_EQ(hex(d), c.digest);
    }
}

} // namespace
