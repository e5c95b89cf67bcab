/*
 * Paints its whole area yellow by filling the background from a palette with a changed window
 * colour.
 */
#include "QVProtectMainViewController.h"

QVProtectMainViewController::QVProtectMainViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QVProtectMainViewController"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    setPalette(palette);
}
