/*
 * Covers a widget and swallows its input by accepting the events itself. It also filters the
 * parent's events to follow its size when asked, and moves that filter along whenever it gets a
 * new parent.
 */
#include "QVUnableView.h"

#include <QEvent>

QVUnableView::QVUnableView(QWidget *parent) : QWidget(parent)
{
    // Holding the focus keeps keys away from the covered widgets.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves with no button held would not be delivered here.
    setMouseTracking(true);
    // A parent passed to the constructor is not seen by event() below, so it is watched from here.
    watchParent();
}

void QVUnableView::setFollowsParentSize(bool follows)
{
    m_followsParentSize = follows;
    // rect() starts at (0, 0), as a child's geometry needs: a parent of 300 by 200 is covered
    // fully wherever it lies.
    if (follows && parentWidget())
        setGeometry(parentWidget()->rect());
}

void QVUnableView::watchParent()
{
    if (m_watched == parentWidget())
        return;
    // Otherwise resizes of the former parent would keep reaching this overlay.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

bool QVUnableView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchParent();
        if (m_followsParentSize && parentWidget())
            setGeometry(parentWidget()->rect());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Accepting and returning true stops Qt from offering the event to the parent. For
        // ShortcutOverride it also makes the key arrive as an ordinary press instead of triggering
        // a shortcut.
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

bool QVUnableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize && m_followsParentSize)
        setGeometry(m_watched->rect());
    return QWidget::eventFilter(watched, event);
}

bool QVUnableView::focusNextPrevChild(bool)
{
    // Tab must not carry the focus out to a covered field.
    return true;
}
