#pragma once
// Base of the screens that start work on the drive: while it runs they cover
// themselves with an input-swallowing overlay with a spinner in its centre.
#include "QVViewController.h"

#include <QColor>
#include <QPointer>

class QVClockTimer;
class QVActivityIndicator;
class QVUnableView;

class QVBaseViewController : public QVViewController
{
    Q_OBJECT

public:
    explicit QVBaseViewController(QWidget *parent = nullptr);
    ~QVBaseViewController() override;

    // Both made on first use and reused for every busy period.
    QVActivityIndicator *activityIndicator();
    QVUnableView *activityIndicatorDeskView();

    // Covers view (normally this one) and starts the spinner.
    void showActivityIndicatorOnView(QWidget *view);
    // Fades the spinner and removes the overlay a quarter second later.
    void stopActivityIndicator();
    // From a show on a view until the stop: the work under the cover runs.
    bool isActivityIndicatorShown() const { return m_busy; }
    // An invalid colour keeps the current one.
    void setIndicatorColor(const QColor &color);

    // Delay between a stop and the overlay's removal; 250 ms.
    static int removalDelayMs();
    static void setRemovalDelayMs(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreIndicator();

    QPointer<QVActivityIndicator> m_activityIndicator;
    QPointer<QVUnableView> m_activityIndicatorDeskView;
    QVClockTimer *m_removalTimer = nullptr;
    QPointer<QWidget> m_focusBeforeCover;
    bool m_busy = false;
};
