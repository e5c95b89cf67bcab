// The clipboard export, driven in-process through QMimeData::data() as
// another program would ask for it: a real vault on a temporary drive, and a
// temporary home folder holding the clipboard cache.
#include "QVPasteProtectFileOutAppModel.h"

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "fs.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "wait_for.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using ProtectPtr = std::shared_ptr<QVProtectFileWrapper>;
using ProtectList = QList<ProtectPtr>;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList names(const ProtectList &nodes)
{
    QStringList out;
    for (const ProtectPtr &n : nodes)
        out << n->filePath();
    return out;
}

// What the completion callbacks received.
struct Completion
{
    int copyCalls = 0;
    int cutCalls = 0;
    QStringList failed;
};

class PasteExportTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    TemporaryHome home;
    TrialVault trial{TrialVault::SharedManager, {QStringLiteral("secret1"), QString()}};
    ProtectPtr root;
    QVPasteProtectFileOutAppModel model;
    Completion completion;

    void SetUp() override
    {
        ASSERT_TRUE(trial.isReady()) << qPrintable(trial.failure());
        ASSERT_EQ(fs_mkdir("/x"), 0);
        ASSERT_EQ(fs_mkdir("/y"), 0);
        write("/x/a.txt", "alpha", 5);
        write("/x/b.txt", "bravo", 5);
        write("/x/c.txt", "charlie", 7);
        write("/y/a.txt", "another alpha", 13);
        write("/x/short.txt", "short", 500);  // its parts hold fewer bytes than its size
        reload();
    }

    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        manager.setDecodeProgressBlock({});
        manager.cancelDecodeFile();
        manager.logOutComplate({});
    }

    void write(const char *path, const char *bytes, quint64 declared)
    {
        const fs_handle h = fs_open(path, FS_OPEN_WRITE, declared);
        ASSERT_GE(h, 0);
        ASSERT_EQ(fs_write(h, bytes, int(qstrlen(bytes))), int(qstrlen(bytes)));
        ASSERT_EQ(fs_close(h), 0);
    }

    void reload()
    {
        manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) {
            if (r.successValue())
                root = r.successValue()->allSubFileArray().value(0);
        });
        ASSERT_TRUE(root);
    }

    ProtectPtr node(const QString &path)
    {
        ProtectPtr at = root;
        for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            ProtectPtr next;
            for (const ProtectPtr &c : at->allSubFileArray())
                if (c->fileName() == part)
                    next = c;
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    }

    // Names of a folder's children in the tree, sorted.
    QStringList childNames(const QString &path)
    {
        QStringList out;
        if (const ProtectPtr folder = node(path))
            for (const ProtectPtr &c : folder->allSubFileArray())
                out << c->fileName();
        out.sort();
        return out;
    }

    bool inVault(const char *path)
    {
        const fs_handle h = fs_open(path, FS_OPEN_READ, 0);
        if (h >= 0)
            fs_close(h);
        return h >= 0;
    }

    // Prepares the export as the copy and cut commands do.
    void prepare(const QStringList &paths, bool isCut) { prepare(model, paths, isCut); }
    void prepare(QVPasteProtectFileOutAppModel &model, const QStringList &paths, bool isCut)
    {
        ProtectList items;
        for (const QString &p : paths) {
            items << node(p);
            ASSERT_TRUE(items.last()) << p.toStdString();
        }
        model.fullDecodeFiles(items);
        model.startDecodeIndex(0);
        model.setIsCut(isCut);
        auto record = [this](int Completion::*calls) {
            return [this, calls](const ProtectList &failed) {
                ++(completion.*calls);
                completion.failed = names(failed);
            };
        };
        if (isCut)
            model.setCutComplateBlock(record(&Completion::cutCalls));
        else
            model.setCopyComplateBlock(record(&Completion::copyCalls));
    }

    QString cached(const char *name) const { return home.path(QStringLiteral(".local/share/Quorvel/CachePasteFolder/")) + QLatin1String(name); }

    QByteArray uriList(const QList<const char *> &cachedNames) const
    {
        QByteArray bytes;
        for (const char *n : cachedNames)
            bytes += QUrl::fromLocalFile(cached(n)).toEncoded() + "\r\n";
        return bytes;
    }
};

