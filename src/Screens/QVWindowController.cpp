/*
 * Puts one page into a top-level window without margins, fixes the window at the page's size and
 * reports each accepted close through windowClosed.
 */
#include "QVWindowController.h"

#include "QVViewController.h"

#include <QCloseEvent>
#include <QVBoxLayout>

QVWindowController::QVWindowController(QVViewController *content, QWidget *parent)
    : QWidget(parent, Qt::Window), m_content(content)
{
    setWindowTitle(QStringLiteral("Quorvault"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Loaded first, because the page's size is read next and becomes the window's fixed size.
    content->loadViewIfNeeded();
    const QSize size = content->size();
    layout->addWidget(content);
    setFixedSize(size);
}

QVWindowController::~QVWindowController() = default;

void QVWindowController::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

void QVWindowController::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit windowClosed();
}
