// SHA-1 for object ids, index trailers and keys, behind a small descriptor.
#pragma once

#include <cstddef>

constexpr size_t SHA1_DIGEST_SIZE = 20;

struct evp_md_ctx_st;

// One running digest. Movable, owns its OpenSSL state.
struct hash_ctx {
    evp_md_ctx_st *md = nullptr;
    hash_ctx() = default;
    ~hash_ctx();
    hash_ctx(const hash_ctx &) = delete;
    hash_ctx &operator=(const hash_ctx &) = delete;
};

int sha1_init(hash_ctx *ctx);                              // 0, or -1 (ENOMEM)
void sha1_update(hash_ctx *ctx, const void *data, size_t len);
void sha1_final(hash_ctx *ctx, unsigned char *digest);     // 20 bytes out
void sha1_digest(const void *data, size_t len, unsigned char *digest);  // one shot

struct hash_descriptor {
    const char *name;         // "sha-1"
    size_t digest_size;       // 20
    int (*init)(hash_ctx *);
    void (*update)(hash_ctx *, const void *, size_t);
    void (*final)(hash_ctx *, unsigned char *);
};

extern const hash_descriptor sha1_descriptor;
