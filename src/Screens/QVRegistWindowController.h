#pragma once
// Window controller of the account-creation window.
#include "QVWindowController.h"

class QVRegistWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;
};
