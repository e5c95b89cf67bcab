// A real transfer run under X: signs into a trial vault on a temporary drive,
// shows the main view in a window, encodes a folder of a few hundred files
// and one large file with the progress dialog up, then encodes the folder
// again to meet a name conflict and answers the prompt with real clicks
// (xdotool). Screenshots of the screen (ImageMagick's import) at each step, in
// English and in Chinese. Not a test: a person runs it and reads the pictures
// and the timings it prints.
//   DISPLAY=:N transfer_run [output folder] [files] [MiB]   (defaults: ./transfer_run 300 300)
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVHoverButton.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVProgressAlertView.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVTransferRunner.h"
#include "QVTransmissionErrorView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

QString g_out;
int g_shot = 0;

void waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void capture(const QString &language, const QString &name)
{
    QCoreApplication::processEvents();
    const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(g_out).arg(++g_shot, 2, 10, QLatin1Char('0')).arg(language, name);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    QTextStream(stdout) << file << "\n";
}

// A real click at the centre of a widget, or at a point of it.
void click(QWidget *w, QPoint local = QPoint(-1, -1))
{
    const QPoint at = w->mapToGlobal(local.x() < 0 ? w->rect().center() : local);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

template <typename T>
T *presented(QVMainViewController *view)
{
    for (QVViewController *vc : view->presentedViewControllers())
        if (auto *t = qobject_cast<T *>(vc); t && !t->isBeingDismissed())
            return t;
    return nullptr;
}

void makeSource(const QString &home, int files, int mib)
{
    const QString batch = home + QStringLiteral("/Desktop/Batch");
    QDir().mkpath(batch + QStringLiteral("/inner"));
    for (int i = 0; i < files; ++i) {
        QFile f(QStringLiteral("%1/%2note-%3.txt").arg(batch, i % 3 == 0 ? QStringLiteral("inner/") : QString()).arg(i, 4, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(4096 + (i % 17) * 1024, char('a' + i % 26)));
    }
    QFile big(home + QStringLiteral("/Desktop/big.bin"));
    if (big.open(QIODevice::WriteOnly)) {
        QByteArray chunk(1024 * 1024, 0);
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 131) ^ (i >> 7));
        for (int i = 0; i < mib; ++i)
            big.write(chunk);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("transfer_run");
    const int files = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;
    const int mib = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 300;
    QDir().mkpath(g_out);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    for (const char *folder : {"Desktop", "Downloads", "Documents"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    makeSource(home.path(), files, mib);

    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        QTemporaryDir drive;
        bool ok = false;
        manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        manager.createAccountWithPassword(QStringLiteral("secret12"), QString(), [&](const QVDiskResultObjct &r) { ok = ok && r.isSuccess(); });
        manager.loginWithPassword(QStringLiteral("secret12"), [&](const QVDiskResultObjct &r) { ok = ok && r.isSuccess(); });
        if (!ok) {
            QTextStream(stderr) << "could not make the trial vault\n";
            return 1;
        }
        QVTool::shareTool().setLanguageName(language);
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
        waitUntil([&] { return loaded; }, 5000);
        waitUntil([] { return false; }, 800);
        const QVProtectFileWrapperPtr vaultRoot = tab->rootProtectFileWrapper()->allSubFileArray().first();

        const QVComputerItemList items{QVFileWrapper::initWithURL(QUrl::fromLocalFile(home.filePath(QStringLiteral("Desktop/Batch")))),
                                       QVFileWrapper::initWithURL(QUrl::fromLocalFile(home.filePath(QStringLiteral("Desktop/big.bin"))))};
        QElapsedTimer timer;
        timer.start();
        view->encodeSelectedComputerFiles(items, vaultRoot);
        // The progress dialog, once early and once with its estimate.
        waitUntil([&] { return presented<QVProgressAlertView>(view) != nullptr; }, 10000);
        waitUntil([] { return false; }, 700);  // faded in
        capture(language, QStringLiteral("progress"));
        waitUntil([&] {
            QVProgressAlertView *p = presented<QVProgressAlertView>(view);
            return !p || p->subTitle().contains(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_62")));
        }, 60000);
        waitUntil([&] {
            QVProgressAlertView *p = presented<QVProgressAlertView>(view);
            return !p || p->progress() > 0.4;
        }, 60000);
        if (presented<QVProgressAlertView>(view))
            capture(language, QStringLiteral("progress-estimate"));
        waitUntil([&] { return presented<QVReminderView>(view) != nullptr; }, 600000);
        QTextStream(stdout) << language << ": encoded " << files << " files and " << mib << " MiB in "
                            << timer.elapsed() << " ms\n";
        capture(language, QStringLiteral("done"));
        click(presented<QVReminderView>(view)->sureBtn());
        waitUntil([&] { return presented<QVReminderView>(view) == nullptr; }, 3000);

        // The same folder again: its name is taken.
        view->encodeSelectedComputerFiles({items.first()}, vaultRoot);
        waitUntil([&] { return presented<QVTransmissionErrorView>(view) != nullptr; }, 30000);
        QVTransmissionErrorView *prompt = presented<QVTransmissionErrorView>(view);
        if (!prompt) {
            QTextStream(stderr) << "no conflict prompt\n";
            return 1;
        }
        waitUntil([] { return false; }, 700);
        capture(language, QStringLiteral("conflict"));
        // On the box itself: the rest of the row is not the check box's.
        click(prompt->checkBoxBtn(), QPoint(8, prompt->checkBoxBtn()->height() / 2));
        waitUntil([] { return false; }, 300);
        capture(language, QStringLiteral("conflict-apply-to-all"));
        timer.restart();
        click(prompt->sureBtn());  // keep both
        waitUntil([&] { return presented<QVReminderView>(view) != nullptr; }, 120000);
        QTextStream(stdout) << language << ": answered \"keep both\", the run ended in " << timer.elapsed() << " ms\n";
        waitUntil([] { return false; }, 700);
        capture(language, QStringLiteral("conflict-answered"));
        click(presented<QVReminderView>(view)->sureBtn());
        // Inside the vault root: both copies of the folder.
        QVProtectTabViewController::enterFolderInHistory(tab->historyShowWrappers(), tab->currentShowWrapperContainer(),
                                                         vaultRoot);
        tab->enterFolderReaction(tab->currentPageIndex());
        waitUntil([] { return false; }, 1200);
        capture(language, QStringLiteral("vault-after"));
        window.close();
        manager.logOutComplate({});
    }
    return 0;
}
