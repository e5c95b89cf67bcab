#pragma once
// Window controller of the first-run agreement window.
#include "QVWindowController.h"

class QVAgreeProtocalWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;
};
