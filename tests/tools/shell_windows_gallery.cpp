// Renders the start-up, agreement, agreement-text, create-account,
// change-password and sign-in windows offscreen to PNG files, in English and
// in Chinese, with the account forms' tips and meter in use. Not a test: a
// person runs it and looks at the pictures.
//   shell_windows_gallery [output folder]   (default: ./shell_windows_gallery)
#include "AppDelegate.h"
#include "QVChangePWViewController.h"
#include "QVChoseLanguageView.h"
#include "QVClock.h"
#include "QVRegistViewController.h"
#include "QVSceneRegistry.h"
#include "QVScreensScenes.h"
#include "QVSecureTextField.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "QVloginViewController.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// Runs the event loop for ms, so repaints, timers and fades go on during the wait.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Unlike a picture of the screen, grab() renders the window itself, so other windows cannot cover
// it.
void save(QWidget *window, const QString &folder, const QString &name)
{
    pause(40);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (window->grab().save(path))
        QTextStream(stdout) << path << "\n";
    else
        QTextStream(stderr) << "could not write " << path << "\n";
}

// Builds a window from its registered identifier and shows it. registerScreensScenes() must have
// run before, and the identifier must be one it knows. The caller owns the window, which closes
// when the pointer goes out of scope.
std::unique_ptr<QVWindowController> open(const char *identifier)
{
    std::unique_ptr<QVWindowController> w(QVSceneRegistry::instantiate<QVWindowController>(QString::fromLatin1(identifier)));
    w->show();
    return w;
}

// The window's content controller as its concrete class. The cast gives null for a different
// class, and callers use the result unchecked, so Form has to match the identifier that was
// opened.
template <typename Form>
Form *form(QVWindowController *w)
{
    return qobject_cast<Form *>(w->contentViewController());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // create() returns null for a style it does not know. The palette is taken from the style too,
    // so the colours do not follow the desktop's theme.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shell_windows_gallery");
    QDir().mkpath(folder);
    registerScreensScenes();
    // The start-up page waits a second before it looks for the drive: keep it waiting.
    QVManualClock clock;
    AppDelegate delegate;

    for (const char *language : {"en", "zh-Hans"}) {
        QVTool::shareTool().setLanguageName(QString::fromLatin1(language));
        // Follows setLanguageName() on each pass, so it works with the new language.
        delegate.reSetPageLanguage();
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(language);
        for (const char *id : {"QVHelloWindowController", "QVAgreeProtocalWindow", "protocalWindow"}) {
            auto w = open(id);
            save(w.get(), folder, QString::fromLatin1(id) + suffix);
        }

        auto regist = open("QVRegistWindowController");
        auto *r = form<QVRegistViewController>(regist.get());
        // Typed key by key, so the field reacts as it does to a user; the tips and the meter
        // depend on that.
        QTest::keyClicks(r->secuTextFieldOne(), QStringLiteral("abc"));
        // Typing into the second field this way does not end editing in the first, so that is
        // reported by hand.
        r->controlTextDidEndEditing(r->secuTextFieldOne());
        // Differs from the first entry in its last letter, so the two do not match.
        QTest::keyClicks(r->secuTextFieldTwo(), QStringLiteral("abd"));
        save(regist.get(), folder, QStringLiteral("QVRegistWindowController-tips") + suffix);
        // Key clicks add to what is there: without clearing, the first field would read
        // "abcAbc123!@#xyz".
        r->secuTextFieldOne()->setText(QString());
        r->secuTextFieldTwo()->setText(QString());
        QTest::keyClicks(r->secuTextFieldOne(), QStringLiteral("Abc123!@#xyz"));
        r->controlTextDidEndEditing(r->secuTextFieldOne());
        QTest::keyClicks(r->secuTextFieldTwo(), QStringLiteral("Abc123!@#xyz"));
        save(regist.get(), folder, QStringLiteral("QVRegistWindowController-strong") + suffix);

        auto change = open("QVChangePWWindowController");
        auto *c = form<QVChangePWViewController>(change.get());
        QTest::keyClicks(c->currentPWTextField(), QStringLiteral("old123"));
        // The new password contains a space on purpose, to show how the form responds.
        QTest::keyClicks(c->thisPWTextField(), QStringLiteral("abc def"));
        save(change.get(), folder, QStringLiteral("QVChangePWWindowController") + suffix);

        auto main = open("QVMainWindowController");
        save(main.get(), folder, QStringLiteral("QVMainWindowController") + suffix);
        auto *login = form<QVloginViewController>(main.get());
        login->choseLanguageView()->clickedAction();
        // Leaves time for the list to open before the second picture of the same window.
        pause(300);
        save(main.get(), folder, QStringLiteral("QVMainWindowController-list") + suffix);
    }
    return 0;
}
