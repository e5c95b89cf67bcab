#pragma once
// What a drag of vault items out of a vault page carries:
//   "computerArea.to.protectArea"    CBOR array of {"isDir", "path"} maps, one
//                                    per dragged item in row order (the vault
//                                    path); read by the computer area
//   "dragProtectArea.to.protectArea" CBOR array of the dragged row numbers,
//                                    ascending; read only by the vault pages
//   "text/uri-list"                  the decoded files, for the desktop's file
//                                    manager: nothing is decoded until a
//                                    receiver asks for this format, then the
//                                    export object decodes the items into a
//                                    folder of its cache and names them there
//   "customWrite.to.pasteboard"      the mark of the program's own exports, so
//                                    a drop back on a vault page is never
//                                    taken for files of the computer
//
// The drop side lives here too: the formats a vault page accepts, and the
// reading of each one.
#include "QVMainViewControllerInterface.h"
#include "QVPasteProtectFileOutAppModel.h"

class QVProtectDragData : public QVPasteProtectFileOutAppModel
{
    Q_OBJECT

public:
    static const QString ComputerAreaType;      // "computerArea.to.protectArea"
    static const QString DragProtectAreaType;   // "dragProtectArea.to.protectArea"
    static const QString ToComputerAreaType;    // "protectArea.to.computerArea"

    // rows: the dragged row numbers, ascending; nodes: their items.
    QVProtectDragData(const QList<int> &rows, const QVProtectFileWrapperList &nodes);

    QVProtectFileWrapperList draggedNodes() const { return m_nodes; }
    // Whether the desktop's side has asked for the files yet.
    bool isPrepared() const { return m_prepared; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    // ---- reading a drop ----
    // The formats a vault page takes drops of.
    static QStringList acceptedDropTypes();
    // Files of the computer: file URLs that are not one of our own exports.
    static bool holdsComputerFiles(const QMimeData *data);
    // Row numbers of a page of this program: they name rows of the page that
    // wrote them, so the same format from another program (another copy of
    // ours, attached to another vault) names nothing here.
    static bool holdsOwnDraggedRows(const QMimeData *data);
    // A vault page takes the drop at all (copy operation), by its formats.
    static bool validateDrop(const QMimeData *data);
    // The {"isDir", "path"} items of "protectArea.to.computerArea"; missing
    // data gives none, an entry without a path is left out.
    static QVComputerItemList computerAreaItems(const QMimeData *data);
    // Nodes of the computer for the local files of a file-manager drop.
    static QVComputerItemList computerFiles(const QMimeData *data);
    // The row numbers of "dragProtectArea.to.protectArea"; missing data gives none.
    static QList<qint64> draggedRows(const QMimeData *data);

    // The CBOR of both formats (also what the computer area reads).
    static QByteArray archiveItems(const QVProtectFileWrapperList &nodes);
    static QByteArray archiveRows(const QList<int> &rows);

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    void prepare();

    QVProtectFileWrapperList m_nodes;
    QByteArray m_itemsArchive;
    QByteArray m_rowsArchive;
    bool m_prepared = false;
};
