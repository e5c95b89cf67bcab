/*
 * Shows the children of a vault folder as rows of a table with one cell delegate per column. The
 * constructor builds the view and wires its signals; selection changes, double clicks, context
 * menus and header clicks then drive the other methods. Row numbers link view and data: they index
 * the page's model, from which a double click fetches its node.
 */
#include "QVProtectTablePage.h"

#include "QVCellView.h"

#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

QVProtectTablePage::QVProtectTablePage(const QStringList &columnIdentifiers, const QList<QVCellView *> &cells,
                                       const char *sortLogFormat, QWidget *parent)
    : QVProtectPage(columnIdentifiers, parent), m_sortLogFormat(sortLogFormat)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(this);
    m_headerView = new QVTableHeaderView(m_tableView);
    m_tableView->setHorizontalHeader(m_headerView);
    layout->addWidget(m_tableView);

    // Has to precede the column sizing and the selection connection below: a QTableView has no
    // columns and no selection model until a model is set.
    adoptView(m_tableView);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setWordWrap(false);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(24);
    m_tableView->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    m_headerView->setSectionsMovable(false);  // columns cannot be reordered
    m_headerView->setMinimumSectionSize(60);
    m_headerView->setHeaderDelegate(this);
    m_headerView->setIsSupportSort(true);
    // Cell c draws column c, so the cells must come in the order of columnIdentifiers. The view
    // does not own its delegates; the page does, as their parent.
    for (int c = 0; c < cells.size(); ++c) {
        cells.at(c)->setParent(this);
        m_tableView->setItemDelegateForColumn(c, cells.at(c));
    }
    // The name takes the room the date and size leave.
    m_headerView->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < columnIdentifiers.size(); ++c)
        m_headerView->resizeSection(c, columnIdentifiers.at(c) == QLatin1String("date") ? 150 : 90);

    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { reportSelection(); });
    connect(m_tableView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openItem(model()->nodeAt(index.row())); });
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (!m_protectTabMenu)
            return;
        // Runs before the popup, so the selection is already settled and reported when the menu
        // appears.
        menuWillOpen(point);
        m_protectTabMenu->popup(m_tableView->viewport()->mapToGlobal(point));
    });
}

QAbstractItemView *QVProtectTablePage::itemView() const
{
    return m_tableView;
}

// Ascending, because the selection model returns rows in no set order; empty without a selection
// model.
QList<int> QVProtectTablePage::selectedRows() const
{
    QList<int> rows;
    if (!m_tableView->selectionModel())
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A click inside the selection keeps it, so the menu can act on several rows. A click on another
// row selects just that row, and one on empty space (row -1) clears the selection.
void QVProtectTablePage::menuWillOpen(const QPoint &point)
{
    const int clicked = m_tableView->indexAt(point).row();
    if (clicked >= 0 && selectedRows().contains(clicked))
        return;
    m_tableView->clearSelection();
    if (clicked >= 0)
        m_tableView->selectRow(clicked);
}

// The flag is true for a drop onto the row and false for one before it; below the last row it
// gives the row count. In a 24 pixel row the margin is 4: offsets 0 to 3 give row r, 20 to 23 give
// r + 1, and 4 to 19 land on r itself.
QVProtectDropPosition QVProtectTablePage::dropPositionAt(const QPoint &point) const
{
    const int count = model()->rowCount();
    const QModelIndex index = m_tableView->indexAt(point);
    if (!index.isValid())
        return {count, false};
    const QRect rect = m_tableView->visualRect(index);
    // The edges of a row point between rows, as Qt's own drop indicator does.
    const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
    if (point.y() - rect.top() < margin)
        return {index.row(), false};
    if (rect.bottom() - point.y() < margin)
        return {index.row() + 1, false};
    return {index.row(), true};
}

void QVProtectTablePage::tableHeaderView(QVTableHeaderView *, qint64 sortDataByType)
{
    // The format comes from the constructor's caller and must take exactly one long.
    qInfo(m_sortLogFormat, static_cast<long>(sortDataByType));
    if (m_sortFilesBlock)
        m_sortFilesBlock(sortDataByType);
}
