/*
 * Sets up the shared table page with one "name" column and its cell view, adding only a log line
 * on destruction.
 */
#include "QVProtectListViewController.h"

#include "QVProtectListNameCellView.h"

QVProtectListViewController::QVProtectListViewController(QWidget *parent)
    : QVProtectTablePage({QStringLiteral("name")}, {new QVProtectListNameCellView}, "%ld", parent)
{
    setObjectName(QStringLiteral("QVProtectListViewController"));
}

QVProtectListViewController::~QVProtectListViewController()
{
    qInfo("QVProtectListViewController dealloc");
}
