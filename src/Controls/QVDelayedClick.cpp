/*
 * Holds one single-shot timer per button, started by an accepted release and connected to the send
 * callback, with a delay shared by all instances.
 */
#include "QVDelayedClick.h"

#include <QMouseEvent>
#include "QVClock.h"

#include <QWidget>

namespace {
int g_delayMs = 100;
}

int QVDelayedClick::delayMs() { return g_delayMs; }
void QVDelayedClick::setDelayMs(int ms) { g_delayMs = ms; }

QVDelayedClick::QVDelayedClick(QWidget *button, std::function<void()> send)
    : QObject(button), m_button(button), m_pending(new QVClockTimer(this))
{
    m_pending->setSingleShot(true);
    connect(m_pending, &QVClockTimer::timeout, this, std::move(send));
}

void QVDelayedClick::release(QMouseEvent *event, bool armed)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_button->rect().contains(event->position().toPoint()))
        return;
    if (!armed)
        return;
    // The interval is given in seconds: 100 ms becomes 0.1, where an integer division would give
    // 0.
    m_pending->setInterval(g_delayMs / 1000.0);
    m_pending->start();
}
