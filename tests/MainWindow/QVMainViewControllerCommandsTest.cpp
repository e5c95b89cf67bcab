// The vault commands over a trial vault: the vault clipboard (copy, cut,
// paste inside the vault and from the desktop's file manager), new folder,
// delete, save to, and the texts of an export that failed.
#include "QVClock.h"
#include "QVComputerFileController.h"
#include "QVHoverImgBtn.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVOpenPanel.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "MainViewTestSupport.h"
#include "localized_text.h"
#include "qstring_print.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTreeView>

#include <memory>
#include <mutex>

namespace {

// The main view with the three transfer starts recorded; a copy or move is
// also carried out on the trial vault, as the runner would.
class RecordingView : public QVMainViewController
{
public:
    // Not owned. It has to be set before the first copy or move, since
    // operateDiskWithSelectedFiles calls through it without a null check.
    QVDiskFileManager *manager = nullptr;

    struct Operate {
        QStringList paths;
        QString destination;
        bool isCopy;
        // Filled by its default initializer when an Operate is built with three values, so it
        // records the thread that called the override.
        QThread *thread = QThread::currentThread();
    };
    // Guards operates, and is mutable so that the const operated() can lock it. The encoded and
    // decoded lists are not covered by it.
    mutable std::mutex mutex;
    QList<Operate> operates;
    QStringList encoded;          // full paths of the computer nodes
    QStringList decoded;          // vault paths
    // Null until a decode starts. Tests wait for it to become non-null and reset it before the
    // next save, or the wait would end at once on the old folder.
    QVFileWrapperPtr decodeInto;

    // Hands out a copy made under the lock, so a test can poll or loop over it without holding the
    // mutex.
    QList<Operate> operated() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return operates;
    }

    // Runs the operation first and records it afterwards, so an entry in operated() means that the
    // manager call has returned. The tree may still need a wait of its own, as the cut test does
    // for bee.txt.
    void operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                      const QVProtectFileWrapperPtr &destination, bool isCopy) override
    {
        // A null destination is recorded as an empty path, which differs from the vault root's
        // "/".
        Operate op{{}, destination ? destination->filePath() : QString(), isCopy};
        for (const auto &f : files)
            op.paths.append(f->filePath());
        // An empty selection is still recorded below, with no paths, but never reaches the
        // manager.
        if (!files.isEmpty())
            manager->operateDiskFile(files, destination, isCopy, [](const QVDiskResultObjct &) {});
        // Locked after the manager call, so the mutex is not held while files are copied or moved.
        std::lock_guard<std::mutex> lock(mutex);
        operates.append(op);
    }
    // Records the source paths and encodes nothing, so the vault stays as it was. Each item must
    // hold a QVFileWrapperPtr, as std::get throws on any other alternative.
    void encodeSelectedComputerFiles(const QVComputerItemList &items, const QVProtectFileWrapperPtr &) override
    {
        for (const QVComputerItem &item : items)
            encoded.append(std::get<QVFileWrapperPtr>(item)->filePath());
    }
    // Writes no file. The paths are appended across calls, while the destination is replaced and
    // is set last, after the paths it belongs to.
    void decodeSelectedProtectWrapper(const QVProtectItemList &items, const QVFileWrapperPtr &destination) override
    {
        for (const QVProtectItem &item : items)
            decoded.append(std::get<QVProtectFileWrapperPtr>(item)->filePath());
        decodeInto = destination;
    }
};

class CommandsTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    ProgramMenu menu;
    TrialVault vault;
    std::unique_ptr<QVManualClock> clock;
    std::unique_ptr<RecordingView> view;

    void SetUp() override
    {
        // The chain stops at its first failure, and /A has to be made before the files inside it.
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(vault.mkdir("/A") && vault.putFile("/A/bee.txt", "bee") && vault.putFile("/A/sea.png", "png")
                    && vault.putFile("/A/cat.txt", "cat") && vault.putFile("/top.txt", "top"))
            << qPrintable(vault.failure());
        // Made before the view loads, so that the Desktop folder is there when the computer area
        // reads its roots.
        QDir(home.path(QString())).mkpath(QStringLiteral("Desktop"));
        // The clipboard is shared by the whole process, so an entry left on it could turn Paste on
        // before the test copies anything.
        QGuiApplication::clipboard()->clear();
        clock = std::make_unique<QVManualClock>();
        view = std::make_unique<RecordingView>();
        view->manager = &vault.manager;
        // Returns after the tree has loaded, within 5 seconds, and the first sort has run through
        // the manual clock. No vault folder is open yet, so tests call open() first when they need
        // one.
        ASSERT_TRUE(loadOverVault(*view, menu.list(), vault.manager, *clock));
    }
    void TearDown() override
    {
        // Workers finish before the view goes, and the clipboard is emptied last. Resetting the
        // view again is harmless for the test that already deleted it.
        QThreadPool::globalInstance()->waitForDone();
        view.reset();
        QGuiApplication::clipboard()->clear();
    }

    QVProtectTabViewController *tab() const { return view->protectTabVC(); }
    // The assertion returns from this helper alone: a failed sort marks the test as failed, but
    // the caller carries on with its next line.
    void finishSort() { ASSERT_TRUE(runSortReload(*clock)); }
    // Entering a folder starts a sort that waits on the manual clock, so it is run here before the
    // test looks at the folder. The folder opened last is where a paste or a new folder goes.
    void open(const QVProtectFileWrapperPtr &folder)
    {
        enterVaultFolder(tab(), folder);
        finishSort();
    }
    QVProtectFileWrapperPtr vaultRoot() const { return vaultRootFolder(tab()); }
    // Looks through the direct children and returns null when the name is absent, so bee.txt is
    // found through /A and not through the root. The list is read afresh on each call, which lets
    // waitFor poll it. The folder itself must not be null.
    QVProtectFileWrapperPtr child(const QVProtectFileWrapperPtr &folder, const QString &name) const
    {
        for (const auto &c : folder->allSubFileArray())
            if (c->fileName() == name)
                return c;
        return nullptr;
    }
    // Sorted by name, so expected lists are written alphabetically whatever order the view shows.
    QStringList childNames(const QVProtectFileWrapperPtr &folder) const
    {
        QStringList names;
        for (const auto &c : folder->allSubFileArray())
            names.append(c->fileName());
        names.sort();
        return names;
    }
    bool pasteOn() const { return view->dockButton(QVMainViewController::DockPaste)->isEnable(); }

    // The last dialog presented on the main view, of type T.
    template <typename T>
    T *lastPresented() const
    {
        const auto presented = view->presentedViewControllers();
        // Runs from the newest dialog to the oldest. The index is compared before it is lowered,
        // so three dialogs are visited as 2, 1, 0 and an empty list not at all.
        for (auto i = presented.size(); i-- > 0;)
            if (auto *t = qobject_cast<T *>(presented.at(i)))
                return t;
        return nullptr;
    }
    // Waits for a reminder with that text and closes it.
    bool reminderShown(const QString &title, qint64 type)
    {
        // Text and type must both match the newest reminder. Another reminder on top makes this
        // wait run out and return false.
        const bool shown = waitFor([&] {
            auto *r = lastPresented<QVReminderView>();
            return r && r->privateTitle() == title && r->privateType() == type;
        });
        // Confirmed as soon as it is matched. Left open, it could satisfy a later check for the
        // same text, such as the second String_73 check after a cut with no selection.
        if (shown)
            lastPresented<QVReminderView>()->sureAction();
        return shown;
    }
    // Fills in the newest input dialog and confirms it, so the command must have presented its
    // dialog by now. Without one, the assertion fails and just this helper returns.
    void typeIntoInput(const QString &name)
    {
        auto *input = lastPresented<QVSingleInputAlertView>();
        ASSERT_NE(input, nullptr);
        input->inputLable()->setText(name);
        input->sureAction();
    }
    // Decodes our clipboard format into one map per item. An empty list stands for no clipboard
    // data, no such format, or data that is not a CBOR array.
    QList<QCborMap> vaultClipboard() const
    {
        QList<QCborMap> out;
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (!mime || !mime->hasFormat(QVMainViewController::VaultClipboardType))
            return out;
        for (const QCborValue &v : QCborValue::fromCbor(mime->data(QVMainViewController::VaultClipboardType)).toArray())
            out.append(v.toMap());
        return out;
    }
};

