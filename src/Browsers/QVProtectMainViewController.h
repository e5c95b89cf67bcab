#pragma once
// The placeholder page of the vault area (page 0): a yellow page that no
// command chooses after the start.
#include <QWidget>

class QVProtectMainViewController : public QWidget
{
    Q_OBJECT

public:
    explicit QVProtectMainViewController(QWidget *parent = nullptr);
};
