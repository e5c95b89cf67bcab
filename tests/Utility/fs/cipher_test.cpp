/*
 * Encrypts the same text twice, once through fs_cipher_setup and fs_cipher_run and once through
 * plain OpenSSL, and expects equal bytes and an equal IV. The path handed to the setup decides the
 * key material, which the test builds by hand from the keys the fixture put in fs_ctx. Accepted
 * paths come first, then refused ones, and last the case without a context.
 */
#include "context_fixture.h"

#include "cipher.h"
#include "object.h"
#include "settings.h"

#include <openssl/evp.h>

#include <cerrno>

namespace {

class CipherTest : public ContextTest {
protected:
    // AES-256-CBC without padding of in, straight from OpenSSL.
    static std::string reference(const unsigned char *key, const unsigned char *iv, const std::string &in)
    {
        EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, key, iv);
        // Without padding the update call yields the whole output, so no final call is needed; in
        // must be a multiple of 16 bytes.
        EVP_CIPHER_CTX_set_padding(c, 0);
        std::string out(in.size(), '\0');
        int n = 0;
        EVP_EncryptUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n,
                          reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
        EVP_CIPHER_CTX_free(c);
        return out;
    }

    // Encrypts a copy of in in place. It needs at least 32 bytes, since out.size() - 32 is
    // unsigned and would wrap.
    static std::string ours(const std::string &path, const std::string &in, unsigned char *iv_out)
    {
        fs_cipher c;
        EXPECT_EQ(fs_cipher_setup(path.c_str(), &c, iv_out, FS_ENCRYPT), 0) << path;
        std::string out = in;
        auto *b = reinterpret_cast<unsigned char *>(out.data());
        // Two calls: the chain carries from one to the next.
        EXPECT_EQ(fs_cipher_run(&c, b, b, 32), 0);
        EXPECT_EQ(fs_cipher_run(&c, b + 32, b + 32, out.size() - 32), 0);
        return out;
    }
};

TEST_F(CipherTest, KeyAndIvByRole)
{
    const std::string plain(64, 'p');
    unsigned char material[40], iv[16], got_iv[16];

    // Top folder's index: password key and the build's filler.
    memcpy(material, fs_ctx->password_key, 20);
    memcpy(material + 20, fs_root_key_filler, 20);
    // Bytes 0 to 31 of the material are the AES-256 key; bytes 32 to 39 are doubled to fill the
    // 16-byte IV.
    memcpy(iv, material + 32, 8);
    memcpy(iv + 8, material + 32, 8);
    EXPECT_EQ(ours(vault + "/index", plain, got_iv), reference(material, iv, plain));
    EXPECT_EQ(memcmp(got_iv, iv, 16), 0);

    // An object file: master key and the id read from its path, any hex case.
    unsigned char id[20];
    // Gives a0 to b3, so each byte has a hex letter that upper case changes.
    for (int i = 0; i < 20; i++)
        id[i] = static_cast<unsigned char>(0xa0 + i);
    memcpy(material, fs_ctx->master_key, 20);
    memcpy(material + 20, id, 20);
    memcpy(iv, material + 32, 8);
    memcpy(iv + 8, material + 32, 8);
    strbuf path;
    object_file_path(&path, id);
    std::string upper = path.buf;
    for (size_t i = vault.size(); i < upper.size(); i++)
        upper[i] = static_cast<char>(toupper(upper[i]));
    EXPECT_EQ(ours(path.buf, plain, got_iv), reference(material, iv, plain));
    EXPECT_EQ(ours(upper, plain, got_iv), reference(material, iv, plain));
    EXPECT_EQ(memcmp(got_iv, iv, 16), 0);

    // Anything else is refused.
    fs_cipher c;
    // In turn: outside the vault, too few digits, a name that is no object, 41 digits instead of
    // 40, and a non-hex folder.
    for (std::string bad : {std::string("/elsewhere/index"), vault + "/ab/cd", vault + "/config",
                            std::string(path.buf) + "0", vault + "/zz/" + std::string(38, '0')}) {
        errno = 0;
        EXPECT_EQ(fs_cipher_setup(bad.c_str(), &c, nullptr, FS_ENCRYPT), -1) << bad;
        EXPECT_EQ(errno, EINVAL) << bad;
    }
    // The path accepted above now fails for want of a context. TearDown does not need this
    // pointer.
    fs_ctx = nullptr;
    errno = 0;
    EXPECT_EQ(fs_cipher_setup((vault + "/index").c_str(), &c, nullptr, FS_ENCRYPT), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