TEST_F(CommandsTest, CopyOfThreeItemsPutsOneEntryWithOurFormatAndTheLazyFileFormats)
{
    if (IsSkipped())
        return;
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    const QVProtectFileWrapperPtr a = child(root, "A");
    const QVProtectFileWrapperPtr top = child(root, "top.txt");
    const QVProtectFileWrapperPtr bee = child(a, "bee.txt");
    ASSERT_TRUE(a && top && bee);
    // bee.txt is selected together with its own folder A. The entries must keep all three, in the
    // order of selection.
    tab()->setSelectedFiles({top, a, bee});
    view->copyAction(nullptr);

    const QList<QCborMap> entries = vaultClipboard();
    ASSERT_EQ(entries.size(), 3);
    const struct {
        const char *path;
        bool isDir;
    } expected[] = {{"/top.txt", false}, {"/A", true}, {"/A/bee.txt", false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].value(QStringLiteral("path")).toString(), QLatin1String(expected[i].path));
        EXPECT_EQ(entries[i].value(QStringLiteral("isDir")).toBool(), expected[i].isDir);
        EXPECT_TRUE(entries[i].value(QStringLiteral("isCopy")).toBool());
    }
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // hasFormat asks whether a format is offered without fetching its data, so these checks do not
    // set off an export themselves.
    for (const QString &format : {QVPasteProtectFileOutAppModel::FileUrlType,
                                  QVPasteProtectFileOutAppModel::CopiedFilesType,
                                  QVPasteProtectFileOutAppModel::CustomWriteType})
        EXPECT_TRUE(mime->hasFormat(format)) << format.toStdString();
    // The view points at the very object on the clipboard, not at a copy. The cut test checks that
    // the pointer becomes null once the clipboard is cleared.
    EXPECT_EQ(view->privateModel(), mime);
    EXPECT_TRUE(QVMainViewController::pasteboardHoldsVaultClipboard());
    EXPECT_TRUE(pasteOn());
    // Checking Paste's tests read no files: nothing was decoded.
    EXPECT_TRUE(QVMainViewController::pasteboardHoldsFileUrls());
    EXPECT_TRUE(QDir(QVPasteProtectFileOutAppModel::pasteCacheFolderPath()).isEmpty());

    // A cut writes the same entries marked as a cut.
    tab()->setSelectedFiles({top});
    view->cutAction(nullptr);
    ASSERT_EQ(vaultClipboard().size(), 1);
    EXPECT_FALSE(vaultClipboard()[0].value(QStringLiteral("isCopy")).toBool());
}

TEST_F(CommandsTest, ACutPastedMovesTheItemsThenClearsTheClipboardAndPastesOnce)
{
    if (IsSkipped())
        return;
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    const QVProtectFileWrapperPtr a = child(root, "A");
    tab()->setSelectedFiles({child(a, "bee.txt")});
    view->cutAction(nullptr);
    open(a);
    open(root);  // paste into the vault root

    view->pasteAction(nullptr);
    // The move starts after pasteAction returns, so both effects are awaited: the recorded run and
    // Paste going off with the emptied clipboard.
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 1 && !pasteOn(); }));
    const auto op = view->operated().first();
    EXPECT_EQ(op.paths, QStringList{"/A/bee.txt"});
    EXPECT_EQ(op.destination, "/");
    EXPECT_FALSE(op.isCopy);
    EXPECT_FALSE(QVMainViewController::pasteboardHoldsVaultClipboard());
    EXPECT_EQ(view->privateModel(), nullptr);  // the clipboard let it go
    // The tree shows the moved file later than the run is recorded, hence a second wait before /A
    // is listed.
    ASSERT_TRUE(waitFor([&] { return child(root, "bee.txt") != nullptr; }));
    EXPECT_EQ(childNames(a), (QStringList{"cat.txt", "sea.png"}));

    view->pasteAction(nullptr);
    // To show that nothing starts, the pool is drained first and the events it may have queued for
    // the main thread are run next. Counting earlier could miss a late second run.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->operated().size(), 1);
}

