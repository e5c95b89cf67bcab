#include "HoverExtend.h"

#include <QAbstractButton>

void registeMouseHoverAction(QAbstractButton *button)
{
    if (!button)
        return;
    // A widget's cursor is the one shown while the mouse is inside it, which
    // is exactly the enter and exit behaviour wanted here.
    button->setCursor(Qt::PointingHandCursor);
}
