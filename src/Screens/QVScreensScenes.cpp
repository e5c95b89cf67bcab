#include "QVScreensScenes.h"

#include "QVAboutUsWindowController.h"
#include "QVCheckVersionWindowController.h"
#include "QVSceneRegistry.h"

void registerScreensScenes()
{
    QVSceneRegistry::registerScene(QStringLiteral("aboutUs"), [] { return new QVAboutUsWindowController; });
    QVSceneRegistry::registerScene(QStringLiteral("checkVersion"), [] { return new QVCheckVersionWindowController; });
}
