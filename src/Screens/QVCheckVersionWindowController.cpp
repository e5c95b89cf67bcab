#include "QVCheckVersionWindowController.h"

#include "QVCheckVersionView.h"

QVCheckVersionWindowController::QVCheckVersionWindowController(QWidget *parent)
    : QVWindowController(new QVCheckVersionView, parent)
{
}

QVCheckVersionView *QVCheckVersionWindowController::checkVersionView() const
{
    return static_cast<QVCheckVersionView *>(contentViewController());
}
