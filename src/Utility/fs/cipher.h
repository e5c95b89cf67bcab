// AES-256-CBC (no padding) of every store file, keyed by the file's role.
#pragma once

#include <cstddef>

struct evp_cipher_ctx_st;

enum fs_cipher_direction { FS_DECRYPT = 0, FS_ENCRYPT = 1 };

// Key schedule plus the running CBC chain: successive fs_cipher_run calls
// continue one chain. Movable, owns its OpenSSL state.
struct fs_cipher {
    evp_cipher_ctx_st *ctx = nullptr;
    fs_cipher() = default;
    ~fs_cipher();
    fs_cipher(const fs_cipher &) = delete;
    fs_cipher &operator=(const fs_cipher &) = delete;
    fs_cipher(fs_cipher &&other) noexcept;
    fs_cipher &operator=(fs_cipher &&other) noexcept;
};

// From the store file's path (inside the attached vault folder): the top
// folder's "index" uses the password key and the build's filler, any object
// file the master key and its object id. iv receives the 16-byte start IV.
// 0, or -1 with errno (EBADF detached, EINVAL a path that is neither, ENOMEM).
int fs_cipher_setup(const char *path, fs_cipher *cipher, unsigned char *iv, int direction);

// to gets from's key and direction with the chain started at iv (16 bytes):
// CBC decryption of any stretch needs only the cipher block before it.
// 0, or -1 (ENOMEM).
int fs_cipher_copy(const fs_cipher *from, fs_cipher *to, const unsigned char *iv);

// Encrypts or decrypts len bytes (a multiple of 16); out may equal in.
// 0, or -1 (EINVAL).
int fs_cipher_run(fs_cipher *cipher, unsigned char *out, const unsigned char *in, size_t len);
