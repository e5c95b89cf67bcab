// Encodes N small files, selected one by one, into one vault folder, then
// decodes them all back, through the session as the program runs it: the
// run on a worker of the global pool, tree edits and progress reports
// queued to the main thread, the time taken when the result has reached the
// main thread. Beside it, the raw store: the same files through fs_* calls
// in one batch (plain read(2) and write(2) on the computer side). Rounds
// alternate which side goes first; each round makes a fresh vault for each
// side. Prints the median, lowest and highest of the rounds per file, the
// ratio of the medians, and the machine's load before and after. The vaults
// and the computer side are temporary folders (on the drive of TMPDIR).
//   transfer_many [count=10000] [bytes per file=4096] [rounds=3]
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "fs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Figures
{
    std::vector<double> encode, decode;  // ms per file, one a round
};

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readLine().trimmed().toStdString();
}

struct Spread
{
    double median, low, high;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

bool fail(const char *what, const QString &where)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(where));
    return false;
}

// The raw store: one batch for all encodes, one for all decodes. Each
// direction is a function of its own, apart in a profile.
[[gnu::noinline]] bool rawEncode(const QStringList &sources, std::vector<char> &buffer)
{
    bool ok = fs_batch_begin() == 0;
    for (qsizetype i = 0; ok && i < sources.size(); ++i) {
        const int in = ::open(QFile::encodeName(sources[i]).constData(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = in < 0 ? -1 : ::read(in, buffer.data(), buffer.size());
        if (in >= 0)
            ::close(in);
        const std::string target = "/file" + std::to_string(i) + ".txt";
        const fs_handle handle = got < 0 ? -1 : fs_open(target.c_str(), FS_OPEN_WRITE, uint64_t(got));
        ok = handle >= 0 && fs_write(handle, buffer.data(), int(got)) == got;
        ok = handle >= 0 && fs_close(handle) == 0 && ok;
    }
    return fs_batch_end() == 0 && ok;
}

[[gnu::noinline]] bool rawDecode(qsizetype count, const QString &outFolder, std::vector<char> &buffer)
{
    bool ok = fs_batch_begin() == 0;
    for (qsizetype i = 0; ok && i < count; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        const fs_handle handle = fs_open(("/" + name).c_str(), FS_OPEN_READ);
        const int got = handle < 0 ? -1 : fs_read(handle, buffer.data(), int(buffer.size()));
        if (handle >= 0)
            fs_close(handle);
        const QByteArray target = QFile::encodeName(outFolder) + '/' + name.c_str();
        const int out = got < 0 ? -1 : ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = out >= 0 && ::write(out, buffer.data(), size_t(got)) == got;
        if (out >= 0)
            ok = ::close(out) == 0 && ok;
    }
    return fs_batch_end() == 0 && ok;
}

bool rawRound(const QStringList &sources, int bytes, const QString &outFolder, Figures &figures)
{
    QTemporaryDir drive;
    const QByteArray drivePath = drive.path().toUtf8();
    if (fs_mount(drivePath.constData()) < 0 || fs_mkfs("secret1", "") != 0 || fs_login("secret1") < 0)
        return fail("raw store: could not make a vault in", drive.path());
    std::vector<char> buffer(size_t(std::max(bytes, 1)) + 1);
    QElapsedTimer timer;
    timer.start();
    bool ok = rawEncode(sources, buffer);
    figures.encode.push_back(double(timer.nsecsElapsed()) / 1e6 / double(sources.size()));
    if (!ok) {
        fs_umount();
        return fail("raw store: encode failed in", drive.path());
    }
    timer.restart();
    ok = rawDecode(sources.size(), outFolder, buffer);
    figures.decode.push_back(double(timer.nsecsElapsed()) / 1e6 / double(sources.size()));
    fs_umount();
    return ok || fail("raw store: decode failed in", drive.path());
}

// Runs start on a worker, as the transfer runner does, with the progress
// reports posted to the main thread; returns once the result got there.
bool runOnWorker(const std::function<void(QVDiskFileManager::QVTransferComplateBlock)> &start)
{
    QEventLoop loop;
    bool ok = false;
    QString outcome;
    dispatchGlobal([&] {
        start([&](const QVDiskResultObjct &result) {
            const bool success = result.isSuccess();
            const QString text = success ? QString() : result.errorDic().value(DiskErrorTipsKey).toString();
            dispatchMain([&, success, text] {
                ok = success;
                outcome = text;
                loop.quit();
            });
        });
    });
    loop.exec();
    if (!ok)
        std::fprintf(stderr, "session run failed: %s\n", qPrintable(outcome));
    return ok;
}

bool programRound(const QList<std::shared_ptr<QVFileWrapper>> &items, const QString &outFolder, Figures &figures)
{
    QTemporaryDir drive;
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    bool ok = false;
    auto check = [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); };
    manager.startManagerWithDiskPath(drive.path(), check);
    manager.createAccountWithPassword(QStringLiteral("secret1"), QString(), check);
    manager.loginWithPassword(QStringLiteral("secret1"), check);
    if (!ok)
        return fail("session: could not make a vault in", drive.path());
    std::shared_ptr<QVProtectFileWrapper> container;
    manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { container = r.successValue(); });
    const auto root = container->allSubFileArray().value(0);
    // What the runner's progress reports cost: one queued call each.
    int reports = 0;
    const auto progress = [&reports](quint64, quint64, const QString &name) {
        dispatchMain([&reports, name] { reports += name.isEmpty() ? 0 : 1; });
    };
    manager.setEncodeProgressBlock(progress);
    manager.setDecodeProgressBlock(progress);

    QElapsedTimer timer;
    timer.start();
    ok = runOnWorker([&](auto completion) { manager.startEncoderSelectedFilePath(items, root, completion); });
    figures.encode.push_back(double(timer.nsecsElapsed()) / 1e6 / double(items.size()));
    if (ok && root->subFileCount() != items.size())
        ok = fail("session: the vault folder lists too few files in", drive.path());

    const auto out = QVFileWrapper::initWithURL(QUrl::fromLocalFile(outFolder));
    timer.restart();
    ok = ok && runOnWorker([&](auto completion) {
        manager.startDecoderSelectedProtectFile(root->allSubFileArray(), out, completion);
    });
    figures.decode.push_back(double(timer.nsecsElapsed()) / 1e6 / double(items.size()));
    manager.setEncodeProgressBlock({});
    manager.setDecodeProgressBlock({});
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    return ok;
}

