/*
 * Wraps a content widget as a window and leaves title, menu bar and size until the window is first
 * shown. show() ends in setVisible, which runs windowDidLoad before the window appears.
 */
#include "QVWindowController.h"

#include "QVMainMenu.h"

#include <QCloseEvent>
#include <QMenuBar>

QVWindowController::QVWindowController(QWidget *contentViewController, QWidget *parent)
    : QMainWindow(parent, parent ? Qt::Window : Qt::WindowFlags()), m_contentViewController(contentViewController)
{
    if (contentViewController)
        setCentralWidget(contentViewController);
}

QVWindowController::~QVWindowController() = default;

void QVWindowController::loadWindowIfNeeded()
{
    if (m_windowLoaded)
        return;
    // Set first, so a windowDidLoad that shows the window does not run again.
    m_windowLoaded = true;
    windowDidLoad();
}

void QVWindowController::windowDidLoad()
{
    setWindowTitle(QString::fromLatin1(productName));
    int barHeight = 0;
    if (showsMainMenu())
        barHeight = QVMainMenu::sharedMainMenu().attachToWindow(this)->sizeHint().height();
    if (m_contentViewController) {
        // A 600x400 page under a bar 25 high gives a 600x425 window.
        const QSize content = m_contentViewController->size().expandedTo(m_contentViewController->minimumSize());
        resize(content.width(), content.height() + barHeight);
    }
}

void QVWindowController::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

void QVWindowController::setParentWindow(QWidget *parentWindow)
{
    if (parentWindow == parentWidget())
        return;
    // setParent hides the widget, so a visible window has to be shown again.
    const bool shown = isVisible();
    setParent(parentWindow, windowFlags() | Qt::Window);
    if (shown)
        show();
}

void QVWindowController::setVisible(bool visible)
{
    if (visible)
        loadWindowIfNeeded();
    QMainWindow::setVisible(visible);
}

void QVWindowController::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // An override of the base handling may refuse the close; the owner then hears nothing.
    if (event->isAccepted())
        emit windowClosed();
}
