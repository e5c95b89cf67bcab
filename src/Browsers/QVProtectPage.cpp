#include "QVProtectPage.h"

#include "QVDiskFileManager.h"
#include "QVProtectDragData.h"
#include "QVVaultTree.h"

#include <QAbstractItemView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHideEvent>
#include <QMenu>
#include <QMimeData>

QVProtectPage::QVProtectPage(const QStringList &columnIdentifiers, QWidget *parent)
    : QWidget(parent), m_model(new QVProtectFileModel(columnIdentifiers, this))
{
}

QVProtectPage::~QVProtectPage() = default;

void QVProtectPage::setVaultTree(QVVaultTree *tree)
{
    // Set even for a null tree, so loadData() does not fall back to the shared manager once a
    // caller has chosen.
    m_treeSet = true;
    m_model->followTree(tree);
}

void QVProtectPage::setProtectTabMenu(QMenu *menu)
{
    m_protectTabMenu = menu;
}

QVProtectFileWrapperPtr QVProtectPage::shownWrapper() const
{
    return m_history.shown();
}

QVProtectFileWrapperPtr QVProtectPage::displayedWrapper() const
{
    if (m_isDisplaySearchResult)
        return m_searchResultWrapperContainer && !m_searchResultWrapperContainer->isEmpty()
            ? m_searchResultWrapperContainer->first()
            : nullptr;
    return shownWrapper();
}

void QVProtectPage::loadData()
{
    if (!m_treeSet)
        setVaultTree(&QVDiskFileManager::shareDiskFileManager().vaultTree());
    // A reset drops the view's selection without a word; say so.
    const bool hadSelection = !selectedRows().isEmpty();
    // hadSelection has to be read before this: afterwards selectedRows() describes the reset view,
    // and that is what the callback receives.
    m_model->setDisplayedWrapper(displayedWrapper());
    m_model->reload();
    if (hadSelection)
        reportSelection();
    didLoadData();
}

void QVProtectPage::showDisplayedWrapperNow()
{
    if (m_model->displayedWrapper() != displayedWrapper())
        loadData();
}

void QVProtectPage::selectedAllFile()
{
    itemView()->selectAll();
}

void QVProtectPage::deselectedAllFile()
{
    itemView()->clearSelection();
}

void QVProtectPage::reportSelection()
{
    if (m_selectedFileBlock)
        m_selectedFileBlock(selectedRows());
}

void QVProtectPage::hideEvent(QHideEvent *event)
{
    // Another page is shown: nothing stays selected here (a minimised
    // window keeps its selection).
    if (!event->spontaneous())
        deselectedAllFile();
    QWidget::hideEvent(event);
}

void QVProtectPage::openItem(const QVProtectFileWrapperPtr &item)
{
    if (!item)
        return;
    if (item->isDirectory()) {
        m_history.enterFolder(item);
        if (m_enterFolderBlock)
            m_enterFolderBlock();
    } else if (m_doubleClickedFileBlock) {
        m_doubleClickedFileBlock(item);
    }
}

QVProtectDropResult QVProtectPage::dropResult(bool isDisplaySearchResult, const QVProtectFileWrapperPtr &shown,
                                              const QMimeData *data, const QVProtectDropPosition &position)
{
    QVProtectDropResult result;
    if (!QVProtectDragData::validateDrop(data))
        return result;
    if (isDisplaySearchResult) {
        result.outcome = QVProtectDropResult::SearchNotice;
        return result;
    }
    const QVProtectFileWrapperList children = shown ? shown->allSubFileArray() : QVProtectFileWrapperList();
    const QVProtectFileWrapperPtr onRow =
        position.onto && position.row >= 0 && position.row < children.size() ? children.at(position.row) : nullptr;

    const bool fromComputerArea = data->hasFormat(QVProtectDragData::ToComputerAreaType);
    if (fromComputerArea || QVProtectDragData::holdsComputerFiles(data)) {
        result.outcome = QVProtectDropResult::ComputerItems;
        result.computerItems = fromComputerArea ? QVProtectDragData::computerAreaItems(data)
                                                : QVProtectDragData::computerFiles(data);
        // The top level has one place to go: the vault root.
        if (shown && shown->isRootContainerWrapper())
            result.destination = children.isEmpty() ? nullptr : children.first();
        else
            result.destination = onRow && onRow->isDirectory() ? onRow : shown;
        return result;
    }

    // Vault items of a page: only onto a folder.
    if (!QVProtectDragData::holdsOwnDraggedRows(data) || !onRow || !onRow->isDirectory())
        return result;
    result.outcome = QVProtectDropResult::ProtectFiles;
    result.destination = onRow;
    // Rows shift under a drag when a transfer adds or takes out items
    // meanwhile: each row stands for the item dragged from it, and only an
    // item still in the shown folder moves.
    const QList<qint64> rows = QVProtectDragData::draggedRows(data);
    const QVProtectFileWrapperList dragged = static_cast<const QVProtectDragData *>(data)->draggedNodes();
    for (qsizetype i = 0; i < rows.size() && i < dragged.size(); ++i) {
        const qint64 row = rows.at(i);
        const QVProtectFileWrapperPtr &node = dragged.at(i);
        if (node && ((row >= 0 && row < children.size() && children.at(row) == node) || children.contains(node)))
            result.protectFiles.append(node);
    }
    return result;
}

bool QVProtectPage::acceptDrop(const QMimeData *data, const QVProtectDropPosition &position)
{
    QVProtectDropResult result = dropResult(m_isDisplaySearchResult, shownWrapper(), data, position);
    switch (result.outcome) {
    case QVProtectDropResult::Refused:
        break;
    case QVProtectDropResult::SearchNotice:
        if (m_searchDisplayModelAcceptDragFileBlock)
            m_searchDisplayModelAcceptDragFileBlock();
        break;
    case QVProtectDropResult::ComputerItems:
        if (m_didAcceptDragFileBlock)
            m_didAcceptDragFileBlock(result.computerItems, result.destination);
        break;
    case QVProtectDropResult::ProtectFiles:
        if (m_didAcceptDragProtectFileBlock)
            m_didAcceptDragProtectFileBlock(result.protectFiles, result.destination);
        break;
    }
    return result.accepted();
}

void QVProtectPage::adoptView(QAbstractItemView *view)
{
    view->setModel(m_model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::CopyAction);
    view->viewport()->setAcceptDrops(true);
    // Installed last on the viewport, this filter runs before the view's own handling, since Qt
    // calls the newest filter first.
    view->viewport()->installEventFilter(this);
}

bool QVProtectPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != itemView()->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both. Only the formats
        // count here; the position is judged at the drop.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (QVProtectDragData::validateDrop(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True keeps the event from the view, whose built-in drag code would otherwise answer it
        // as well.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (acceptDrop(drop->mimeData(), dropPositionAt(drop->position().toPoint()))) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
