// Shows the main view over a small trial vault in a real window, in each page
// mode and both languages, and takes a screenshot of the screen at each step
// with ImageMagick's import. Not a test: a person runs it under Xvfb and
// looks at the pictures.
//   DISPLAY=:N main_view_shots [output folder]   (default: ./main_view_shots)
#include "QVHoverImgBtn.h"
#include "QVProtectPage.h"
#include "QVTool.h"
#include "real_run.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "vault_area.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QMenuBar>
#include <QStyleFactory>

namespace {

// Long enough for spinners to fade and the sort's delayed reload to run.
constexpr int kSettle = 1600;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ScreenShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main_view_shots"));

    TemporaryHome home;
    // Something for the computer area to show.
    for (const char *folder : {"Desktop/Projects", "Downloads", "Documents"})
        QDir().mkpath(home.path(QString::fromLatin1(folder)));
    for (const char *name : {"Desktop/budget.xlsx", "Desktop/photo.jpg", "Desktop/readme.txt"}) {
        QFile file(home.path(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(4096, 'x'));
    }
    TrialVault vault(TrialVault::SharedManager);
    vault.mkdir("/Documents");
    vault.mkdir("/Photos");
    const struct {
        const char *path;
        int size;
    } files[] = {{"/Documents/plan.txt", 2048}, {"/report.txt", 12000},   {"/song.mp3", 3500000},
                 {"/holiday.png", 820000},      {"/archive.zip", 64000}, {"/movie.mp4", 5200000},
                 {"/notes.md", 900}};
    for (const auto &f : files)
        vault.putFile(f.path, QByteArray(f.size, 'q'));
    if (!vault.isReady()) {
        QTextStream(stderr) << vault.failure() << "\n";
        return 1;
    }

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        QVTool::shareTool().setLanguageName(language);

        MainWindowRun run;
        QVMainViewController *view = run.view;
        QVProtectTabViewController *tab = run.tab();
        run.show();
        settle(kSettle);

        // The top level, then inside the vault root.
        auto capture = [&](const QString &name) {
            settle(kSettle);
            shots.take(language, name);
        };
        capture(QStringLiteral("top-detail"));
        enterVaultFolder(tab, vaultRootFolder(tab));
        capture(QStringLiteral("vault-detail"));
        tab->showWithIndex(QVProtectTabViewController::PageList);
        capture(QStringLiteral("vault-list"));
        tab->showWithIndex(QVProtectTabViewController::PageThumb);
        capture(QStringLiteral("vault-thumb"));
        tab->showWithIndex(QVProtectTabViewController::PageDetailList);
        settle(kSettle);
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
        run.window.close();
    }
    return 0;
}
