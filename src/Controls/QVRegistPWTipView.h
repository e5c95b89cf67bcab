#pragma once
// The tip bubble: a box with a small arrow centred on its upper edge, sized
// to its text.
#include <QColor>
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
    // A bubble of other colours (the main window's tip is black and white).
    QVRegistPWTipView(const QColor &fillColor, const QColor &textColor, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    QFont tipFont() const;

    QColor m_fillColor{239, 155, 149};
    QColor m_textColor{227, 9, 32};

    QString m_tipString;
    QSizeF m_strSize;
};
