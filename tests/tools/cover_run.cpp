// A real run under X of what may start while something lies over the main
// view: with a long encode's progress up, and then with the format question
// up, it presses the menu shortcuts and opens the File, Edit and Tools menus
// and clicks their items with xdotool, screenshotting each step, and prints
// what lay over the view after each try (only the progress, or only the
// question, when nothing started). Then the dialog's own buttons are clicked
// and the menus are shown again. Not a test: a person runs it and reads the
// pictures and the lines it prints.
//   DISPLAY=:N cover_run [output folder] [MiB] [files]   (defaults: ./cover_run 6144 30000)
// The encode takes one file of that many MiB and a folder of that many small
// files, so it lasts while the tries go on.
#include "QVHoverButton.h"
#include "QVMainMenu.h"
#include "QVProgressAlertView.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "presented.h"
#include "real_run.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "vault_area.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QStyleFactory>

namespace {

void xdotool(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
    settle(120);
}

void clickAt(QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

void click(QWidget *w)
{
    clickAt(w->mapToGlobal(w->rect().center()));
}

// What lies over the view, by class, and whether the menu's items are on.
QString overView(QVMainViewController *view)
{
    QStringList names;
    for (QVViewController *vc : view->presentedViewControllers())
        names.append(QLatin1String(vc->metaObject()->className()));
    QStringList on;
    for (const char *id : {"addFile", "lock", "exist", "delete", "selecteAll", "backupData", "restoreData", "format"})
        if (QAction *item = QVMainMenu::sharedMainMenu().itemWithIdentifier(QString::fromLatin1(id)); item && item->isEnabled())
            on.append(QString::fromLatin1(id));
    return QStringLiteral("over the view: [%1]; items on: [%2]").arg(names.join(QLatin1Char(' ')), on.join(QLatin1Char(' ')));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ScreenShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("cover_run"));
    const int mib = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 6144;
    const int files = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 30000;
    TemporaryHome home;
    for (const char *folder : {"Desktop", "Downloads", "Documents"})
        QDir().mkpath(home.path(QString::fromLatin1(folder)));
    QFile big(home.path(QStringLiteral("Desktop/big.bin")));
    if (big.open(QIODevice::WriteOnly)) {
        // Random bytes do not deflate: the encode takes its time.
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(29).fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        for (int i = 0; i < mib; ++i)
            big.write(chunk);
        big.close();
    }
    const QString many = home.path(QStringLiteral("Desktop/many"));
    QDir().mkpath(many);
    for (int i = 0; i < files; ++i) {
        QFile f(QStringLiteral("%1/note-%2.txt").arg(many).arg(i, 5, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(1024, char('a' + i % 26)));
    }

    const QString language = QStringLiteral("en");
    TrialVault vault(TrialVault::SharedManager, {QStringLiteral("secret12"), QString()});
    if (!vault.isReady() || !vault.putFile("/keep.txt", "keep")) {
        QTextStream(stderr) << vault.failure() << "\n";
        return 1;
    }
    QVTool::shareTool().setLanguageName(language);
    MainWindowRun run;
    QVMainViewController *view = run.view;
    QVProtectTabViewController *tab = run.tab();
    run.show();
    settle(800);
    enterVaultFolder(tab, vaultRootFolder(tab));
    settle(600);
    tab->selectionReaction({0});  // keep.txt: delete, copy and cut are on
    const auto capture = [&shots, &language](const QString &name) { shots.take(language, name); };
    QTextStream out(stdout);
    const auto report = [&](const QString &step) {
        QCoreApplication::processEvents();
        out << step << ": " << overView(view) << "\n";
        out.flush();
    };
    report(QStringLiteral("nothing over the view"));

    // Opens a top-level menu of the bar by its identifier and clicks its
    // items in turn (each click on a disabled item leaves the menu open).
    const auto tryMenu = [&](const char *top, const QList<const char *> &ids, const QString &shot) {
        QMenuBar *bar = run.window.menuBar();
        QAction *topItem = QVMainMenu::sharedMainMenu().itemWithIdentifier(QString::fromLatin1(top));
        if (!topItem)
            return;
        clickAt(bar->mapToGlobal(bar->actionGeometry(topItem).center()));
        settle(300);
        capture(shot);
        QMenu *menu = topItem->menu();
        for (const char *id : ids) {
            QAction *item = QVMainMenu::findItem(menu, QString::fromLatin1(id));
            if (!item || !menu->isVisible())
                continue;
            clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
            report(QStringLiteral("  clicked %1 > %2").arg(QLatin1String(top), QLatin1String(id)));
        }
        if (QApplication::activePopupWidget())
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    };
    const auto tryEverything = [&](const QString &what) {
        for (const char *keys : {"ctrl+n", "ctrl+o", "Delete", "ctrl+a", "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+q"}) {
            xdotool({QStringLiteral("key"), QLatin1String(keys)});
            report(QStringLiteral("  pressed %1").arg(QLatin1String(keys)));
        }
        capture(what + QStringLiteral("-after-shortcuts"));
        tryMenu("mainItemSubOne", {"addFile", "saveFileTo", "lock", "exist"}, what + QStringLiteral("-file-menu"));
        tryMenu("mainItemSubTwo", {"delete", "selecteAll", "copy"}, what + QStringLiteral("-edit-menu"));
        tryMenu("mainItemSubFour", {"changePW", "backupData", "restoreData", "format"},
                what + QStringLiteral("-tools-menu"));
        capture(what + QStringLiteral("-after-menus"));
    };

    // 1. A long encode's progress.
    view->encodeSelectedComputerFiles({QVFileWrapper::initWithURL(QUrl::fromLocalFile(big.fileName())),
                                       QVFileWrapper::initWithURL(QUrl::fromLocalFile(many))},
                                      tab->currentProtectFileWrapper());
    waitFor([&] { return presented<QVProgressAlertView>(view) != nullptr; }, 20000);
    settle(700);
    capture(QStringLiteral("encode-progress"));
    report(QStringLiteral("encode's progress up"));
    tryEverything(QStringLiteral("encode"));
    if (QVProgressAlertView *progress = presented<QVProgressAlertView>(view)) {
        report(QStringLiteral("still encoding, progress %1").arg(progress->progress()));
        click(progress->cancelBtn());  // its own button
        settle(800);
        report(QStringLiteral("progress cancelled with its own button"));
    } else {
        out << "the encode ended before the tries were done: give more MiB\n";
    }
    capture(QStringLiteral("encode-cancelled"));
    while (QVReminderView *reminder = presented<QVReminderView>(view)) {
        click(reminder->sureBtn());
        settle(600);
    }

    // 2. The format question, opened from the Tools menu with a real click.
    tryMenu("mainItemSubFour", {"format"}, QStringLiteral("tools-menu-free"));
    waitFor([&] { return presented<QVTwoBtnReminderView>(view) != nullptr; }, 3000);
    settle(700);
    capture(QStringLiteral("format-question"));
    report(QStringLiteral("format question up"));
    tryEverything(QStringLiteral("format"));
    if (QVTwoBtnReminderView *question = presented<QVTwoBtnReminderView>(view)) {
        click(question->cancelBtn());  // "Don't Format"
        settle(800);
        report(QStringLiteral("question answered with its own button"));
    }
    tryMenu("mainItemSubFour", {}, QStringLiteral("tools-menu-back"));
    capture(QStringLiteral("back"));
    report(QStringLiteral("at the end"));
    run.window.close();
    return 0;
}