void printRow(const char *what, const std::vector<double> &program, const std::vector<double> &raw)
{
    const Spread p = spread(program), r = spread(raw);
    std::printf("%-7s session %.4f ms a file (%.4f-%.4f)   raw store %.4f (%.4f-%.4f)   ratio %.2f\n", what,
                p.median, p.low, p.high, r.median, r.low, r.high, p.median / r.median);
}

} // namespace

int main(int argc, char **argv)
{
    // The tree logs every node it frees: keep the output to the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int bytes = argc > 2 ? std::atoi(argv[2]) : 4096;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    if (count <= 0 || bytes < 0)
        return 2;
    std::printf("%d files of %d bytes, %d rounds; load before: %s\n", count, bytes, rounds, loadAverage().c_str());

    QTemporaryDir computer;
    QDir().mkpath(computer.filePath(QStringLiteral("in")));
    QStringList sources;
    QList<std::shared_ptr<QVFileWrapper>> items;
    const QByteArray content(bytes, 'x');
    for (int i = 0; i < count; ++i) {
        const QString path = computer.filePath(QStringLiteral("in/file%1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
        file.close();
        sources << path;
        items << QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
    }

    Figures program, raw;
    for (int round = 0; round < rounds; ++round) {
        const QString rawOut = computer.filePath(QStringLiteral("raw%1").arg(round));
        const QString programOut = computer.filePath(QStringLiteral("program%1").arg(round));
        QDir().mkpath(rawOut);
        QDir().mkpath(programOut);
        const bool ok = round % 2 ? programRound(items, programOut, program) && rawRound(sources, bytes, rawOut, raw)
                                  : rawRound(sources, bytes, rawOut, raw) && programRound(items, programOut, program);
        if (!ok)
            return 1;
        QDir(rawOut).removeRecursively();
        QDir(programOut).removeRecursively();
    }
    printRow("encode", program.encode, raw.encode);
    printRow("decode", program.decode, raw.decode);
    std::printf("load after: %s\n", loadAverage().c_str());
    return 0;
}
