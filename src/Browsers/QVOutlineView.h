#pragma once
// The folder tree's view: its disclosure marks are the closed and open
// folder images instead of the style's arrows. Its one column is as wide as
// the longest name it shows (at least the view's width), so a slim tree
// elides no name: a longer one scrolls sideways.
#include <QTreeView>

class QVOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit QVOutlineView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    // Widens or narrows the column to the names now shown.
    void fitColumnToNames();

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Fits once after a burst of changes, when the rows are laid out.
    void scheduleFit();

    bool m_fitPending = false;
};
