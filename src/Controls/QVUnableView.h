#pragma once
// An overlay that draws nothing and lets no mouse, wheel, key or hover input
// through to what lies below it.
#include <QWidget>

class QVUnableView : public QWidget
{
    Q_OBJECT

public:
    explicit QVUnableView(QWidget *parent = nullptr);

    // When set, the overlay keeps the size of the widget it lies on.
    bool followsParentSize() const { return m_followsParentSize; }
    void setFollowsParentSize(bool follows);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void watchParent();

    bool m_followsParentSize = false;
    QWidget *m_watched = nullptr;
};
