#pragma once
// The folder tree's view: its disclosure marks are the closed and open
// folder images instead of the style's arrows.
#include <QTreeView>

class QVOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit QVOutlineView(QWidget *parent = nullptr);

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};
