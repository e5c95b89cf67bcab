// The file names of a list of vault or computer nodes, for comparing trees.
#pragma once

#include <QStringList>

// In list order.
template <class List>
QStringList names(const List &nodes)
{
    QStringList out;
    for (const auto &node : nodes)
        out << node->fileName();
    return out;
}

// Sorted, for lists whose order is not the point.
template <class List>
QStringList sortedNames(const List &nodes)
{
    QStringList out = names(nodes);
    out.sort();
    return out;
}
