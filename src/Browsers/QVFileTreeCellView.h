#pragma once
// Cell of a folder tree: a computer node's icon and name; a vault node as
// the name cells show it, with the drive image for the vault root.
#include "QVCellView.h"

class QVFileTreeCellView : public QVCellView
{
    Q_OBJECT

public:
    // Outline rows: no alternating colours.
    explicit QVFileTreeCellView(QObject *parent = nullptr);
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
