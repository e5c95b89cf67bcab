// A file mapped read-only, unmapped when the holder goes out of scope.
#pragma once

#include <cstddef>
#include <sys/mman.h>

struct fs_mapping {
    void *p = MAP_FAILED;
    size_t len = 0;

    fs_mapping() = default;
    fs_mapping(const fs_mapping &) = delete;
    fs_mapping &operator=(const fs_mapping &) = delete;
    ~fs_mapping()
    {
        if (p != MAP_FAILED)
            munmap(p, len);
    }
};