TEST_F(PasteExportTest, CopyOfThreeFilesDecodesThemInOrderOnce)
{
    // A file left by an earlier export goes with the preparation.
    ASSERT_TRUE(QDir().mkpath(cached("")));
    QFile stale(cached("stale"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt"), QStringLiteral("/x/c.txt")}, false);
    EXPECT_FALSE(QFileInfo::exists(cached("stale")));
    EXPECT_TRUE(model.hasFormat(QStringLiteral("customWrite.to.pasteboard")));
    EXPECT_EQ(model.formats().first(), QStringLiteral("text/uri-list"));
    EXPECT_EQ(completion.copyCalls, 0);  // nothing decoded before a request

    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(completion.copyCalls, 1);
    EXPECT_EQ(completion.failed, QStringList());
    EXPECT_EQ(contents(cached("a.txt")), "alpha");
    EXPECT_EQ(contents(cached("b.txt")), "bravo");
    EXPECT_EQ(contents(cached("c.txt")), "charlie");
    EXPECT_EQ(model.cacheFiles(), QStringList({cached("a.txt"), cached("b.txt"), cached("c.txt")}));
    EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/b.txt") && inVault("/x/c.txt"));

    // Later requests, of any of the file formats, decode nothing again.
    ASSERT_TRUE(QFile::remove(cached("b.txt")));
    QByteArray copied = "copy";
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        copied += '\n' + QUrl::fromLocalFile(cached(n)).toEncoded();
    EXPECT_EQ(model.data(QStringLiteral("x-special/gnome-copied-files")), copied);
    EXPECT_EQ(model.urls().size(), 3);
    EXPECT_FALSE(model.data(QStringLiteral("customWrite.to.pasteboard")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cached("b.txt")));
    EXPECT_EQ(completion.copyCalls, 1);
    EXPECT_TRUE(model.failedFiles().isEmpty());
}

// A text paste asks the clipboard for text, and the toolkit takes any "text/"
// format for it: the export must not decode its items for that.
TEST_F(PasteExportTest, TextAskedOfTheClipboardDecodesNothing)
{
    auto *exported = new QVPasteProtectFileOutAppModel;  // the clipboard owns it
    prepare(*exported, {QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt")}, false);
    QGuiApplication::clipboard()->setMimeData(exported);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(completion.copyCalls, 0);
    EXPECT_FALSE(QFileInfo::exists(cached("a.txt")));
}

// Clipboard managers, and Qt itself at exit, read every format of the
// clipboard without any paste: a read, and then wiping the export folder,
// must leave the cut items in the vault.
TEST_F(PasteExportTest, ReadingAndWipingACutRemoveNothing)
{
    for (const char *format : {"text/uri-list", "x-special/gnome-copied-files"}) {
        SCOPED_TRACE(format);
        reload();
        completion = {};
        prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/x/short.txt"), QStringLiteral("/x/c.txt")}, true);
        for (int read = 0; read < 3; ++read)
            EXPECT_FALSE(model.data(QString::fromLatin1(format)).isEmpty());
        EXPECT_EQ(completion.cutCalls, 1);  // the failure only
        EXPECT_EQ(completion.failed, QStringList{QStringLiteral("/x/short.txt")});
        EXPECT_EQ(contents(cached("a.txt")), "alpha");
        // The short item's cut-off copy was never handed out, nor left there.
        EXPECT_EQ(QDir(cached("")).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
        EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/c.txt") && inVault("/x/short.txt"));

        QVPasteProtectFileOutAppModel::cleanCacheFiles();
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/c.txt") && inVault("/x/short.txt"));
        EXPECT_EQ(childNames("/x"), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                 QStringLiteral("c.txt"), QStringLiteral("short.txt")}));
    }
}

// A cut asks the receiver to move; an item leaves the vault once its copy
// has left the export folder: renamed away at once, removed (a move to
// another file system) when the receiver then changes the clipboard.
TEST_F(PasteExportTest, CutItemLeavesTheVaultOnceItsCopyIsMovedOut)
{
    prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/x/c.txt")}, true);
    EXPECT_EQ(model.data(QStringLiteral("x-special/gnome-copied-files")),
              "cut\n" + QUrl::fromLocalFile(cached("a.txt")).toEncoded() + '\n'
                  + QUrl::fromLocalFile(cached("c.txt")).toEncoded());
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("Desktop"))));
    ASSERT_TRUE(QFile::rename(cached("a.txt"), home.path(QStringLiteral("Desktop/a.txt"))));
    EXPECT_TRUE(waitFor([&] { return !inVault("/x/a.txt"); }));
    EXPECT_EQ(completion.cutCalls, 0);  // c is still on its way
    EXPECT_EQ(childNames("/x"), QStringList({QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                                             QStringLiteral("short.txt")}));

    ASSERT_TRUE(QFile::remove(cached("c.txt")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inVault("/x/c.txt"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_TRUE(waitFor([&] { return !inVault("/x/c.txt"); }));
    EXPECT_TRUE(inVault("/x/b.txt"));
    EXPECT_EQ(completion.cutCalls, 1);
    EXPECT_EQ(completion.failed, QStringList());
}

// The cut's one message comes when its items have left the vault, never for
// a read. On X11 Qt deletes the clipboard's data object when another program
// takes the clipboard, before the change is signalled: the delivery of a
// move to another file system (copy, remove the listed files, take the
// clipboard) outlives it.
TEST_F(PasteExportTest, ACutMovedToAnotherFileSystemLeavesAfterTheClipboardAndItsObjectWent)
{
    auto *onClipboard = new QVPasteProtectFileOutAppModel;
    prepare(*onClipboard, {QStringLiteral("/x/a.txt"), QStringLiteral("/x/c.txt")}, true);
    QGuiApplication::clipboard()->setMimeData(onClipboard);
    QPointer<QVPasteProtectFileOutAppModel> watched(onClipboard);
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")),
                  uriList({"a.txt", "c.txt"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(completion.cutCalls, 0);  // reads deliver nothing
    EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/c.txt"));

    QTemporaryDir elsewhere;
    for (const char *name : {"a.txt", "c.txt"}) {
        ASSERT_TRUE(QFile::copy(cached(name), elsewhere.filePath(QLatin1String(name))));
        ASSERT_TRUE(QFile::remove(cached(name)));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/c.txt"));  // not before the clipboard changes
    QGuiApplication::clipboard()->setText(QStringLiteral("the receiver's own"));
    EXPECT_TRUE(watched.isNull());  // the toolkit deleted the export first
    EXPECT_TRUE(waitFor([&] { return !inVault("/x/a.txt") && !inVault("/x/c.txt"); }));
    EXPECT_EQ(completion.cutCalls, 1);
    EXPECT_EQ(completion.failed, QStringList());
    EXPECT_EQ(childNames("/x"), QStringList({QStringLiteral("b.txt"), QStringLiteral("short.txt")}));
}

// Renames inside the export folder are no moves out, whatever the watcher
// reads of them: a copy renamed there is followed, one moved into a folder
// there stays a copy of an item that stays in the vault.
TEST_F(PasteExportTest, MovesInsideTheExportFolderKeepTheItem)
{
    prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/x/c.txt"), QStringLiteral("/y")}, true);
    ASSERT_FALSE(model.data(QStringLiteral("text/uri-list")).isEmpty());
    ASSERT_TRUE(QFile::rename(cached("a.txt"), cached("renamed a.txt")));
    ASSERT_TRUE(QFile::rename(cached("c.txt"), cached("y/c.txt")));
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inVault("/x/a.txt") && inVault("/x/c.txt") && inVault("/y/a.txt"));
    EXPECT_EQ(completion.cutCalls, 0);

    // The renamed copy moved out after all: its item leaves; c's never will.
    ASSERT_TRUE(QFile::rename(cached("renamed a.txt"), home.path(QStringLiteral("a.txt"))));
    EXPECT_TRUE(waitFor([&] { return !inVault("/x/a.txt"); }));
    ASSERT_TRUE(QFile::rename(cached("y"), home.path(QStringLiteral("y"))));
    EXPECT_TRUE(waitFor([&] { return !inVault("/y/a.txt"); }));
    EXPECT_TRUE(inVault("/x/c.txt"));
    EXPECT_EQ(completion.cutCalls, 1);  // once nothing is on its way, naming what stayed
    EXPECT_EQ(completion.failed, QStringList{QStringLiteral("/x/c.txt")});
    EXPECT_EQ(childNames("/x"), QStringList({QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                                             QStringLiteral("short.txt")}));
}

// Our own paste moved the cut inside the vault: the export then lets a
// later move of its copies change nothing.
TEST_F(PasteExportTest, OwnPasteEndsTheCut)
{
    prepare({QStringLiteral("/x/a.txt")}, true);
    ASSERT_FALSE(model.data(QStringLiteral("text/uri-list")).isEmpty());
    model.cutDeliveredByOwnPaste();
    ASSERT_TRUE(QFile::rename(cached("a.txt"), home.path(QStringLiteral("a.txt"))));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inVault("/x/a.txt"));
}

// The vault's own clipboard format travels on the same entry as the export.
TEST_F(PasteExportTest, DataSetOnTheExportTravelsWithIt)
{
    prepare({QStringLiteral("/x/a.txt")}, false);
    model.setData(QStringLiteral("protectArea.to.protectArea"), "entries");
    EXPECT_TRUE(model.hasFormat(QStringLiteral("protectArea.to.protectArea")));
    EXPECT_TRUE(model.formats().contains(QStringLiteral("protectArea.to.protectArea")));
    EXPECT_TRUE(model.formats().contains(QStringLiteral("text/uri-list")));
    EXPECT_EQ(model.data(QStringLiteral("protectArea.to.protectArea")), "entries");
    EXPECT_EQ(completion.copyCalls, 0);  // reading it decodes nothing
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"a.txt"}));
}

// The export decodes on a path of its own: a decode of the transfer runner
// that waits for its conflict answer is still there after an export.
TEST_F(PasteExportTest, ExportLeavesTheRunnersPausedDecodeWaiting)
{
    QTemporaryDir out;
    QFile existing(out.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList runner;
    manager.startDecoderSelectedProtectFile({node(QStringLiteral("/x/a.txt"))},
                                            QVFileWrapper::initWithURL(QUrl::fromLocalFile(out.path())),
                                            [&](const QVDiskResultObjct &r) {
                                                runner << (r.isSuccess() ? QStringLiteral("ok") : r.errorDic().value(DiskErrorCodeKey).toString());
                                            });
    EXPECT_EQ(runner, QStringList{QStringLiteral("6")});

    prepare({QStringLiteral("/x/b.txt")}, false);
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"b.txt"}));
    manager.continueDecodeFileWithIsExistType(4);
    EXPECT_EQ(runner, QStringList({QStringLiteral("6"), QStringLiteral("ok")}));
    EXPECT_EQ(contents(out.filePath(QStringLiteral("a(0).txt"))), "alpha");
}

