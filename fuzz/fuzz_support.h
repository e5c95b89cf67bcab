// A vault folder under /dev/shm (or /tmp) with the store context filled,
// made once per fuzzing process.
#pragma once

#include "store_context.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline const std::string &fuzz_vault()
{
    static const std::string vault = [] {
        char tmpl[] = "/dev/shm/qvfuzz-XXXXXX";
        char tmpl2[] = "/tmp/qvfuzz-XXXXXX";
        const char *dir = mkdtemp(tmpl);
        if (!dir)
            dir = mkdtemp(tmpl2);
        if (!dir)
            abort();
        // mkdtemp returns a pointer into the local template, so the name is copied. Being static,
        // root outlives this lambda, and the exit handler, registered after it is built, runs
        // before its destruction.
        static std::string root = dir;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        std::string v = root + "/.Quorvault";
        mkdir(v.c_str(), 0700);
        fill_store_context(v, "fuzz");
        return v;
    }();
    return vault;
}

inline void fuzz_write_file(const std::string &path, const void *data, size_t len)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    // Truncated on open, so empty input leaves an empty file; the check avoids passing a possibly
    // null pointer to fwrite.
    if (len)
        fwrite(data, 1, len, f);
    fclose(f);
}
