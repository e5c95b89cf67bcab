// A real transfer run under X: signs into a trial vault on a temporary drive,
// shows the main view in a window, encodes a folder of a few hundred files
// and one large file with the progress dialog up, then encodes the folder
// again to meet a name conflict and answers the prompt with real clicks
// (xdotool). Screenshots of the screen (ImageMagick's import) at each step, in
// English and in Chinese. Not a test: a person runs it and reads the pictures
// and the timings it prints.
//   DISPLAY=:N transfer_run [output folder] [files] [MiB]   (defaults: ./transfer_run 300 300)
#include "QVHoverButton.h"
#include "QVProgressAlertView.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVTransferRunner.h"
#include "QVTransmissionErrorView.h"
#include "presented.h"
#include "real_run.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "vault_area.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleFactory>

namespace {

// A real click at the centre of a widget, or at a point of it.
void click(QWidget *w, QPoint local = QPoint(-1, -1))
{
    const QPoint at = w->mapToGlobal(local.x() < 0 ? w->rect().center() : local);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void makeSource(const TemporaryHome &home, int files, int mib)
{
    const QString batch = home.path(QStringLiteral("Desktop/Batch"));
    QDir().mkpath(batch + QStringLiteral("/inner"));
    for (int i = 0; i < files; ++i) {
        QFile f(QStringLiteral("%1/%2note-%3.txt").arg(batch, i % 3 == 0 ? QStringLiteral("inner/") : QString()).arg(i, 4, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(4096 + (i % 17) * 1024, char('a' + i % 26)));
    }
    QFile big(home.path(QStringLiteral("Desktop/big.bin")));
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
    ScreenShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("transfer_run"));
    const int files = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;
    const int mib = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 300;
    TemporaryHome home;
    for (const char *folder : {"Desktop", "Downloads", "Documents"})
        QDir().mkpath(home.path(QString::fromLatin1(folder)));
    makeSource(home, files, mib);

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        const TrialVault vault(TrialVault::SharedManager, {QStringLiteral("secret12"), QString()});
        if (!vault.isReady()) {
            QTextStream(stderr) << vault.failure() << "\n";
            return 1;
        }
        QVTool::shareTool().setLanguageName(language);
        MainWindowRun run;
        QVMainViewController *view = run.view;
        QVProtectTabViewController *tab = run.tab();
        run.show();
        settle(800);
        const QVProtectFileWrapperPtr vaultRoot = vaultRootFolder(tab);
        const auto capture = [&shots, &language](const QString &name) { shots.take(language, name); };

        const QVComputerItemList items{QVFileWrapper::initWithURL(QUrl::fromLocalFile(home.path(QStringLiteral("Desktop/Batch")))),
                                       QVFileWrapper::initWithURL(QUrl::fromLocalFile(home.path(QStringLiteral("Desktop/big.bin"))))};
        QElapsedTimer timer;
        timer.start();
        view->encodeSelectedComputerFiles(items, vaultRoot);
        // The progress dialog, once early and once with its estimate.
        waitFor([&] { return presented<QVProgressAlertView>(view) != nullptr; }, 10000);
        settle(700);  // faded in
        capture(QStringLiteral("progress"));
        waitFor([&] {
            QVProgressAlertView *p = presented<QVProgressAlertView>(view);
            return !p || p->subTitle().contains(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_62")));
        }, 60000);
        waitFor([&] {
            QVProgressAlertView *p = presented<QVProgressAlertView>(view);
            return !p || p->progress() > 0.4;
        }, 60000);
        if (presented<QVProgressAlertView>(view))
            capture(QStringLiteral("progress-estimate"));
        waitFor([&] { return presented<QVReminderView>(view) != nullptr; }, 600000);
        QTextStream(stdout) << language << ": encoded " << files << " files and " << mib << " MiB in "
                            << timer.elapsed() << " ms\n";
        capture(QStringLiteral("done"));
        click(presented<QVReminderView>(view)->sureBtn());
        waitFor([&] { return presented<QVReminderView>(view) == nullptr; }, 3000);

        // The same folder again: its name is taken.
        view->encodeSelectedComputerFiles({items.first()}, vaultRoot);
        waitFor([&] { return presented<QVTransmissionErrorView>(view) != nullptr; }, 30000);
        QVTransmissionErrorView *prompt = presented<QVTransmissionErrorView>(view);
        if (!prompt) {
            QTextStream(stderr) << "no conflict prompt\n";
            return 1;
        }
        settle(700);
        capture(QStringLiteral("conflict"));
        // On the box itself: the rest of the row is not the check box's.
        click(prompt->checkBoxBtn(), QPoint(8, prompt->checkBoxBtn()->height() / 2));
        settle(300);
        capture(QStringLiteral("conflict-apply-to-all"));
        timer.restart();
        click(prompt->sureBtn());  // keep both
        waitFor([&] { return presented<QVReminderView>(view) != nullptr; }, 120000);
        QTextStream(stdout) << language << ": answered \"keep both\", the run ended in " << timer.elapsed() << " ms\n";
        settle(700);
        capture(QStringLiteral("conflict-answered"));
        click(presented<QVReminderView>(view)->sureBtn());
        // Inside the vault root: both copies of the folder.
        enterVaultFolder(tab, vaultRoot);
        settle(1200);
        capture(QStringLiteral("vault-after"));
        run.window.close();
    }
    return 0;
}
