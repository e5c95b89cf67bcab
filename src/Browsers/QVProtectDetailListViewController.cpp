/*
 * Configures the shared vault table page with three column identifiers and three cell views, both
 * listed in the order name, date, size. The table's behaviour comes from QVProtectTablePage, so
 * only the object name is set here.
 */
#include "QVProtectDetailListViewController.h"

#include "QVProtectDetailDateCellView.h"
#include "QVProtectDetailListNameCellView.h"
#include "QVProtectDetailSizeCellView.h"

QVProtectDetailListViewController::QVProtectDetailListViewController(QWidget *parent)
    : QVProtectTablePage({QStringLiteral("name"), QStringLiteral("date"), QStringLiteral("size")},
                         {new QVProtectDetailListNameCellView, new QVProtectDetailDateCellView,
                          new QVProtectDetailSizeCellView},
                         "___%ld", parent)
{
    setObjectName(QStringLiteral("QVProtectDetailListViewController"));
}

QVProtectDetailListViewController::~QVProtectDetailListViewController()
{
    qInfo("QVProtectDetailListViewController dealloc");
}
