/*
 * Judges a drag by its mime type alone: one that carries QVFolderSubFileTableModel::DragOutType is
 * accepted, anything else is ignored. Entering, moving and dropping apply the same test, and a
 * drop decodes the CBOR payload and prints it in diagnostic notation.
 */
#include "QVAccessDragFileView.h"

#include "QVFolderSubFileTableModel.h"

#include <QCborValue>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

QVAccessDragFileView::QVAccessDragFileView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void QVAccessDragFileView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void QVAccessDragFileView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QVFolderSubFileTableModel::DragOutType)) {
        event->ignore();
        return;
    }
    // The action is set before accept(), which keeps it; acceptProposedAction() would put the
    // source's proposed action back.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QVAccessDragFileView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasFormat(QVFolderSubFileTableModel::DragOutType)) {
        event->ignore();
        return;
    }
    const QCborValue items = QCborValue::fromCbor(data->data(QVFolderSubFileTableModel::DragOutType));
    qInfo().noquote() << QStringLiteral("____%1").arg(items.toDiagnosticNotation());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
