#pragma once
// The tip bubble of the main window: black with white text, an arrow centred
// on its upper edge pointing at the hovered dock button, sized to its text
// (text size + 6 wide, + 10 high; an empty text changes nothing).
#include "QVRegistPWTipView.h"

class QVMainSplitTipView : public QVRegistPWTipView
{
    Q_OBJECT

public:
    explicit QVMainSplitTipView(QWidget *parent = nullptr);
};
