#pragma once
// The click rule of the drawn buttons: a left release inside the button sends
// its action 0.1 s later, and a second click within that time replaces the
// pending send, so a double click acts once.
#include <QObject>

#include <functional>

class QMouseEvent;
class QVClockTimer;
class QWidget;

class QVDelayedClick : public QObject
{
public:
    // `send` runs when the delay has passed; it checks again that there is
    // still something to send to.
    QVDelayedClick(QWidget *button, std::function<void()> send);

    // Takes the release; starts (or restarts) the delay when it is a left
    // release inside the button and `armed` says the button may act.
    void release(QMouseEvent *event, bool armed);

    // Shared by every drawn button; 100 ms.
    static int delayMs();
    static void setDelayMs(int ms);

private:
    QWidget *m_button;
    QVClockTimer *m_pending;
};
