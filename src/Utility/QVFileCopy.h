// One file's bytes copied to another open file in bounded slices, inside the
// kernel where the file systems allow it, through a user-space buffer where
// they refuse. The caller reports progress and checks for a cancel between
// slices.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

class QVFileCopy
{
public:
    // The kernel copy's signature (copy_file_range at the files' offsets);
    // tests replace it to play a file system that refuses.
    using KernelCopy = std::function<ssize_t(int in, int out, size_t length)>;
    static void setKernelCopyForTesting(KernelCopy copy);  // empty: the real one

    // in and out are open descriptors at their start; the buffer's size
    // bounds every slice. The copier owns neither.
    QVFileCopy(int in, int out, std::vector<char> &buffer);

    // Copies the next slice: its length, 0 at the end of in, -1 with errno
    // on a failed read or write.
    ssize_t nextSlice();

    // errno values by which a file system says it cannot copy in the kernel.
    static bool isRefusal(int error);

private:
    int m_in;
    int m_out;
    std::vector<char> &m_buffer;
    bool m_inKernel = true;

    ssize_t chunk();
};
