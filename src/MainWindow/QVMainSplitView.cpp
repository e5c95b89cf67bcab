/*
 * Stacks panes with undrawn dividers and floats one tip bubble over them. The bubble is made on
 * first use and kept out of the pane list by childEvent, then resized, moved and raised for each
 * tip.
 */
#include "QVMainSplitView.h"

#include "QVMainSplitTipView.h"

#include <QChildEvent>

#include <cmath>

namespace {

// A divider that draws nothing.
class QVMainSplitHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

QVMainSplitView::QVMainSplitView(QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    setChildrenCollapsible(false);
    setHandleWidth(1);
}

void QVMainSplitView::childEvent(QChildEvent *event)
{
    // QSplitter adopts every child widget as a pane; the bubble floats over them.
    if (qobject_cast<QVMainSplitTipView *>(event->child())) {
        QFrame::childEvent(event);
        return;
    }
    QSplitter::childEvent(event);
}

QSplitterHandle *QVMainSplitView::createHandle()
{
    return new QVMainSplitHandle(orientation(), this);
}

QVMainSplitTipView *QVMainSplitView::tipView()
{
    if (!m_tipView) {
        // Not added as a pane: placed over the panes by hand.
        m_tipView = new QVMainSplitTipView;
        // Parented after construction: the child event arrives at once, and during the base
        // constructor the cast in childEvent would not yet recognise the bubble.
        m_tipView->setParent(this);
        m_tipView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_tipView->hide();
    }
    return m_tipView;
}

void QVMainSplitView::showTipViewWithString(const QString &tip, double x)
{
    QVMainSplitTipView *bubble = tipView();
    hideTipView();
    bubble->setTipString(tip);
    // An upper pane 48 high puts the bubble at y = 40.
    const int y = upSubView() ? upSubView()->height() - 8 : -8;
    bubble->move(static_cast<int>(std::lround(x - bubble->width() * 0.5)), y);
    bubble->show();
    bubble->raise();
}

void QVMainSplitView::hideTipView()
{
    if (m_tipView)
        m_tipView->hide();
}

bool QVMainSplitView::isTipShown() const
{
    // isHidden tests the bubble's own state, even while the window is not visible.
    return m_tipView && !m_tipView->isHidden();
}
