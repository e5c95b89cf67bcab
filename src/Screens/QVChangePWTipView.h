#pragma once
// The tip bubble of the change-password form, drawn and sized exactly like
// the create-account form's.
#include "QVRegistPWTipView.h"

class QVChangePWTipView : public QVRegistPWTipView
{
    Q_OBJECT

public:
    using QVRegistPWTipView::QVRegistPWTipView;
};
