#pragma once
// The window of the about panel (scene "aboutUs").
#include "QVWindowController.h"

class QVAboutUsView;

class QVAboutUsWindowController : public QVWindowController
{
    Q_OBJECT

public:
    explicit QVAboutUsWindowController(QWidget *parent = nullptr);
    QVAboutUsView *aboutUsView() const;
};
