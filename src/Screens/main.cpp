#include "QVMainViewController.h"
#include "QVSceneRegistry.h"
#include "QVScreensScenes.h"
#include "QVVersion.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVAULT_SHORT_VERSION));
    registerScreensScenes();
    // The screens reach the main view only through its scene.
    QVSceneRegistry::registerScene(QStringLiteral("QVMainViewController"), [] { return new QVMainViewController; });
    return QApplication::exec();
}