TEST_F(CommandsTest, ACopyPastesTwiceAndDropsAnItemGoneSinceTheCopy)
{
    if (IsSkipped())
        return;
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    const QVProtectFileWrapperPtr a = child(root, "A");
    tab()->setSelectedFiles({child(a, "bee.txt"), child(a, "sea.png")});
    view->copyAction(nullptr);
    open(root);

    view->pasteAction(nullptr);
    // The first paste is awaited before the second begins, so the two runs cannot overlap and the
    // counts 1 and 2 are each seen.
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 1; }));
    view->pasteAction(nullptr);
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 2; }));
    for (const auto &op : view->operated()) {
        EXPECT_EQ(op.paths, (QStringList{"/A/bee.txt", "/A/sea.png"}));
        EXPECT_TRUE(op.isCopy);
    }
    EXPECT_TRUE(QVMainViewController::pasteboardHoldsVaultClipboard());
    EXPECT_TRUE(pasteOn());

    // One item deleted meanwhile: the other is still pasted.
    bool removed = false;
    // The result is read right after the call, so the callback has to run before
    // removeProtectedFiles returns.
    vault.manager.removeProtectedFiles({child(a, "sea.png")},
                                       [&removed](const QVDiskResultObjct &r) { removed = r.isSuccess(); });
    ASSERT_TRUE(removed);
    view->pasteAction(nullptr);
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 3; }));
    // The clipboard still names both files. The missing sea.png is dropped when the paste looks
    // its items up, leaving bee.txt as the single path of the third run.
    EXPECT_EQ(view->operated().last().paths, QStringList{"/A/bee.txt"});
}

// A lock deletes the main view at any moment: the paste's worker only finds
// the items, and the run starts on the main thread if the view still lives.
TEST_F(CommandsTest, APasteStartsOnTheMainThreadAndNotAtAllOnceALockDeletedTheView)
{
    if (IsSkipped())
        return;
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    const QVProtectFileWrapperPtr a = child(root, "A");
    tab()->setSelectedFiles({child(root, "top.txt")});
    view->copyAction(nullptr);
    open(a);
    view->pasteAction(nullptr);
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 1; }));
    // The thread was noted inside the override, so this shows where the run was started and not
    // where the items were looked up.
    EXPECT_EQ(view->operated().first().thread, QCoreApplication::instance()->thread());

    tab()->setSelectedFiles({child(a, "bee.txt")});
    view->copyAction(nullptr);
    open(root);
    view->pasteAction(nullptr);
    // No events are processed between the paste and this reset, so a start queued for the main
    // thread cannot run before the view is gone.
    view.reset();  // the lock's teardown, while the paste's worker finds the items
    // Draining the pool and then the event queue gives a wrongly surviving start its chance to run
    // before the vault is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The root is held by the test itself, so it can still be read without the view. The tree is
    // checked here and the store on the next line, as a copy might show in one and not the other.
    EXPECT_EQ(child(root, "bee.txt"), nullptr);
    EXPECT_LT(fs_open("/bee.txt", FS_OPEN_READ, 0), 0) << "copied into the vault root";
}

