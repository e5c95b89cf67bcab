#include "QVAboutUsWindowController.h"

#include "QVAboutUsView.h"

QVAboutUsWindowController::QVAboutUsWindowController(QWidget *parent)
    : QVWindowController(new QVAboutUsView, parent)
{
}

QVAboutUsView *QVAboutUsWindowController::aboutUsView() const
{
    return static_cast<QVAboutUsView *>(contentViewController());
}
