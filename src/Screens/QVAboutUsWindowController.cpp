#include "QVAboutUsWindowController.h"

#include "QVAboutUsView.h"

namespace {

// Loaded before the window takes its size from it.
QVAboutUsView *loadedView()
{
    auto *view = new QVAboutUsView;
    view->loadViewIfNeeded();
    return view;
}

} // namespace

QVAboutUsWindowController::QVAboutUsWindowController(QWidget *parent)
    : QVWindowController(loadedView(), parent)
{
}

QVAboutUsView *QVAboutUsWindowController::aboutUsView() const
{
    return static_cast<QVAboutUsView *>(contentViewController());
}