TEST_F(CommandsTest, PasteTakesFilesOfTheFileManagerByTheirDecodedPathsAndOurEntryWins)
{
    const QString desktop = home.path(QStringLiteral("Desktop"));
    // "a%20b.txt" is a decoy: the URL of "a b.txt" is written with %20, so a path left undecoded
    // would name this other existing file.
    for (const char *name : {"a b.txt", "a%20b.txt", "plain.txt", "风景 图片.jpg"}) {
        QFile file(desktop + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray spaced = QUrl::fromLocalFile(desktop + "/a b.txt").toEncoded();
    const QByteArray plain = QUrl::fromLocalFile(desktop + "/plain.txt").toEncoded();
    const QString chineseName = desktop + QStringLiteral("/风景 图片.jpg");
    const QByteArray chinese = QUrl::fromLocalFile(chineseName).toEncoded();
    // Confirms that the URL really is escaped. Otherwise the first case would pass without any
    // decoding.
    ASSERT_TRUE(spaced.contains("%20"));
    open(vaultRoot());
    // A vault clipboard of another program (another copy of ours, on another
    // vault): its paths name nothing in this vault.
    const QByteArray entry = QCborValue(QCborArray{QCborMap{{QStringLiteral("path"), QStringLiteral("/top.txt")},
                                                            {QStringLiteral("isDir"), false},
                                                            {QStringLiteral("isCopy"), false}}})
                                 .toCbor();

    // One clipboard content, given as formats with their raw bytes, and the disk paths that a
    // paste should then encode, in order.
    struct Case {
        const char *what;
        QList<std::pair<QString, QByteArray>> formats;
        QStringList encoded;
    };
    // The uri-list rows end each line with CR LF, while the copied-files row starts with the word
    // "copy" and then has one URL per line. The rows that expect no paths cover a web address, a
    // comment line, and our own export marked by customWrite.to.pasteboard.
    const Case cases[] = {
        {"uri list", {{"text/uri-list", spaced + "\r\n" + plain + "\r\n"}, {"text/plain", "x"}},
         {desktop + "/a b.txt", desktop + "/plain.txt"}},
        {"copied files only", {{"x-special/gnome-copied-files", "copy\n" + plain + "\n" + chinese}},
         {desktop + "/plain.txt", chineseName}},
        {"names written unescaped", {{"text/uri-list", "file://" + chineseName.toUtf8() + "\r\n"}}, {chineseName}},
        {"not local files", {{"text/uri-list", "https://example.org/a\r\n# comment\r\n"}}, {}},
        {"our own export", {{"text/uri-list", plain}, {"customWrite.to.pasteboard", "1"}}, {}},
        {"another program's vault entry beside files",
         {{QVMainViewController::VaultClipboardType, entry}, {"text/uri-list", plain}},
         {desktop + "/plain.txt"}},
    };
    for (const Case &c : cases) {
        // A plain QMimeData, unlike the QVPasteProtectFileOutAppModel used further down, so a
        // vault entry on it does not come from this program's own copy. That row must fall back to
        // plain.txt.
        auto *mime = new QMimeData;
        for (const auto &[format, data] : c.formats)
            mime->setData(format, data);
        // The clipboard takes ownership of the object, which is why it is created with new and
        // never deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        // The recorded paths pile up over calls, so each case starts from an empty list.
        view->encoded.clear();
        view->pasteAction(nullptr);
        // Compared without a wait: files from the disk reach the override within pasteAction
        // itself, while a vault paste goes through a worker and is awaited below.
        EXPECT_EQ(view->encoded, c.encoded) << c.what;
    }

    // Files of the file manager and our own entry together: only ours.
    auto *mime = new QVPasteProtectFileOutAppModel;
    mime->setData("text/uri-list", plain);
    mime->setData(QVMainViewController::VaultClipboardType,
                  QCborValue(QCborArray{QCborMap{{QStringLiteral("path"), QStringLiteral("/top.txt")},
                                                 {QStringLiteral("isDir"), false},
                                                 {QStringLiteral("isCopy"), true}}})
                      .toCbor());
    QGuiApplication::clipboard()->setMimeData(mime);
    view->encoded.clear();
    // A folder other than the one holding top.txt is opened, so the recorded destination "/A"
    // shows that the paste follows the open folder.
    open(child(vaultRoot(), "A"));
    view->pasteAction(nullptr);
    ASSERT_TRUE(waitFor([this] { return view->operated().size() == 1; }));
    EXPECT_EQ(view->operated().first().paths, QStringList{"/top.txt"});
    EXPECT_EQ(view->operated().first().destination, "/A");
    EXPECT_TRUE(view->encoded.isEmpty());
}

TEST_F(CommandsTest, NewFolderAtTheRootAndInAFolderThenDeleted)
{
    // The top level holds only the vault root.
    view->createDir(nullptr);
    // No folder has been opened yet, so the command answers with a failure reminder instead of
    // asking for a name.
    EXPECT_TRUE(reminderShown(text("String_78"), QVReminderView::Failure));

    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    EXPECT_EQ(tab()->currentFolderPath(), "/");
    view->createDir(nullptr);
    ASSERT_EQ(lastPresented<QVSingleInputAlertView>()->pleaseHolderString(), text("String_79"));
    typeIntoInput(QStringLiteral("Made"));
    EXPECT_TRUE(reminderShown(text("String_80"), QVReminderView::Success));
    const QVProtectFileWrapperPtr made = child(root, "Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->filePath(), "/Made");
    EXPECT_TRUE(made->isDirectory());

    // The same name again is refused with the command's own text.
    view->createDir(nullptr);
    // The dialog accepts the name, and the refusal follows as a reminder once it is confirmed.
    typeIntoInput(QStringLiteral("Made"));
    EXPECT_TRUE(reminderShown(text("String_81"), QVReminderView::Failure));

    const QVProtectFileWrapperPtr a = child(root, "A");
    open(a);
    view->createDir(nullptr);
    typeIntoInput(QStringLiteral("Inner"));
    EXPECT_TRUE(reminderShown(text("String_80"), QVReminderView::Success));
    const QVProtectFileWrapperPtr inner = child(a, "Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->filePath(), "/A/Inner");

    // Delete: nothing without a selection; the question, then the result.
    tab()->setSelectedFiles({});
    view->deleteSelectedFiles(nullptr);
    // With nothing selected the command stops before its question, so no dialog of this type
    // exists yet and the one found below must be the new one.
    EXPECT_EQ(lastPresented<QVTwoBtnReminderView>(), nullptr);
    tab()->setSelectedFiles({inner});
    view->deleteSelectedFiles(nullptr);
    auto *question = lastPresented<QVTwoBtnReminderView>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->titleString(), text("String_94"));
    // The item is deleted when the question is confirmed. Presenting it alone changes nothing in
    // the vault.
    question->sureAction();
    EXPECT_TRUE(reminderShown(text("String_92"), QVReminderView::Success));
    EXPECT_EQ(childNames(a), (QStringList{"bee.txt", "cat.txt", "sea.png"}));

    // Made anew after the delete: the store lost the first one too.
    view->createDir(nullptr);
    typeIntoInput(QStringLiteral("Inner"));
    EXPECT_TRUE(reminderShown(text("String_80"), QVReminderView::Success));
}

TEST_F(CommandsTest, SaveToMakesTheNamedFolderUsesAnExistingOneAndRefusesABadName)
{
    const QString desktop = home.path(QStringLiteral("Desktop"));
    QDir(desktop).mkdir(QStringLiteral("Existing"));
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    tab()->setSelectedFiles({child(root, "top.txt")});
    // The computer area's node of Desktop, whose children it shows.
    // The computer area's roots are read after its view loaded.
    QVFileWrapperPtr desktopNode;
    // The predicate also stores the node it finds, so desktopNode is set once the wait succeeds.
    // It compares full paths, as other roots are listed too.
    ASSERT_TRUE(waitFor([&] {
        for (const QVFileWrapperPtr &r : view->computerFileVC()->treeTableRootFileArr())
            if (r->filePath() == desktop)
                desktopNode = r;
        return desktopNode != nullptr;
    }));
    desktopNode->allSubFileArray();  // shown before the folder is made

    view->saveSelectedFilesToPath(desktop + "/Fresh");
    ASSERT_TRUE(waitFor([this] { return view->decodeInto != nullptr; }));
    EXPECT_TRUE(QFileInfo(desktop + "/Fresh").isDir());
    EXPECT_EQ(view->decoded, QStringList{"/top.txt"});
    EXPECT_EQ(view->decodeInto->filePath(), desktop + "/Fresh");
    bool listed = false;
    // Compares the nodes and not their paths: the folder given to the decode must be the same
    // object that the computer area lists.
    for (const QVFileWrapperPtr &c : desktopNode->allSubFileArray())
        listed = listed || c == view->decodeInto;
    EXPECT_TRUE(listed);

    // Both records are cleared, or the next wait would end at once on the Fresh node.
    view->decodeInto.reset();
    view->decoded.clear();
    view->saveSelectedFilesToPath(desktop + "/Existing");
    ASSERT_TRUE(waitFor([this] { return view->decodeInto != nullptr; }));
    EXPECT_EQ(view->decodeInto->filePath(), desktop + "/Existing");
    // No second node for it (the area, which follows the disk, may list it
    // by now).
    qsizetype existing = 0;
    // Each match adds one, so the count is 0 when the area has not listed the folder, 1 when it
    // has, and 2 would mean a duplicate node.
    for (const QVFileWrapperPtr &c : desktopNode->allSubFileArray())
        existing += c->fileName() == QLatin1String("Existing");
    EXPECT_LE(existing, 1);

    view->decodeInto.reset();
    view->saveSelectedFilesToPath(desktop + "/bad*name");
    // The asterisk makes the name unacceptable. This is shown as a Notice where the other refusals
    // here are Failures, and neither a folder nor a decode follows.
    EXPECT_TRUE(reminderShown(text("String_85"), QVReminderView::Notice));
    EXPECT_FALSE(QFileInfo::exists(desktop + "/bad*name"));
    EXPECT_EQ(view->decodeInto, nullptr);
}

TEST_F(CommandsTest, AnExportThatFailsNamesTheFirstItemWithTheJoinerOfItsCount)
{
    // Nothing selected.
    tab()->setSelectedFiles({});
    view->copyAction(nullptr);
    EXPECT_TRUE(reminderShown(text("String_73"), QVReminderView::Failure));
    view->cutAction(nullptr);
    EXPECT_TRUE(reminderShown(text("String_73"), QVReminderView::Failure));

    // The export decodes through the shared session, which is signed out
    // here: every item fails when another program reads the files.
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    const QVProtectFileWrapperPtr top = child(root, "top.txt");
    const QVProtectFileWrapperPtr a = child(root, "A");
    struct Case {
        bool cut;
        QVProtectFileWrapperList files;
        QString expected;
    };
    // One item is joined to the text by a space and two by "...". The name is that of the first
    // selected item, so {top, a} gives "top.txt..." and {a, top} gives "A...".
    const Case cases[] = {
        {false, {top}, "top.txt " + text("String_143")},
        {false, {top, a}, "top.txt..." + text("String_143")},
        {true, {top}, "top.txt " + text("String_144")},
        {true, {a, top}, "A..." + text("String_144")},
    };
    for (const Case &c : cases) {
        tab()->setSelectedFiles(c.files);
        c.cut ? view->cutAction(nullptr) : view->copyAction(nullptr);
        // Asking for the data stands in for another program reading the files. The export runs on
        // this request and not on the copy or cut, and its bytes are ignored because the reminder
        // is what counts.
        QGuiApplication::clipboard()->mimeData()->data(QVPasteProtectFileOutAppModel::FileUrlType);
        EXPECT_TRUE(reminderShown(c.expected, QVReminderView::Failure)) << c.expected.toStdString();
    }
    // Nothing of a failed cut left the vault.
    EXPECT_NE(child(root, "top.txt"), nullptr);
}

TEST_F(CommandsTest, HistoryStepsLeaveSearchAndSetPasteByTheClipboardInsideTheVault)
{
    const QVProtectFileWrapperPtr root = vaultRoot();
    open(root);
    tab()->setSelectedFiles({child(root, "top.txt")});
    view->copyAction(nullptr);
    ASSERT_TRUE(pasteOn());
    // Search display is switched on before the step back and again before the jump to the top, so
    // each of them has to leave it by itself.
    tab()->setIsDisplaySrarchResult(true);

    view->goBackAction(nullptr);  // the top level: no paste there
    EXPECT_FALSE(tab()->isDisplaySrarchResult());
    EXPECT_FALSE(tab()->isEnterUSB());
    EXPECT_FALSE(pasteOn());
    view->goPreviousAction(nullptr);  // forward, into the vault root again
    EXPECT_TRUE(tab()->isEnterUSB());
    EXPECT_TRUE(pasteOn());
    tab()->setIsDisplaySrarchResult(true);
    view->goRootAction(nullptr);
    EXPECT_FALSE(tab()->isDisplaySrarchResult());
    // The top level lies above the vault root folder. Copy and Cut are off there as well as Paste.
    EXPECT_EQ(tab()->currentProtectFileWrapper(), tab()->rootProtectFileWrapper());
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockCopy)->isEnable());
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockCut)->isEnable());
}

