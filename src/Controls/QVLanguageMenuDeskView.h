#pragma once
// The list panel of a drop-down list: grey, its lower corners rounded, with a
// white line along its upper edge.
#include <QWidget>

class QVLanguageMenuDeskView : public QWidget
{
    Q_OBJECT

public:
    explicit QVLanguageMenuDeskView(QWidget *parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    QWidget *lineView() const { return m_lineView; }

    // Moves the panel; the line is made by the first call and stays put.
    void upDataFrame(const QRect &frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_cornerRadius = 0;
    QWidget *m_lineView = nullptr;
};
