/*
 * Loads a controller's contents on first need and stacks controllers over one another. Presenting
 * records the presenter, the focused widget and a list entry, then leaves the showing to an
 * animator or does it directly. Dismissing takes the entry back, covers the panel and, without an
 * animator, goes straight to removeFromPresenter. Both notify the shared center last, when the
 * list is already up to date.
 */
#include "QVViewController.h"

#include "QVPresentAnimator.h"
#include "QVTool.h"
#include "QVUnableView.h"

#include <QApplication>
#include <QLabel>

QVPresentationCenter &QVPresentationCenter::shared()
{
    static QVPresentationCenter center;
    return center;
}

QVViewController::QVViewController(QWidget *parent) : QWidget(parent) {}

QVViewController::~QVViewController() = default;

void QVViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the two hooks run, so a show or load call made inside them does not load a second
    // time.
    m_viewLoaded = true;
    loadView();
    viewDidLoad();
}

void QVViewController::localizeInterfaceTexts(const QString &fileName)
{
    QVTool &tool = QVTool::shareTool();
    for (QLabel *label : findChildren<QLabel *>()) {
        if (!label->objectName().isEmpty())
            label->setText(tool.acquireInterfaceText(fileName, label->objectName(), label->text()));
    }
}

void QVViewController::setVisible(bool visible)
{
    if (visible)
        loadViewIfNeeded();
    QWidget::setVisible(visible);
}

void QVViewController::presentViewController(QVViewController *vc, QVPresentAnimator *animator)
{
    if (!vc || vc == this || vc->m_presentingViewController)
        return;
    vc->m_presentingViewController = this;
    vc->m_focusBeforePresentation = QApplication::focusWidget();
    m_presentedViewControllers.append(vc);
    // One deleted without a dismissal leaves the list too; look again once it is gone.
    connect(vc, &QObject::destroyed, &QVPresentationCenter::shared(), &QVPresentationCenter::notify,
            Qt::QueuedConnection);
    vc->loadViewIfNeeded();
    if (animator) {
        animator->setParent(vc);
        vc->m_animator = animator;
        animator->animatePresentationOfViewController(vc, this);
    } else {
        vc->setParent(this);
        vc->setGeometry(rect());
        vc->raise();
        vc->show();
    }
    QVPresentationCenter::shared().notify();
}

void QVViewController::dismissViewController(QVViewController *vc)
{
    if (!vc || vc->m_presentingViewController != this || vc->m_beingDismissed)
        return;
    vc->m_beingDismissed = true;
    // Off the list before any fade starts, so presentedViewControllers no longer reports a panel
    // on its way out.
    m_presentedViewControllers.removeAll(vc);

    // A fading panel must not answer a second click or key: cover it.
    auto *shield = new QVUnableView(vc);
    shield->setFollowsParentSize(true);
    shield->setGeometry(vc->rect());
    shield->show();
    shield->raise();
    shield->setFocus(Qt::OtherFocusReason);

    if (vc->m_animator) {
        vc->m_animator->animateDismissalOfViewController(vc, this);
    } else {
        vc->removeFromPresenter();
    }
    QVPresentationCenter::shared().notify();
}

void QVViewController::removeFromPresenter()
{
    hide();
    setParent(nullptr);
    if (m_focusBeforePresentation && m_focusBeforePresentation->isVisible())
        m_focusBeforePresentation->setFocus(Qt::OtherFocusReason);
    // Deferred, since this can run inside a click handler of the controller's own button.
    deleteLater();
}

QList<QVViewController *> QVViewController::presentedViewControllers() const
{
    QList<QVViewController *> list;
    for (const auto &vc : m_presentedViewControllers)
        if (vc)
            list.append(vc);
    return list;
}

bool QVViewController::dismissSelf()
{
    if (m_beingDismissed)
        return false;
    if (m_presentingViewController)
        m_presentingViewController->dismissViewController(this);
    // Set after asking the presenter, because dismissViewController returns at once when the flag
    // is already up. Without a presenter, this line alone stops a second run.
    m_beingDismissed = true;
    return true;
}
