#pragma once
// Window controller of the start-up window; its page finds the drive.
#include "QVWindowController.h"

class QVHelloWindowController : public QVWindowController
{
    Q_OBJECT

public:
    using QVWindowController::QVWindowController;
};
