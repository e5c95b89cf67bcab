#pragma once
// The tip bubble: a box with a small arrow centred on its upper edge, sized
// to its text.
#include <QSizeF>
#include <QString>
#include <QWidget>

class QVRegistPWTipView : public QWidget
{
    Q_OBJECT

public:
    explicit QVRegistPWTipView(QWidget *parent = nullptr);

    QString tipString() const { return m_tipString; }
    // Empty text is ignored. Otherwise the bubble takes the size of the text
    // plus its margins, at (0, 0); the caller places it afterwards.
    void setTipString(const QString &tip);
    QSizeF strSize() const { return m_strSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont tipFont() const;

    QString m_tipString;
    QSizeF m_strSize;
};
