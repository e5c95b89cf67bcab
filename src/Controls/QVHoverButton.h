#pragma once
// A drawn text button with hover colours. It acts on mouse-up inside itself:
// the action is sent 0.1 s later, and a second click within that time
// replaces the pending send, so a double click acts once.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVDelayedClick;

class QVHoverButton : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void(QVHoverButton *sender)>;

    explicit QVHoverButton(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    double titleSize() const { return m_titleSize; }
    void setTitleSize(double size);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    QColor hoverTitleColor() const { return m_hoverTitleColor; }
    void setHoverTitleColor(const QColor &color);

    QColor normalBackColor() const { return m_normalBackColor; }
    void setNormalBackColor(const QColor &color);
    QColor hoverBackColor() const { return m_hoverBackColor; }
    void setHoverBackColor(const QColor &color);
    QColor disableBackColor() const { return m_disableBackColor; }
    void setDisableBackColor(const QColor &color);

    // Reaches the drawing at the next background refresh only.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }

    bool isEnable() const { return m_isEnable; }
    void setIsEnable(bool enable);

    // The action runs only while the target lives.
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    void setAction(Action action) { m_action = std::move(action); }

    bool mouseIsIn() const { return m_mouseIsIn; }

    // Delay between the release and the action; 100 ms.
    static int actionDelayMs();
    static void setActionDelayMs(int ms);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshBackground();
    void sendAction();

    QString m_title;
    double m_titleSize = 0;
    QColor m_titleColor;
    QColor m_hoverTitleColor;
    QColor m_privateColor;
    QColor m_normalBackColor;
    QColor m_hoverBackColor;
    QColor m_disableBackColor;
    double m_cornerRadius = 0;
    bool m_isEnable = false;
    bool m_mouseIsIn = false;
    QPointer<QObject> m_target;
    Action m_action;
    QVDelayedClick *m_click = nullptr;
    // What the background refresh last chose, as a layer would hold it.
    QColor m_layerColor;
    double m_layerRadius = 0;
};
