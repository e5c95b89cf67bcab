#pragma once
// The drag data the two areas hand each other: a CBOR array of
// {"isDir", "path"} maps, one per dragged item, in order.
#include "QVMainViewControllerInterface.h"

#include <QByteArray>
#include <QList>

namespace QVPathItemArchive {

QByteArray archive(const QList<QVPathItem> &items);
// The items in order; entries without a path are left out, and data that is
// not an array (or missing) gives none.
QList<QVPathItem> unarchive(const QByteArray &data);

} // namespace QVPathItemArchive
