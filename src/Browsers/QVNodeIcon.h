#pragma once
// The picture a model's decoration role shows for a computer node: the
// platform's file icon for the item the node was read from. The lookup draws
// on the widget style, so it happens only on the application's thread while
// a widget application exists; the icon is kept in the node after the first
// lookup. Anywhere else it gives the icon the node already holds (null when
// none was set or looked up).
#include "QVFileWrapper.h"

#include <QIcon>

class QVNodeIcon
{
public:
    static QIcon iconFor(const QVFileWrapperPtr &node);
};
