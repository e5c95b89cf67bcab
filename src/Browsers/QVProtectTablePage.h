#pragma once
// The two table pages of the vault area (list and detail list): a table
// under the sortable header, rows painted as list rows, and the context-menu
// rule before the menu opens.
#include "QVProtectPage.h"
#include "QVTableHeaderView.h"

#include <QTableView>

class QVCellView;

class QVProtectTablePage : public QVProtectPage, public QVTableHeaderViewDelegate
{
    Q_OBJECT

public:
    QTableView *tableView() const { return m_tableView; }
    QVTableHeaderView *headerView() const { return m_headerView; }

    QAbstractItemView *itemView() const override;
    QList<int> selectedRows() const override;
    QVProtectDropPosition dropPositionAt(const QPoint &point) const override;

    // The rule before the menu opens at a point of the table's viewport: a
    // row outside the selection becomes the selection alone, a row inside it
    // keeps it, and no row clears it.
    void menuWillOpen(const QPoint &point);

    void tableHeaderView(QVTableHeaderView *headerView, qint64 sortDataByType) override;

protected:
    // cells: one per column identifier, owned by the page.
    QVProtectTablePage(const QStringList &columnIdentifiers, const QList<QVCellView *> &cells,
                       const char *sortLogFormat, QWidget *parent);

private:
    QTableView *m_tableView = nullptr;
    QVTableHeaderView *m_headerView = nullptr;
    const char *m_sortLogFormat;
};
