#pragma once
// An image button: its image follows hover and enable state, and it acts on
// mouse-up inside itself 0.1 s later, a second click replacing the pending send.
#include <QIcon>
#include <QLabel>
#include <QPointer>

#include <functional>

class QVDelayedClick;

class QVHoverImgBtn : public QLabel
{
    Q_OBJECT

public:
    using Action = std::function<void(QVHoverImgBtn *sender)>;
    using MouseBlock = std::function<void()>;

    explicit QVHoverImgBtn(QWidget *parent = nullptr);

    QIcon normalImg() const { return m_normalImg; }
    void setNormalImg(const QIcon &img);
    QIcon hoverImg() const { return m_hoverImg; }
    void setHoverImg(const QIcon &img);
    // Shown from the next refresh on.
    QIcon disableImg() const { return m_disableImg; }
    void setDisableImg(const QIcon &img) { m_disableImg = img; }

    bool isEnable() const { return m_isEnable; }
    void setIsEnable(bool enable);

    QObject *btnTaget() const { return m_btnTaget; }
    void setBtnTaget(QObject *target) { m_btnTaget = target; }
    void setBtnAction(Action action) { m_btnAction = std::move(action); }
    void setMouseHoverBlock(MouseBlock block) { m_mouseHoverBlock = std::move(block); }
    void setMouseOutBlock(MouseBlock block) { m_mouseOutBlock = std::move(block); }

    bool mouseIsIn() const { return m_mouseIsIn; }
    // The image on screen now.
    QIcon shownImg() const { return m_shownImg; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshImage();

    QIcon m_normalImg;
    QIcon m_hoverImg;
    QIcon m_disableImg;
    QIcon m_shownImg;
    bool m_isEnable = false;
    bool m_mouseIsIn = false;
    QPointer<QObject> m_btnTaget;
    Action m_btnAction;
    MouseBlock m_mouseHoverBlock;
    MouseBlock m_mouseOutBlock;
    QVDelayedClick *m_click = nullptr;
};
