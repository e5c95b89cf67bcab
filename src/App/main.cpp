/*
 * Sets up the Qt application, registers the scenes, gives the login view a way to hand the main
 * view its dismiss block, and then runs the event loop. The registrations come before the
 * delegate's launch call, so the scenes can be looked up by name from its first step on.
 */
#include "AppDelegate.h"
#include "QVMainViewController.h"
#include "QVSceneRegistry.h"
#include "QVScreensScenes.h"
#include "QVVersion.h"
#include "QVWidgetProbe.h"
#include "QVloginViewController.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvault"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVAULT_SHORT_VERSION));
    registerScreensScenes();
    // The screens reach the main view only through its scene, since they do
    // not link the main window.
    QVSceneRegistry::registerScene(QStringLiteral("QVMainViewController"), [] { return new QVMainViewController; });
    QVloginViewController::setMainViewDismissBlockSetter(
        [](QWidget *mainView, QVloginViewController::DismissBlock dismissBlock) {
            // A widget of another class is left alone and its block is dropped.
            if (auto *vc = qobject_cast<QVMainViewController *>(mainView))
                vc->setDismissBlock(std::move(dismissBlock));
        });
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVWidgetProbe::startFromEnvironment();
    return QApplication::exec();
}
