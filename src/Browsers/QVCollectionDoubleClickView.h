#pragma once
// The double-click rule of a thumbnail: a press with a click count of exactly
// two on an item runs doubleClickedAction and goes no further, so the second
// click of a pair changes no selection; any other click (a single one, the
// third of a triple) goes on to the view's own selection handling.
#include <QModelIndex>

#include <functional>

class QMouseEvent;

class QVCollectionDoubleClickView
{
public:
    using DoubleClickedAction = std::function<void(const QModelIndex &item)>;

    void setDoubleClickedAction(DoubleClickedAction action) { m_doubleClickedAction = std::move(action); }
    DoubleClickedAction doubleClickedAction() const { return m_doubleClickedAction; }

    // True when the event was the double click of item and was consumed.
    bool mouseDown(const QMouseEvent &event, const QModelIndex &item) const;

private:
    DoubleClickedAction m_doubleClickedAction;
};
