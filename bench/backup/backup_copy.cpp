// Times the backup copy routine on two folders, one large file and many
// small ones, beside `cp -r` of the same folder, and prints MiB/s of each.
// The two run in turn, each first half of the time, and the best of the
// rounds counts, so neither gains from the other's warm caches.
// Folders are temporary (under TMPDIR).
//   backup_copy [large MiB=512] [small count=20000] [rounds=3]
#include "QVDiskFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too, and QFile's destructor closes the file on return.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void row(const char *name, const char *tool, double seconds, quint64 bytes)
{
    // Dividing by 1048576.0 keeps the sum in floating point: 536870912 bytes in 2 s print as 256.0
    // MiB/s.
    std::printf("%-8s %-6s %8.3f s %9.1f MiB/s\n", name, tool, seconds, bytes / 1048576.0 / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int largeMiB = argc > 1 ? std::atoi(argv[1]) : 512;
    const int smallCount = argc > 2 ? std::atoi(argv[2]) : 20000;
    // At least one round runs, so best[] below never keeps its 1e30 start values.
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    QTemporaryDir work;
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();

    struct Case {
        const char *name;
        QString folder;
        quint64 bytes = 0;
    } cases[] = {{"large", work.filePath(QStringLiteral("large"))}, {"small", work.filePath(QStringLiteral("small"))}};

    QDir().mkpath(cases[0].folder);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. fillRange counts 32-bit words, hence the
    // size divided by 4.
    QRandomGenerator(1).fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
    {
        // The enclosing block closes the file, and so flushes QFile's buffer, before any copy is
        // timed.
        QFile file(cases[0].folder + QStringLiteral("/big.bin"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < largeMiB; ++i)
            if (file.write(chunk) != chunk.size())
                return 1;
        // The cast comes before the shift, so sizes of 2048 MiB and more do not overflow int.
        cases[0].bytes = quint64(largeMiB) << 20;
    }
    for (int i = 0; i < smallCount; ++i) {
        // Files are spread over 256 folders named by two hex digits: i = 300 gives 300 % 256 = 44,
        // folder "2c".
        const QString dir = QStringLiteral("%1/%2").arg(cases[1].folder).arg(i % 256, 2, 16, QLatin1Char('0'));
        QDir().mkpath(dir);
        if (!writeFile(QStringLiteral("%1/f%2").arg(dir).arg(i), chunk.left(100)))
            return 1;
        cases[1].bytes += 100;
    }

    for (const Case &c : cases) {
        const QString ourCopy = c.folder + QStringLiteral("-copy");
        const QString cpCopy = c.folder + QStringLiteral("-cp");
        auto ours = [&] {
            bool ok = false;
            // The result arrives through the callback, which must have run by the time the call
            // returns, as ok is read straight after.
            manager.copyComputerFolderFile(c.folder, ourCopy, {},
                                           [&](bool success, const QString &, const QString &) { ok = success; });
            return ok;
        };
        auto cp = [&] {
            return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), c.folder, cpCopy}) == 0;
        };
        double best[2] = {1e30, 1e30};
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                // Round 0 runs backup then cp, round 1 cp then backup, and so on.
                const int which = (round + turn) % 2;
                // The target must be gone first: `cp -r` into an existing folder would put the
                // copy inside it. The sync keeps earlier pending writes out of the timed part.
                QDir(which == 0 ? ourCopy : cpCopy).removeRecursively();
                ::sync();
                QElapsedTimer timer;
                timer.start();
                if (!(which == 0 ? ours() : cp()))
                    return 1;
                best[which] = std::min(best[which], timer.nsecsElapsed() / 1e9);
            }
        }
        row(c.name, "backup", best[0], c.bytes);
        row(c.name, "cp -r", best[1], c.bytes);
        // Below 1 the backup routine is faster: 2 s against 4 s prints 0.50.
        std::printf("%-8s ratio  %8.2f (backup / cp -r, best of %d)\n", c.name, best[0] / best[1], rounds);
    }
    return 0;
}
