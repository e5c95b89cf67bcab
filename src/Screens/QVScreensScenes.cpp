/*
 * Tells the scene registry how to build each window under a fixed text identifier. One template
 * covers the windows that wrap a separate page, and two plain lambdas cover the rest. Registering
 * builds no window in this code; the work sits in the factories.
 */
#include "QVScreensScenes.h"

#include "QVAboutUsWindowController.h"
#include "QVAgreeProtocalController.h"
#include "QVAgreeProtocalWindowController.h"
#include "QVChangePWViewController.h"
#include "QVChangePWWindowController.h"
#include "QVCheckVersionWindowController.h"
#include "QVHelloViewController.h"
#include "QVHelloWindowController.h"
#include "QVMainWindowController.h"
#include "QVProtocalDetailView.h"
#include "QVProtocalDetailWindowController.h"
#include "QVRegistViewController.h"
#include "QVRegistWindowController.h"
#include "QVSceneRegistry.h"
#include "QVloginViewController.h"

namespace {

// A window of class Window around a new, loaded page of class Page; fixed
// windows keep the page's size.
template <typename Window, typename Page>
void registerWindow(const char *identifier, bool fixedSize)
{
    // The flag is captured by value because the factory can run after registerWindow has returned.
    // Each call makes a new page and a new window.
    QVSceneRegistry::registerScene(QString::fromLatin1(identifier), [fixedSize]() -> QWidget * {
        auto *page = new Page;
        page->loadViewIfNeeded();
        auto *window = new Window(page);
        window->loadWindowIfNeeded();
        // The size is read after the window has loaded. A window that isn't fixed can grow but not
        // shrink below it.
        if (fixedSize)
            window->setFixedSize(window->size());
        else
            window->setMinimumSize(window->size());
        return window;
    });
}

} // namespace

void registerScreensScenes()
{
    registerWindow<QVHelloWindowController, QVHelloViewController>("QVHelloWindowController", true);
    // The identifier differs from the class name here and for "protocalWindow"; the registered
    // text is what counts.
    registerWindow<QVAgreeProtocalWindowController, QVAgreeProtocalController>("QVAgreeProtocalWindow", true);
    registerWindow<QVRegistWindowController, QVRegistViewController>("QVRegistWindowController", true);
    // The one templated window the user may enlarge.
    registerWindow<QVMainWindowController, QVloginViewController>("QVMainWindowController", false);
    registerWindow<QVChangePWWindowController, QVChangePWViewController>("QVChangePWWindowController", true);
    registerWindow<QVProtocalDetailWindowController, QVProtocalDetailView>("protocalWindow", true);
    QVSceneRegistry::registerScene(QStringLiteral("aboutUs"), [] { return new QVAboutUsWindowController; });
    QVSceneRegistry::registerScene(QStringLiteral("checkVersion"), [] { return new QVCheckVersionWindowController; });
}
