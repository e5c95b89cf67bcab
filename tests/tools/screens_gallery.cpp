// Renders the about and version panels, the settings dialogs and every page of
// the restore wizard offscreen to PNG files, in English and in Chinese. Not a
// test: a person runs it and looks at the pictures.
//   screens_gallery [output folder]   (default: ./screens_gallery)
#include "QVAboutUsView.h"
#include "QVAboutUsWindowController.h"
#include "QVBaseViewController.h"
#include "QVCheckVersionView.h"
#include "QVCheckVersionWindowController.h"
#include "QVChoseLanguageView.h"
#include "QVClock.h"
#include "QVLocationSettingView.h"
#include "QVPresentAnimator.h"
#include "QVRsumeDataView.h"
#include "QVTimeoutSettingView.h"
#include "QVTool.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Output folder, set once in main() before the first picture.
QString g_out;
// Language part of each file name, changed by main() on each language pass. save() turns "about"
// into about_en.png and then about_zh-Hans.png, which keeps the second pass from overwriting the
// first.
QString g_suffix;

// Waits while events are still handled, so timers, fades and repaints go on; a plain sleep would
// freeze them.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget *w, const QString &name)
{
    pause(30);
    const QString path = QDir(g_out).filePath(name + g_suffix + QStringLiteral(".png"));
    // What the window shows, from the screen: rendering the widget again
    // would repaint the fade's layers while a spinner asks for frames.
    const QPixmap shot = w->screen()->grabWindow(w->winId());
    // The screen grab needs a window that is already shown. If it yields nothing, the widget is
    // rendered with grab() instead.
    if (!(shot.isNull() ? w->grab() : shot).save(path))
        QTextStream(stderr) << "could not write " << path << "\n";
    else
        QTextStream(stdout) << path << "\n";
}

// A plain screen for the dialogs to cover.
std::unique_ptr<QVViewController> screen()
{
    auto vc = std::make_unique<QVViewController>();
    vc->resize(640, 460);
    vc->setAutoFillBackground(true);
    QPalette pal = vc->palette();
    pal.setColor(QPalette::Window, QColor(210, 214, 220));
    vc->setPalette(pal);
    return vc;
}

// Presents the dialog over a screen, lets it settle, then runs each step
// and saves a picture after it.
void presentAndSave(QVViewController *dialog,
                    const std::vector<std::pair<QString, std::function<void()>>> &steps)
{
    // The screen lives until this function returns, so all steps run while the dialog is still
    // laid over it.
    std::unique_ptr<QVViewController> vc = screen();
    vc->show();
    auto *animator = new QVPresentAnimator;
    animator->setDuration(50);
    vc->presentViewController(dialog, animator);
    pause(150);
    // Steps build on each other: each starts from the state the one before left, so their order is
    // part of the result.
    for (const auto &[name, step] : steps) {
        // An empty step means "picture of the state as it is". Calling an empty std::function
        // would throw, hence the test.
        if (step)
            step();
        pause(350);
        save(vc.get(), name);
    }
}

void panels()
{
    QVAboutUsWindowController about;
    about.makeKeyAndOrderFront();
    save(&about, QStringLiteral("about"));

    // Time for the version panel is moved by hand, so the first picture shows it still waiting and
    // the full wait need not be sat through.
    QVManualClock clock;
    QVCheckVersionWindowController version;
    version.makeKeyAndOrderFront();
    save(&version, QStringLiteral("version_waiting"));
    clock.advance(QVCheckVersionView::kWaitSeconds);
    // The cover's removal delay runs on the same clock.
    clock.advance(QVBaseViewController::removalDelayMs() / 1000.0);
    // Real time, unlike the two advances above, so the event loop can carry out what they set off.
    pause(400);
    save(&version, QStringLiteral("version_message"));
}

void settings()
{
    auto *location = new QVLocationSettingView;
    presentAndSave(location, {{QStringLiteral("backup_settings"), {}},
                              {QStringLiteral("backup_settings_list_open"),
                               [location] { location->backUpLocationView()->clickedAction(); }},
                              {QStringLiteral("backup_settings_changed"), [location] {
                                   // Picks from the list that the previous step opened, then
                                   // changes the auto-save number, so one picture shows both
                                   // changes.
                                   location->backUpLocationView()->chooseRow(0);
                                   location->turnUpAutoSaveNumb();
                               }}});
    presentAndSave(new QVTimeoutSettingView, {{QStringLiteral("lock_timeout"), {}}});
}

// Walks one wizard through its pages in order. Pages 1 to 3 are reached through the wizard's own
// next actions; pages 4 and 5 are shown by number, so no restore has to run for their pictures.
void wizard()
{
    auto *w = new QVRsumeDataView;
    presentAndSave(w, {
        {QStringLiteral("restore_1_source"), {}},
        {QStringLiteral("restore_1_source_list"), [w] { w->selectedRsumeDesBtn()->clickedAction(); }},
        {QStringLiteral("restore_1_source_chosen"), [w] { w->selectedRsumeDesBtn()->chooseRow(0); }},
        {QStringLiteral("restore_2_backups"), [w] {
             w->pageOneNextAction();
             // Gives the second page time to appear before a row is selected in its table.
             pause(400);
             // Rows count from 0, so this is the second one. makeBackups() has to leave at least
             // two backups for it.
             w->pageTwoTableView()->selectRow(1);
         }},
        {QStringLiteral("restore_3_confirm"), [w] { w->pageTwoNextAction(); }},
        {QStringLiteral("restore_4_progress"), [w] {
             w->showPageWithPageNumber(4);
             // Made-up figures that put the page partway through.
             w->showRestoreProgress(1000, 423);
         }},
        {QStringLiteral("restore_5_done"), [w] { w->showPageWithPageNumber(5); }},
        {QStringLiteral("restore_5_failed"), [w] {
             // The failed state is the same page 5 with its two texts replaced.
             w->pageFiveTitle()->setText(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_123")));
             w->pageFiveSubTitle()->setText(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_124")));
         }},
    });
}

// Three backups under a temporary home for the wizard's list.
void makeBackups(const QString &home)
{
    const char *const dates[] = {"2026-12-01 09:30:00", "2026-12-08 18:05:12", "2026-12-15 07:41:55"};
    int i = 0;
    for (const char *date : dates) {
        const QString folder = QStringLiteral("%1/Documents/Quorvel/Backup/%2").arg(home, QLatin1String(date));
        // Opening a file for writing does not create its folder, so the whole path is made first.
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/index"));
        // Each backup is larger than the last: 716800, 1433600 and 2150400 bytes, so the sizes can
        // be told apart.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray((++i) * 700 * 1024, 'x'));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object, so the folder is removed only after that is gone.
    QTemporaryDir home;
    // Home lookups now lead to the temporary folder and find the made-up backups. It is set before
    // QApplication and any view exist.
    qputenv("HOME", home.path().toUtf8());
    // If set, this would take precedence over the data folder derived from HOME.
    qunsetenv("XDG_DATA_HOME");
    makeBackups(home.path());

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens_gallery");
    if (!QDir().mkpath(g_out)) {
        QTextStream(stderr) << "cannot make " << g_out << "\n";
        return 1;
    }
    for (const char *language : {"en", "zh-Hans"}) {
        // The language is set before the views are built; each pass builds all of them anew.
        QVTool::shareTool().setLanguageName(QString::fromLatin1(language));
        g_suffix = QStringLiteral("_") + QString::fromLatin1(language);
        panels();
        settings();
        wizard();
    }
    return 0;
}
