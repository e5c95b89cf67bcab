#pragma once
// The detail-list page of the vault area (page 3): the columns "name",
// "date" and "size".
#include "QVProtectTablePage.h"

class QVProtectDetailListViewController : public QVProtectTablePage
{
    Q_OBJECT

public:
    explicit QVProtectDetailListViewController(QWidget *parent = nullptr);
    ~QVProtectDetailListViewController() override;
};
