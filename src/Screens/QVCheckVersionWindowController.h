#pragma once
// The window of the version panel (scene "checkVersion").
#include "QVWindowController.h"

class QVCheckVersionView;

class QVCheckVersionWindowController : public QVWindowController
{
    Q_OBJECT

public:
    explicit QVCheckVersionWindowController(QWidget *parent = nullptr);
    QVCheckVersionView *checkVersionView() const;
};
