#pragma once
// The item-data roles the browsers' models and views share.
//
// A row's object value is the node the row stands for, as the cells and
// items draw it: a vault node (QVProtectFileWrapperPtr) or a computer node
// (QVFileWrapperPtr), stored in a QVariant under QVObjectValueRole.
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QMetaType>
#include <QVariant>

enum QVItemRole : int {
    // The row's node (any column).
    QVObjectValueRole = Qt::UserRole + 1,
    // Horizontal header data: the column's identifier ("name", "date", "size").
    QVColumnIdentifierRole,
};

Q_DECLARE_METATYPE(QVProtectFileWrapperPtr)
Q_DECLARE_METATYPE(QVFileWrapperPtr)

// The vault node an object value holds; null for any other value.
inline QVProtectFileWrapperPtr protectNodeOfValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVProtectFileWrapperPtr>() ? value.value<QVProtectFileWrapperPtr>()
                                                                               : nullptr;
}

// The computer node an object value holds; null for any other value.
inline QVFileWrapperPtr computerNodeOfValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVFileWrapperPtr>() ? value.value<QVFileWrapperPtr>() : nullptr;
}
