/*
 * Derives an AES-256-CBC key and IV from an object's path inside the vault and runs data through
 * the resulting context. Setup must succeed before a context can be copied or run; a copy takes
 * over the key of a prepared context but starts at another IV, so the path is not parsed again.
 * Chaining state lives in the context, so successive runs continue one stream. Failures return -1
 * with errno set.
 */
#include "cipher.h"

#include "context.h"
#include "settings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstring>

fs_cipher::~fs_cipher() { EVP_CIPHER_CTX_free(ctx); }

fs_cipher::fs_cipher(fs_cipher &&other) noexcept : ctx(other.ctx) { other.ctx = nullptr; }

// The old context is freed before the other's is taken over, so self-assignment has to be skipped
// or it would free the context being kept.
fs_cipher &fs_cipher::operator=(fs_cipher &&other) noexcept
{
    if (this != &other) {
        EVP_CIPHER_CTX_free(ctx);
        ctx = other.ctx;
        other.ctx = nullptr;
    }
    return *this;
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int fs_cipher_setup(const char *path, fs_cipher *cipher, unsigned char *iv, int direction)
{
    if (!fs_ctx || !fs_ctx->vault_path) {
        errno = EBADF;
        return -1;
    }
    size_t vlen = strlen(fs_ctx->vault_path);
    // The slash test keeps a sibling such as /a/vault2/x from matching the vault /a/vault.
    if (!path || strncmp(path, fs_ctx->vault_path, vlen) != 0 || path[vlen] != '/') {
        errno = EINVAL;
        return -1;
    }
    const char *rel = path + vlen + 1;
    size_t rlen = strlen(rel);
    const char *index_name = fs_ctx->index_name ? fs_ctx->index_name : "index";
    size_t ilen = strlen(index_name);
    if (rlen >= ilen && memcmp(rel + rlen - ilen, index_name, ilen) == 0)
        rlen -= ilen;

    // Bytes 0-31 become the key and bytes 32-39, repeated twice, the IV. For an object, that is
    // the 20-byte master key, then the 20-byte id.
    unsigned char material[40];
    if (rlen == 0) {
        memcpy(material, fs_ctx->password_key, 20);
        memcpy(material + 20, fs_root_key_filler, 20);
    } else {
        memcpy(material, fs_ctx->master_key, 20);
        int nibbles = 0;
        // An id is two hex digits, a slash and 38 more: 40 nibbles in 41 characters. "a7" gives
        // 0xa0, then 0xa7.
        for (size_t i = 0; i < rlen; i++) {
            if (i == 2 && rel[i] == '/')
                continue;
            int v = hex_digit(rel[i]);
            if (v < 0 || nibbles >= 40) {
                OPENSSL_cleanse(material, sizeof material);
                errno = EINVAL;
                return -1;
            }
            if (nibbles % 2 == 0)
                material[20 + nibbles / 2] = static_cast<unsigned char>(v << 4);
            else
                material[20 + nibbles / 2] |= static_cast<unsigned char>(v);
            nibbles++;
        }
        if (nibbles != 40 || rlen != 41) {
            OPENSSL_cleanse(material, sizeof material);
            errno = EINVAL;
            return -1;
        }
    }

    unsigned char start_iv[16];
    memcpy(start_iv, material + 32, 8);
    memcpy(start_iv + 8, material + 32, 8);
    if (iv)
        memcpy(iv, start_iv, 16);

    int rc = 0;
    if (!cipher->ctx)
        cipher->ctx = EVP_CIPHER_CTX_new();
    // With padding off, output is as long as input, which must then be whole 16-byte blocks.
    if (!cipher->ctx
        || EVP_CipherInit_ex(cipher->ctx, EVP_aes_256_cbc(), nullptr, material, start_iv,
                             direction == FS_ENCRYPT ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(cipher->ctx, 0) != 1) {
        errno = ENOMEM;
        rc = -1;
    }
    OPENSSL_cleanse(material, sizeof material);
    OPENSSL_cleanse(start_iv, sizeof start_iv);
    return rc;
}

int fs_cipher_copy(const fs_cipher *from, fs_cipher *to, const unsigned char *iv)
{
    if (!to->ctx)
        to->ctx = EVP_CIPHER_CTX_new();
    // Null cipher and key with direction -1 keep the copied ones; only the IV is replaced.
    if (!from->ctx || !to->ctx || EVP_CIPHER_CTX_copy(to->ctx, from->ctx) != 1
        || EVP_CipherInit_ex(to->ctx, nullptr, nullptr, nullptr, iv, -1) != 1) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

int fs_cipher_run(fs_cipher *cipher, unsigned char *out, const unsigned char *in, size_t len)
{
    if (!cipher->ctx || len % 16) {
        errno = EINVAL;
        return -1;
    }
    while (len) {
        // OpenSSL takes an int length; 1 GiB steps fit it and stay multiples of 16.
        int step = len > (size_t(1) << 30) ? (1 << 30) : static_cast<int>(len);
        int produced = 0;
        if (EVP_CipherUpdate(cipher->ctx, out, &produced, in, step) != 1 || produced != step) {
            errno = EINVAL;
            return -1;
        }
        out += step;
        in += step;
        len -= static_cast<size_t>(step);
    }
    return 0;
}
