#pragma once
// A panel filled with one colour inside an outline whose chosen corners are
// rounded (corner bits of QVTool::setCornerWithType).
#include <QColor>
#include <QWidget>

class QVCornerCustomView : public QWidget
{
    Q_OBJECT

public:
    explicit QVCornerCustomView(QWidget *parent = nullptr);

    void setCornerValue(double radius, const QColor &backColor, qint64 cornerType);

    double corner() const { return m_corner; }
    // Nothing is drawn while it is invalid.
    QColor backColor() const { return m_backColor; }
    qint64 type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_corner = 0;
    QColor m_backColor;
    qint64 m_type = 0;
};
