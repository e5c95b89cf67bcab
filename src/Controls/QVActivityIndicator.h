#pragma once
// The busy spinner: twelve fins whose head turns clockwise every 50 ms while
// the others fade; a stop lets every fin fade out before the timer ends.
#include <QColor>
#include <QList>
#include <QWidget>

class QTimer;

class QVActivityIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit QVActivityIndicator(QWidget *parent = nullptr);

    void startAnimation();
    // Only asks for the fade; the timer stops itself once every fin has faded.
    void stopAnimation();

    void setColor(const QColor &color);
    QColor foreColor() const { return m_foreColor; }
    void setBackgroundColor(const QColor &color);
    QColor backColor() const { return m_backColor; }

    bool isAnimating() const { return m_isAnimating; }
    bool isFadingOut() const { return m_isFadingOut; }
    int position() const { return m_position; }
    QList<QColor> finColors() const { return m_finColors; }
    bool hasTimer() const { return m_animationTimer != nullptr; }

    // One tick of the timer; public so a test can drive the spinner.
    void updateFrame();

    static constexpr int kFinCount = 12;
    static constexpr int kTickMs = 50;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void actuallyStartAnimation();
    void actuallyStopAnimation();

    int m_position = 0;
    QList<QColor> m_finColors;
    bool m_isFadingOut = false;
    bool m_isAnimating = false;
    QTimer *m_animationTimer = nullptr;
    QColor m_foreColor = Qt::black;
    QColor m_backColor = Qt::transparent;
};
