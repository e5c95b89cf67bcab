#include "QVMainViewController.h"
#include "QVSceneRegistry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The screens reach the main view only through its scene.
    QVSceneRegistry::registerScene(QStringLiteral("QVMainViewController"), [] { return new QVMainViewController; });
    return QApplication::exec();
}
