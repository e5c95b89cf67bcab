#pragma once
// A plain view that takes drags of computer items ("protectArea.to.computerArea")
// with the copy operation and, on a drop, only writes what it was given to the
// log. A layout may stand it wherever such drops should be seen and go nowhere.
#include <QWidget>

class QVAccessDragFileView : public QWidget
{
    Q_OBJECT

public:
    explicit QVAccessDragFileView(QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
