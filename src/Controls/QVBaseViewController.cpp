#include "QVBaseViewController.h"

#include "QVActivityIndicator.h"
#include "QVUnableView.h"

#include <QApplication>
#include <QEvent>

#include "QVClock.h"

namespace {
int g_removalDelayMs = 250;
constexpr int kIndicatorSide = 30;
}

int QVBaseViewController::removalDelayMs() { return g_removalDelayMs; }
void QVBaseViewController::setRemovalDelayMs(int ms) { g_removalDelayMs = ms; }

QVBaseViewController::QVBaseViewController(QWidget *parent) : QVViewController(parent)
{
    m_removalTimer = new QVClockTimer(this);
    m_removalTimer->setSingleShot(true);
    connect(m_removalTimer, &QVClockTimer::timeout, this, [this] {
        if (m_activityIndicatorDeskView && m_activityIndicatorDeskView->parentWidget()) {
            m_activityIndicatorDeskView->hide();
            m_activityIndicatorDeskView->setParent(nullptr);
            // Give the keyboard back to the field that had it before the cover.
            if (m_focusBeforeCover && m_focusBeforeCover->isVisible())
                m_focusBeforeCover->setFocus(Qt::OtherFocusReason);
        }
    });
}

QVBaseViewController::~QVBaseViewController()
{
    // The overlay may lie on a view that outlives this controller, and the
    // removal timer dies with it: take the overlay away now, whatever holds it.
    if (m_activityIndicatorDeskView && m_activityIndicatorDeskView->parentWidget() != this)
        delete m_activityIndicatorDeskView;
    // A spinner never placed on the overlay belongs to nobody else.
    if (m_activityIndicator && !m_activityIndicator->parentWidget())
        delete m_activityIndicator;
}

QVActivityIndicator *QVBaseViewController::activityIndicator()
{
    if (!m_activityIndicator) {
        m_activityIndicator = new QVActivityIndicator;
        m_activityIndicator->setColor(Qt::gray);
    }
    return m_activityIndicator;
}

QVUnableView *QVBaseViewController::activityIndicatorDeskView()
{
    if (!m_activityIndicatorDeskView) {
        m_activityIndicatorDeskView = new QVUnableView;
        m_activityIndicatorDeskView->installEventFilter(this);
    }
    return m_activityIndicatorDeskView;
}

void QVBaseViewController::showActivityIndicatorOnView(QWidget *view)
{
    // A removal still pending from the last stop would uncover this new busy period.
    m_removalTimer->stop();

    QVActivityIndicator *indicator = activityIndicator();
    QVUnableView *overlay = activityIndicatorDeskView();
    if (!indicator->parentWidget()) {
        indicator->setParent(overlay);
        indicator->show();
    }
    if (view) {
        overlay->setParent(view);
        overlay->setFollowsParentSize(true);
        overlay->setGeometry(view->rect());
        overlay->raise();
        overlay->show();
        QWidget *focus = QApplication::focusWidget();
        if (focus != overlay)
            m_focusBeforeCover = focus;
        overlay->setFocus(Qt::OtherFocusReason);
    }
    centreIndicator();
    indicator->startAnimation();
    if (view && !m_busy) {
        m_busy = true;
        QVPresentationCenter::shared().notify();
    }
}

void QVBaseViewController::stopActivityIndicator()
{
    activityIndicator()->stopAnimation();
    m_removalTimer->setInterval(g_removalDelayMs / 1000.0);
    m_removalTimer->start();
    if (m_busy) {
        m_busy = false;
        QVPresentationCenter::shared().notify();
    }
}

void QVBaseViewController::setIndicatorColor(const QColor &color)
{
    if (!color.isValid())
        return;
    activityIndicator()->setColor(color);
}

void QVBaseViewController::centreIndicator()
{
    if (!m_activityIndicator || !m_activityIndicatorDeskView
        || m_activityIndicator->parentWidget() != m_activityIndicatorDeskView)
        return;
    const QSize size = m_activityIndicatorDeskView->size();
    m_activityIndicator->setGeometry(size.width() / 2 - kIndicatorSide / 2, size.height() / 2 - kIndicatorSide / 2,
                                     kIndicatorSide, kIndicatorSide);
}

bool QVBaseViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The overlay's own destruction passes through here once it is only a QWidget:
    // look at the event first, so the overlay pointer is read only while it is whole.
    if (event->type() == QEvent::Resize && watched == m_activityIndicatorDeskView)
        centreIndicator();
    return QVViewController::eventFilter(watched, event);
}
