#pragma once
// Window controller of the main window: the sign-in page, over which the main view is presented.
#include "QVWindowController.h"

class QVMainWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;

protected:
    bool showsMainMenu() const override { return true; }
};
