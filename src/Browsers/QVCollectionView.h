#pragma once
// The thumbnail grid: a list view in icon mode over a model of vault nodes,
// with a fixed grid, static items and extended selection, drawn by
// QVCollectionViewItem.
//
// sectionChangedBlock runs after every change of the selection: the user's
// clicks and the program's own settings through setSelectionIndexes(), which
// reports even when an empty selection replaces an empty one (Qt's selection
// model stays silent there).
//
// A double click on an item posts QVCollectionViewDoubleClickedNotificationName
// (QVCollectionViewItem.h) and changes no selection.
#include "QVCollectionDoubleClickView.h"

#include <QListView>

#include <functional>

class QVCollectionViewItem;

class QVCollectionView : public QListView
{
    Q_OBJECT

public:
    using SectionChangedBlock = std::function<void()>;

    explicit QVCollectionView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    SectionChangedBlock sectionChangedBlock() const { return m_sectionChangedBlock; }
    void setSectionChangedBlock(SectionChangedBlock block) { m_sectionChangedBlock = std::move(block); }

    // The selected item numbers, ascending.
    QList<int> selectionIndexes() const;
    // Replaces the selection by the given items and reports it.
    void setSelectionIndexes(const QList<int> &items);

    QVCollectionDoubleClickView &clickedView() { return m_clickedView; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void selectionDidChange(const QItemSelection &selected, const QItemSelection &deselected);
    void report();

    SectionChangedBlock m_sectionChangedBlock;
    QVCollectionDoubleClickView m_clickedView;
    QVCollectionViewItem *m_itemDelegate = nullptr;
    bool m_settingSelection = false;
};