TEST_F(CommandsTest, RenameShowsTheManagersTextOrResortsTheShownFolderAfterTheDialog)
{
    const QVProtectFileWrapperPtr a = child(vaultRoot(), "A");
    open(a);
    // Only with exactly one item selected.
    tab()->setSelectedFiles({child(a, "bee.txt"), child(a, "sea.png")});
    // Two items are selected, so the command ends without presenting its input dialog.
    view->renameAction(nullptr);
    EXPECT_EQ(lastPresented<QVSingleInputAlertView>(), nullptr);

    tab()->setSelectedFiles({child(a, "bee.txt")});
    view->renameAction(nullptr);
    EXPECT_EQ(lastPresented<QVSingleInputAlertView>()->pleaseHolderString(), text("String_95"));
    typeIntoInput(QStringLiteral("sea.png"));  // taken
    // The manager's answer arrives after the dialog was confirmed, so the reminder has to be
    // awaited before it is read.
    ASSERT_TRUE(waitFor([this] { return lastPresented<QVReminderView>() != nullptr; }));
    auto *refused = lastPresented<QVReminderView>();
    EXPECT_EQ(refused->privateType(), QVReminderView::Failure);
    // The wording comes from the manager, so the test asks for some text and not for a particular
    // one.
    EXPECT_FALSE(refused->privateTitle().isEmpty());
    refused->sureAction();
    // Closing takes effect later than sureAction returns, so the reminder has to be gone before
    // the next rename presents its own.
    ASSERT_TRUE(waitFor([this] { return lastPresented<QVReminderView>() == nullptr; }));

    // Renamed to a name sorting first: it moves to the front once re-sorted.
    tab()->setSelectedFiles({child(a, "cat.txt")});
    view->renameAction(nullptr);
    typeIntoInput(QStringLiteral("abc.txt"));
    EXPECT_TRUE(reminderShown(text("String_96"), QVReminderView::Success));
    QStringList order;
    ASSERT_TRUE(waitFor([&] {
        // Emptied at each poll, or the names of earlier polls would pile up and the comparison
        // could never match.
        order.clear();
        for (const auto &c : a->allSubFileArray())
            order.append(c->fileName());
        return order == QStringList{"abc.txt", "bee.txt", "sea.png"};
    })) << order.join(',').toStdString();
}

