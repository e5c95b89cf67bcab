// Folder index loader: the input is the decrypted text of an index file. Its
// trailer is made to fit (first byte even) so the entries are parsed, and a
// loaded index must write back and load again to the same entries.
#include "fuzz_support.h"

#include "cipher.h"
#include "dir_index.h"
#include "object.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &vault = fuzz_vault();
    if (size < 2)
        return 0;
    bool fix_digest = !(data[0] & 1);
    bool top = data[0] & 2;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (text.size() >= 20 && fix_digest) {
        unsigned char d[20];
        sha1_digest(text.data(), text.size() - 20, d);
        text.replace(text.size() - 20, 20, reinterpret_cast<char *>(d), 20);
    }
    std::string path = top ? vault + "/index" : vault + "/ab/" + std::string(38, 'c');
    mkdir((vault + "/ab").c_str(), 0700);
    fs_cipher c;
    if (fs_cipher_setup(path.c_str(), &c, nullptr, FS_ENCRYPT) != 0)
        abort();
    auto *b = reinterpret_cast<unsigned char *>(text.data());
    fs_cipher_run(&c, b, b, text.size() & ~size_t(15));
    fuzz_write_file(path, text.data(), text.size());

    const char *prefix = top ? "" : "docs";
    dir_index ix;
    int n = index_load_path(&ix, prefix, path.c_str());
    if (n <= 0)
        return 0;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < ix.count; i++) {
        const index_entry *e = ix.entries[i];
        names.emplace_back(e->name, e->name_len);
        index_find_name(&ix, e->name, e->name_len);
        index_entry_match(e, e->name, e->name_len);
    }
    ix.changed = INDEX_CHANGED_REPLACED;
    if (index_close(&ix) != 0)
        return 0;
    if (index_load_path(&ix, prefix, path.c_str()) != n)
        abort();
    for (uint32_t i = 0; i < ix.count; i++)
        if (names[i] != std::string(ix.entries[i]->name, ix.entries[i]->name_len))
            abort();
    return 0;
}
