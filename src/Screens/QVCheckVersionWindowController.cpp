#include "QVCheckVersionWindowController.h"

#include "QVCheckVersionView.h"

namespace {

// Loaded before the window takes its size from it.
QVCheckVersionView *loadedView()
{
    auto *view = new QVCheckVersionView;
    view->loadViewIfNeeded();
    return view;
}

} // namespace

QVCheckVersionWindowController::QVCheckVersionWindowController(QWidget *parent)
    : QVWindowController(loadedView(), parent)
{
}

QVCheckVersionView *QVCheckVersionWindowController::checkVersionView() const
{
    return static_cast<QVCheckVersionView *>(contentViewController());
}
