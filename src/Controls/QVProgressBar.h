#pragma once
// A flat two-colour bar: the done part in the progress colour, the rest in
// the normal colour.
#include <QColor>
#include <QWidget>

class QVProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit QVProgressBar(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor progressColor() const { return m_progressColor; }
    void setProgressColor(const QColor &color) { m_progressColor = color; }
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &color) { m_normalColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    QColor m_progressColor{4, 188, 38};
    QColor m_normalColor{Qt::white};
};
