// Encodes N small files, selected one by one, into one vault folder, then
// decodes them all back, and prints the time of each run. The vault and the
// computer side are temporary folders (on the same drive as TMPDIR).
//   transfer_many [count=20000] [bytes per file=100]
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // The tree logs every node it frees: keep the output to the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Warnings and worse still reach stderr.
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int bytes = argc > 2 ? std::atoi(argv[2]) : 100;
    QTemporaryDir drive, computer;
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    bool ok = false;
    // Each step overwrites ok, so the test below sees the login's result. The steps depend on each
    // other: the manager needs its disk path before an account is made, and the account before the
    // login.
    auto check = [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); };
    manager.startManagerWithDiskPath(drive.path(), check);
    manager.createAccountWithPassword(QStringLiteral("secret1"), QString(), check);
    manager.loginWithPassword(QStringLiteral("secret1"), check);
    if (!ok) {
        std::fprintf(stderr, "could not make a vault in %s\n", qPrintable(drive.path()));
        return 1;
    }
    std::shared_ptr<QVProtectFileWrapper> container;
    manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { container = r.successValue(); });
    // The first child of the container serves as the destination folder for encoding and as the
    // source for decoding.
    const auto root = container->allSubFileArray().value(0);

    QDir().mkpath(computer.filePath(QStringLiteral("in")));
    QList<std::shared_ptr<QVFileWrapper>> items;
    const QByteArray content(bytes, 'x');
    for (int i = 0; i < count; ++i) {
        const QString path = computer.filePath(QStringLiteral("in/file%1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
        // Closing here flushes the content to disk before the path is handed to the wrapper.
        file.close();
        items << QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
    }

    QString outcome;
    auto record = [&](const QVDiskResultObjct &r) {
        // A failed run prints its error text where "ok" would stand, and the program carries on.
        outcome = r.isSuccess() ? QStringLiteral("ok") : r.errorDic().value(DiskErrorTipsKey).toString();
    };
    QElapsedTimer timer;
    // Started only after the input files exist, so creating them is not counted.
    timer.start();
    // The clock is read right after this returns, so the figures count only work done within the
    // call.
    manager.startEncoderSelectedFilePath(items, root, record);
    const qint64 encodeMs = timer.elapsed();
    // For example, 20000 files in 5000 ms print as 0.250 ms per file.
    std::printf("encode %d files of %d bytes: %s, %lld ms (%.3f ms per file)\n", count, bytes, qPrintable(outcome),
                static_cast<long long>(encodeMs), double(encodeMs) / count);

    QDir().mkpath(computer.filePath(QStringLiteral("out")));
    const auto out = QVFileWrapper::initWithURL(QUrl::fromLocalFile(computer.filePath(QStringLiteral("out"))));
    timer.restart();
    // The children are listed now, after encoding, because the new files were not in the folder
    // earlier. The listing itself falls inside the timed part.
    manager.startDecoderSelectedProtectFile(root->allSubFileArray(), out, record);
    const qint64 decodeMs = timer.elapsed();
    std::printf("decode %d files of %d bytes: %s, %lld ms (%.3f ms per file)\n", count, bytes, qPrintable(outcome),
                static_cast<long long>(decodeMs), double(decodeMs) / count);
    // Logging out comes before the return, whose destructors remove the temporary folders that
    // hold the vault.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    return 0;
}
