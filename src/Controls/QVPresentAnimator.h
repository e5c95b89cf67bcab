#pragma once
// Lays a presented controller over its presenter and fades it in and out.
#include <QMarginsF>
#include <QObject>

class QVViewController;

class QVPresentAnimator : public QObject
{
    Q_OBJECT

public:
    explicit QVPresentAnimator(QObject *parent = nullptr);

    // Insets of the presented view; all zero, and no caller changes them.
    QMarginsF rectEdge() const { return m_rectEdge; }
    void setRectEdge(const QMarginsF &edge) { m_rectEdge = edge; }

    // Length of each fade; 500 ms.
    int duration() const { return m_duration; }
    void setDuration(int ms) { m_duration = ms; }

    void animatePresentationOfViewController(QVViewController *presented, QVViewController *presenting);
    // Fades out, then removes and deletes the presented controller.
    void animateDismissalOfViewController(QVViewController *presented, QVViewController *presenting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMarginsF m_rectEdge;
    int m_duration = 500;
};
