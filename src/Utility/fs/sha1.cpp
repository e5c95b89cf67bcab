/*
 * Computes SHA-1 through OpenSSL, either in one call or as init, updates and final on a context.
 */
#include "sha1.h"

#include <openssl/evp.h>

#include <cerrno>

hash_ctx::~hash_ctx() { EVP_MD_CTX_free(md); }

int sha1_init(hash_ctx *ctx)
{
    // An existing context is reused, so init can start another digest after final.
    if (!ctx->md)
        ctx->md = EVP_MD_CTX_new();
    if (!ctx->md || EVP_DigestInit_ex(ctx->md, EVP_sha1(), nullptr) != 1) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

void sha1_update(hash_ctx *ctx, const void *data, size_t len)
{
    // Nothing is passed on for an empty piece, so data may then be null.
    if (len)
        EVP_DigestUpdate(ctx->md, data, len);
}

void sha1_final(hash_ctx *ctx, unsigned char *digest)
{
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx->md, digest, &n);
}

void sha1_digest(const void *data, size_t len, unsigned char *digest)
{
    unsigned int n = 0;
    EVP_Digest(data, len, digest, &n, EVP_sha1(), nullptr);
}

const hash_descriptor sha1_descriptor = {
    "sha-1", SHA1_DIGEST_SIZE, sha1_init, sha1_update, sha1_final,
};
