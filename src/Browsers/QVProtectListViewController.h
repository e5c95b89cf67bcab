#pragma once
// The list page of the vault area (page 1): the one column "name".
#include "QVProtectTablePage.h"

class QVProtectListViewController : public QVProtectTablePage
{
    Q_OBJECT

public:
    explicit QVProtectListViewController(QWidget *parent = nullptr);
    ~QVProtectListViewController() override;
};