TEST_F(CommandsTest, TheAddFilesPickerChoosesFilesAndFoldersTogetherAndTheyAreEncoded)
{
    const QString desktop = home.path(QStringLiteral("Desktop"));
    QDir(desktop).mkdir(QStringLiteral("folder"));
    QFile file(desktop + "/file.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QVOpenPanel panel(desktop, text("String_82"));
    EXPECT_EQ(panel.promptButton()->text(), text("String_82"));
    QTreeView *tree = panel.treeView();
    // The tree's model fills in after the panel is created. Selecting before both rows are there
    // would miss the file or the folder.
    ASSERT_TRUE(waitFor([tree] { return tree->model()->rowCount(tree->rootIndex()) == 2; }));
    tree->selectAll();
    QStringList chosen;
    for (const QUrl &url : panel.URLs())
        chosen.append(url.toLocalFile());
    // The panel's order is not fixed, so both lists are sorted before comparing. "file.txt" comes
    // before "folder" because i sorts before o.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{desktop + "/file.txt", desktop + "/folder"}));
    const QString made = panel.makeNewFolder();
    EXPECT_TRUE(QFileInfo(made).isDir());

    open(vaultRoot());
    // The selection is read again after makeNewFolder, and the expected list is still the earlier
    // one, so the new folder must not have joined or replaced it.
    view->addFilesWithUrls(panel.URLs());
    view->encoded.sort();
    EXPECT_EQ(view->encoded, chosen);
    view->encoded.clear();
    view->addFilesWithUrls({});
    EXPECT_TRUE(view->encoded.isEmpty());
}

} // namespace
