// A file on the computer written in its destination's folder without a name
// (O_TMPFILE) or, where the file system has no such files, under a hidden
// temporary name; it takes the destination's name only once it is whole: a
// failure, a cancel or a damaged vault file found at the end of its read
// leaves nothing under the real name. Every way a vault file leaves the
// store writes through one.
#pragma once

#include <QString>

class QVPartialFile
{
public:
    explicit QVPartialFile(const QString &destination);
    // Removes the temporary file unless it was committed.
    ~QVPartialFile();
    QVPartialFile(const QVPartialFile &) = delete;
    QVPartialFile &operator=(const QVPartialFile &) = delete;

    // Creates the temporary file (mode 0666 less the umask, as any new file).
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // Writes every byte; false on failure.
    bool write(const char *bytes, qint64 length);
    enum Existing { Keep, Replace };
    // Closes the file and gives it the destination's name, by default never
    // replacing an item there; false leaves nothing behind.
    bool commit(Existing existing = Keep);
    // Closes and removes the temporary file.
    void discard();

    // errno of the first failure, 0 when none.
    int error() const { return m_error; }
    // The disk (or the user's share of it) is full.
    bool diskFull() const;

    // Tests play a file system without unnamed files (FAT, network ones).
    static void setUnnamedFilesForTesting(bool allowed);

private:
    bool fail();
    bool nameUnnamed(Existing existing);

    QString m_destination;
    QString m_temporary;
    int m_fd = -1;
    bool m_unnamed = false;
    int m_error = 0;
};
