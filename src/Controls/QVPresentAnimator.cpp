#include "QVPresentAnimator.h"

#include "QVViewController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

QVPresentAnimator::QVPresentAnimator(QObject *parent) : QObject(parent) {}

static QGraphicsOpacityEffect *opacityEffectOf(QWidget *w)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    return effect;
}

void QVPresentAnimator::animatePresentationOfViewController(QVViewController *presented,
                                                            QVViewController *presenting)
{
    if (!presented || !presenting)
        return;
    auto *effect = opacityEffectOf(presented);
    effect->setOpacity(0.0);
    presented->setParent(presenting);
    presented->setGeometry(presenting->rect());
    // The presenter may be resized while the panel is up; keep covering it.
    presenting->installEventFilter(this);
    presented->raise();
    presented->show();
    presented->setFocus(Qt::OtherFocusReason);

    auto *fade = new QPropertyAnimation(effect, "opacity", presented);
    fade->setDuration(m_duration);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Once opaque the layer has done its work: left on, it repaints every
    // child through itself, and a child with an effect of its own (a panel's
    // shadow) then fails to draw while a spinner asks for frames.
    connect(fade, &QPropertyAnimation::finished, presented, [presented] {
        if (!presented->isBeingDismissed())
            presented->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QVPresentAnimator::animateDismissalOfViewController(QVViewController *presented, QVViewController *presenting)
{
    Q_UNUSED(presenting);
    if (!presented)
        return;
    auto *effect = opacityEffectOf(presented);
    auto *fade = new QPropertyAnimation(effect, "opacity", presented);
    fade->setDuration(m_duration);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, presented, [presented] { presented->removeFromPresenter(); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool QVPresentAnimator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        auto *presented = qobject_cast<QWidget *>(parent());
        if (presented && presented->parentWidget() == watched)
            presented->setGeometry(static_cast<QWidget *>(watched)->rect());
    }
    return QObject::eventFilter(watched, event);
}