TEST_F(PasteExportTest, SecondItemOfTheSameNameFails)
{
    prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/y/a.txt")}, false);
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"a.txt"}));
    EXPECT_EQ(completion.failed, QStringList{QStringLiteral("/y/a.txt")});
    EXPECT_EQ(model.cacheFiles(), QStringList({cached("a.txt"), QString()}));
    EXPECT_EQ(contents(cached("a.txt")), "alpha");

    // A request after the last starts over: the first item meets its own
    // copy and fails, while what its first decode made is handed out.
    EXPECT_EQ(model.pasteboardPropertyListForType(QStringLiteral("text/uri-list")),
              QUrl::fromLocalFile(cached("a.txt")));
    EXPECT_EQ(names(model.failedFiles()), QStringList({QStringLiteral("/y/a.txt"), QStringLiteral("/x/a.txt")}));
}

TEST_F(PasteExportTest, FolderIsDecodedWholeAndHandedOutAsOneUrl)
{
    prepare({QStringLiteral("/y")}, false);
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"y"}));
    EXPECT_EQ(contents(cached("y/a.txt")), "another alpha");
    EXPECT_EQ(completion.failed, QStringList());
}

TEST_F(PasteExportTest, AfterSignOutEveryItemFails)
{
    prepare({QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt")}, true);
    manager.logOutComplate({});
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), QByteArray());
    EXPECT_EQ(completion.cutCalls, 1);
    EXPECT_EQ(completion.failed, QStringList({QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt")}));
    EXPECT_EQ(model.cacheFiles(), QStringList({QString(), QString()}));
    EXPECT_TRUE(QDir(cached("")).isEmpty());
}

TEST_F(PasteExportTest, RequestRunsBesideTheRunnersDecode)
{
    // The runner decodes on a worker and is held inside its decode call;
    // the export's request neither waits for it nor disturbs it.
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    manager.setDecodeProgressBlock([&](quint64, quint64, const QString &) {
        inside = true;
        while (!release)
            std::this_thread::yield();
    });
    QTemporaryDir out;
    ProtectPtr b = node(QStringLiteral("/x/b.txt"));
    std::atomic<bool> runnerOk{false};
    std::atomic<bool> runnerDone{false};
    std::thread runner([&] {
        manager.startDecoderSelectedProtectFile({b}, QVFileWrapper::initWithURL(QUrl::fromLocalFile(out.path())),
                                                [&](const QVDiskResultObjct &r) { runnerOk = r.isSuccess(); });
        runnerDone = true;
    });
    while (!inside && !runnerDone)
        std::this_thread::yield();
    if (!inside) {
        runner.join();
        manager.setDecodeProgressBlock({});
        FAIL() << "the runner's decode never started";
    }

    prepare({QStringLiteral("/x/a.txt")}, false);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_EQ(model.data(QStringLiteral("text/uri-list")), uriList({"a.txt"}));
    releaser.join();
    runner.join();
    EXPECT_TRUE(runnerOk);
    EXPECT_EQ(contents(out.filePath(QStringLiteral("b.txt"))), "bravo");
    EXPECT_EQ(contents(cached("a.txt")), "alpha");
    EXPECT_EQ(completion.failed, QStringList());
}

TEST_F(PasteExportTest, CleaningRemovesTheCacheFolderAtOnce)
{
    prepare({QStringLiteral("/x/a.txt")}, false);
    ASSERT_FALSE(model.data(QStringLiteral("text/uri-list")).isEmpty());
    EXPECT_EQ(model.cacheFolderPath(), home.path(QStringLiteral(".local/share/Quorvel/CachePasteFolder")));
    QVPasteProtectFileOutAppModel::cleanCacheFiles();
    EXPECT_FALSE(QFileInfo::exists(model.cacheFolderPath()));
    QVPasteProtectFileOutAppModel::cleanCacheFiles();  // nothing there: nothing to do
}

} // namespace
