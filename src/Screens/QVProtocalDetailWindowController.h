#pragma once
// Window controller of the window that shows the agreement text again.
#include "QVWindowController.h"

class QVProtocalDetailWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;
};
