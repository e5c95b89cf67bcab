/*
 * Each nextSlice call moves at most one buffer's worth of bytes, by the kernel copy at first and
 * by read and write once that refuses or returns 0. Both ways advance the descriptors' own
 * offsets, so the change can come in mid-file without losing or repeating bytes.
 */
#include "QVFileCopy.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace {

QVFileCopy::KernelCopy &kernelCopySeam()
{
    static QVFileCopy::KernelCopy seam;
    return seam;
}

ssize_t kernelCopy(int in, int out, size_t length)
{
    if (const QVFileCopy::KernelCopy &seam = kernelCopySeam())
        return seam(in, out, length);
    return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

bool writeAll(int fd, const char *bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller to report.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        // A write may take less than asked: 3000 of 8000 bytes leaves 5000 for the next round.
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

} // namespace

void QVFileCopy::setKernelCopyForTesting(KernelCopy copy)
{
    kernelCopySeam() = std::move(copy);
}

QVFileCopy::QVFileCopy(int in, int out, std::vector<char> &buffer) : m_in(in), m_out(out), m_buffer(buffer) {}

bool QVFileCopy::isRefusal(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

ssize_t QVFileCopy::nextSlice()
{
    while (m_inKernel) {
        const ssize_t moved = kernelCopy(m_in, m_out, m_buffer.size());
        if (moved > 0)
            return moved;
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && !isRefusal(errno))
            return -1;
        // A refusal moved nothing, so both offsets are where the buffer
        // takes over; 0 is the end, or a file system that reports its files
        // empty to the kernel copy: the read that follows tells which.
        m_inKernel = false;
    }
    return chunk();
}

ssize_t QVFileCopy::chunk()
{
    for (;;) {
        const ssize_t read = ::read(m_in, m_buffer.data(), m_buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        // A read of 0 skips the write and is returned as the end of the file.
        if (read > 0 && !writeAll(m_out, m_buffer.data(), size_t(read)))
            return -1;
        return read;
    }
}
