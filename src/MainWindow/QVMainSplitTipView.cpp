/*
 * Passes black and white to its base, which does the rest.
 */
#include "QVMainSplitTipView.h"

QVMainSplitTipView::QVMainSplitTipView(QWidget *parent) : QVRegistPWTipView(Qt::black, Qt::white, parent) {}
