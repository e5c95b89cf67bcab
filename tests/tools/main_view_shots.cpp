// Shows the main view over a small trial vault in a real window, in each page
// mode and both languages, and takes a screenshot of the screen at each step
// with ImageMagick's import. Not a test: a person runs it under Xvfb and
// looks at the pictures.
//   DISPLAY=:N main_view_shots [output folder]   (default: ./main_view_shots)
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVHoverImgBtn.h"
#include "QVProtectPage.h"
#include "QVProtectTabViewController.h"
#include "QVTool.h"
#include "fs.h"

#include <QApplication>
#include <QDir>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

void waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets the window settle (spinners fade, the sort's delayed reload runs).
void settle(int ms = 1600)
{
    waitUntil([] { return false; }, ms);
}

void putFile(const char *path, int size)
{
    const QByteArray bytes(size, 'q');
    const fs_handle handle = fs_open(path, FS_OPEN_WRITE, static_cast<uint64_t>(bytes.size()));
    if (handle < 0)
        return;
    fs_write(handle, bytes.constData(), int(bytes.size()));
    fs_close(handle);
}

// The menu titles of the launch, in the current language.
void titleMenu(QMenu *root)
{
    struct Title {
        const char *id;
        const char *key;
    };
    const Title titles[] = {
        {"mainItemSubOne", "String_5"},  {"create", "String_6"},       {"createDir", "String_7"},
        {"addFile", "String_8"},         {"saveFileTo", "String_9"},   {"lock", "String_10"},
        {"exist", "String_11"},          {"mainItemSubTwo", "String_12"}, {"copy", "String_13"},
        {"cut", "String_14"},            {"paste", "String_15"},       {"rename", "String_16"},
        {"delete", "String_17"},         {"selecteAll", "String_19"},  {"mainItemSubThree", "String_20"},
        {"detailInfo", "String_21"},     {"list", "String_22"},        {"thumb", "String_23"},
        {"attribute", "String_24"},      {"mainItemSubFour", "String_25"}, {"changePW", "String_26"},
        {"backupData", "String_27"},     {"restoreData", "String_28"}, {"format", "String_162"},
        {"location", "String_29"},       {"timeout", "String_30"},     {"mainItemSubFive", "String_31"},
        {"updata", "String_32"},         {"about", "String_33"},
    };
    for (const Title &t : titles)
        if (QAction *item = QVMainMenu::findItem(root, QString::fromLatin1(t.id)))
            item->setText(QVTool::shareTool().acquireLocallizedStringFromKey(QString::fromLatin1(t.key)));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main_view_shots");
    QDir().mkpath(out);

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    // Something for the computer area to show.
    for (const char *folder : {"Desktop/Projects", "Downloads", "Documents"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    for (const char *name : {"Desktop/budget.xlsx", "Desktop/photo.jpg", "Desktop/readme.txt"}) {
        QFile file(home.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(4096, 'x'));
    }
    QTemporaryDir drive;
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    bool ok = false;
    manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
    manager.createAccountWithPassword(QStringLiteral("secret12"), QStringLiteral("hint"),
                                      [&](const QVDiskResultObjct &r) { ok = ok && r.isSuccess(); });
    manager.loginWithPassword(QStringLiteral("secret12"), [&](const QVDiskResultObjct &r) { ok = ok && r.isSuccess(); });
    if (!ok) {
        QTextStream(stderr) << "could not make the trial vault\n";
        return 1;
    }
    fs_mkdir("/Documents");
    fs_mkdir("/Photos");
    putFile("/Documents/plan.txt", 2048);
    putFile("/report.txt", 12000);
    putFile("/song.mp3", 3500000);
    putFile("/holiday.png", 820000);
    putFile("/archive.zip", 64000);
    putFile("/movie.mp4", 5200000);
    putFile("/notes.md", 900);

    int shot = 0;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        QVTool::shareTool().setLanguageName(language);
        titleMenu(QVMainMenu::sharedMainMenu().mainMenu());

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Quorvault"));
        QVMainMenu::sharedMainMenu().attachToWindow(&window);
        auto *view = new QVMainViewController;
        window.setCentralWidget(view);
        window.resize(1280, 800);
        window.move(0, 0);
        QVProtectTabViewController *tab = view->protectTabVC();
        bool loaded = false;
        QObject::connect(tab, &QVProtectTabViewController::treeLoaded, [&loaded](bool) { loaded = true; });
        window.show();
        waitUntil([&loaded] { return loaded; }, 5000);
        settle();

        // The top level, then inside the vault root.
        auto capture = [&](const QString &name) {
            settle();
            const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(out).arg(++shot, 2, 10, QLatin1Char('0'))
                                     .arg(language, name);
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
            QTextStream(stdout) << file << "\n";
        };
        capture(QStringLiteral("top-detail"));
        const QVProtectFileWrapperPtr root = tab->rootProtectFileWrapper()->allSubFileArray().first();
        QVProtectTabViewController::enterFolderInHistory(tab->historyShowWrappers(),
                                                         tab->currentShowWrapperContainer(), root);
        tab->enterFolderReaction(tab->currentPageIndex());
        capture(QStringLiteral("vault-detail"));
        tab->showWithIndex(QVProtectTabViewController::PageList);
        capture(QStringLiteral("vault-list"));
        tab->showWithIndex(QVProtectTabViewController::PageThumb);
        capture(QStringLiteral("vault-thumb"));
        tab->showWithIndex(QVProtectTabViewController::PageDetailList);
        settle();
        // One folder selected in the page, a dock tip shown, the context menu open.
        auto *page = static_cast<QVProtectPage *>(tab->page(QVProtectTabViewController::PageDetailList));
        page->itemView()->selectionModel()->select(page->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVHoverImgBtn *copy = view->dockButton(QVMainViewController::DockCopy);
        const QPointF inside(2, 2);
        QEnterEvent enter(inside, copy->mapToGlobal(inside), copy->mapToGlobal(inside));
        QCoreApplication::sendEvent(copy, &enter);
        capture(QStringLiteral("vault-selected-tip"));
        QMenu *menu = view->protectTabMenu();
        menu->popup(page->itemView()->viewport()->mapToGlobal(QPoint(120, 40)));
        capture(QStringLiteral("vault-context-menu"));
        menu->hide();
        window.close();
    }
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    return 0;
}
