#pragma once
// Window controller of the change-password window, a child window of the main window.
#include "QVWindowController.h"

class QVChangePWWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;
};
