#include "QVRsumeDataView.h"

#include "QVChoseLanguageView.h"
#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVDiskFileManager.h"
#include "QVDispatch.h"
#include "QVFileWrapper.h"
#include "QVHoverButton.h"
#include "QVPresentAnimator.h"
#include "QVReminderView.h"
#include "QVRsumeDataCellView.h"
#include "QVRsumeDataProgressBar.h"
#include "QVTool.h"
#include "ui_QVRsumeDataView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

// The table's data source: one row per backup, one column per identifier.
class QVRsumeDataView::Model : public QAbstractTableModel
{
public:
    // rows is kept by reference, not copied. The list has to outlive the model's use of it, and a
    // replaced list is seen at once but announced to the table only by reload().
    Model(const QList<QVRsumeDataRow> &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columnIdentifiers().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const QString value = m_rows[index.row()].valueForIdentifier(columnIdentifiers().value(index.column()));
        return value.isNull() ? QVariant() : QVariant(value);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const keys[] = {"String_139", "String_151", "String_141", "String_140"};
        return section >= 0 && section < 4 ? QVariant(QVTool::localized(keys[section])) : QVariant();
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const QList<QVRsumeDataRow> &m_rows;
};

QString QVRsumeDataView::QVRsumeDataRow::valueForIdentifier(const QString &identifier) const
{
    if (identifier == QLatin1String("name"))
        return name;
    if (identifier == QLatin1String("age"))
        return age;
    if (identifier == QLatin1String("size"))
        return size;
    if (identifier == QLatin1String("date"))
        return date;
    return {};
}

// data() looks up a cell by the name at its column number, so the order here is the order on
// screen.
const QStringList &QVRsumeDataView::columnIdentifiers()
{
    static const QStringList identifiers{QStringLiteral("name"), QStringLiteral("age"), QStringLiteral("size"),
                                         QStringLiteral("date")};
    return identifiers;
}

QVRsumeDataView::QVRsumeDataRow QVRsumeDataView::rowForBackupFolder(const std::shared_ptr<QVFileWrapper> &folder)
{
    const QDateTime created = folder->fileAttributes().fileCreationDate;
    QVRsumeDataRow row;
    row.name = QVTool::localized("String_55");
    row.age = doubleTimeChangeToShowString(created.isValid() ? double(created.toSecsSinceEpoch()) : 0.0);
    row.size = QVTool::formattedFileSize(folder->folderSize());
    row.date = QVTool::shareTool().formattedDate(created);
    row.wrapper = folder;
    return row;
}

QVRsumeDataView::QVRsumeDataView(QWidget *parent) : QVBaseViewController(parent) {}

// Ui::QVRsumeDataView is complete only in this source, so the destructor that frees m_ui is
// defined here.
QVRsumeDataView::~QVRsumeDataView() = default;

void QVRsumeDataView::loadView()
{
    m_ui = std::make_unique<Ui::QVRsumeDataView>();
    m_ui->setupUi(this);
}

void QVRsumeDataView::viewDidLoad()
{
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });
    m_ui->barTitleLab->setText(QVTool::localized("String_28"));

    m_ui->pageOneTitle->setText(QVTool::localized("String_122"));
    m_ui->pageOneDetailInfo->setText(QVTool::localized("String_121"));
    QVChoseLanguageView *source = m_ui->selectedRsumeDesBtn;
    source->setCornerRadius(0);
    source->setType(1);
    source->setPleaseHolderString(QVTool::localized("String_120"));
    source->setAllLanguage({QVTool::localized("String_119"), QVTool::localized("String_118")}, 0);
    QPointer<QVRsumeDataView> weak(this);
    source->setSelectedBlock([weak](const QVariant &item) {
        if (!weak)
            return;
        // Only the backups on this computer can be restored from.
        const QString text = item.toString();
        if (text == QVTool::localized("String_119"))
            weak->m_ui->pageOneNextBtn->setIsEnable(true);
        else if (text == QVTool::localized("String_118"))
            weak->m_ui->pageOneNextBtn->setIsEnable(false);
    });
    m_ui->pageOneNextBtn->setIsEnable(false);

    m_model = new Model(m_pageTwoArray, this);
    QTableView *table = m_ui->pageTwoTableView;
    table->setModel(m_model);
    table->setItemDelegate(new QVRsumeDataCellView(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(26);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnWidth(0, 118);
    table->setColumnWidth(1, 100);
    table->setColumnWidth(2, 72);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });

    m_ui->pageTwoTitle->setText(QVTool::localized("String_117"));
    m_ui->pageThreeTitle->setText(QVTool::localized("String_115"));
    m_ui->pageFourTitle->setText(QVTool::localized("String_112"));
    m_ui->pageFourProgressView->setProgress(0);
    m_ui->pageFourProgressValueLab->setText(QStringLiteral("0%"));
    m_ui->pageFiveTitle->setText(QVTool::localized("String_111"));
    m_ui->pageFiveSubTitle->setText(QVTool::localized("String_110"));

    struct ButtonSetUp {
        QVHoverButton *button;
        const char *title;
        bool confirm;
        void (QVRsumeDataView::*action)();
    };
    const ButtonSetUp buttons[] = {
        {m_ui->pageOneNextBtn, "String_116", true, &QVRsumeDataView::pageOneNextAction},
        {m_ui->pageOneCancelBtn, "String_44", false, &QVRsumeDataView::pageOneCancelAction},
        {m_ui->pageTwoNextBtn, "String_116", true, &QVRsumeDataView::pageTwoNextAction},
        {m_ui->pageTwoCancelBtn, "String_44", false, &QVRsumeDataView::pageTwoCancelAction},
        {m_ui->pageTwoReturnBtn, "String_113", false, &QVRsumeDataView::pageTwoReturnAction},
        {m_ui->pageThreeRsumeBtn, "String_114", true, &QVRsumeDataView::pageThreeRsumeAction},
        {m_ui->pageThreeCancelBtn, "String_44", false, &QVRsumeDataView::pageThreeCancelAction},
        {m_ui->pageThreeReturnBtn, "String_113", false, &QVRsumeDataView::pageThreeReturnAction},
        {m_ui->pageFiveSureBtn, "String_1", true, &QVRsumeDataView::pageFiveSureAction},
    };
    for (const ButtonSetUp &b : buttons) {
        b.button->setTitle(QVTool::localized(b.title));
        b.confirm ? QVDialogLook::applySureButtonLook(b.button) : QVDialogLook::applyCancelButtonLook(b.button);
        b.button->setTarget(this);
        b.button->setAction([this, action = b.action](QVHoverButton *) { (this->*action)(); });
    }
}

// Gives null before loadView and for a number outside 1 to 5.
QWidget *QVRsumeDataView::guidePageView(int page) const
{
    if (!m_ui)
        return nullptr;
    switch (page) {
    case 1: return m_ui->guidePageOneView;
    case 2: return m_ui->guidePageTwoView;
    case 3: return m_ui->guidePageThreeView;
    case 4: return m_ui->guidePageFourView;
    case 5: return m_ui->guidePageFiveView;
    default: return nullptr;
    }
}

int QVRsumeDataView::shownPage() const
{
    // isVisibleTo asks whether the page would show if the panel did, so the answer holds even
    // while the window is hidden. Before loadView guidePageView gives null, which ends the test
    // before m_ui is read.
    for (int page = 1; page <= 5; ++page)
        if (guidePageView(page) && guidePageView(page)->isVisibleTo(m_ui->deskView))
            return page;
    return 0;
}

void QVRsumeDataView::showPageWithPageNumber(int page)
{
    // Hiding all the pages first means that a number outside 1 to 5 leaves none showing. The pages
    // must be loaded by now, as these results are not tested for null.
    for (int other = 1; other <= 5; ++other)
        guidePageView(other)->hide();
    QWidget *view = guidePageView(page);
    if (!view)
        return;
    // Pages sit at the panel's lower right, below the title bar.
    QWidget *desk = m_ui->deskView;
    if (view->parentWidget() != desk)
        view->setParent(desk);
    // On a panel of 600 by 400, a page of 420 by 350 goes to (180, 50).
    view->move(desk->width() - view->width(), desk->height() - view->height());
    view->show();
    if (page == 2) {
        reloadTable();
        m_ui->pageTwoNextBtn->setIsEnable(false);
    }
}

void QVRsumeDataView::reloadTable()
{
    // A reload keeps the row that was selected, without counting as a new choice.
    const int selected = selectedRow();
    // While the flag is set, tableViewSelectionDidChange ignores the change that selectRow causes,
    // so the next button does not react to it.
    m_reloading = true;
    m_model->reload();
    // The row is put back by number, and only if the list still reaches that far: row 4 is not
    // selected again in a list of 3.
    if (selected >= 0 && selected < m_model->rowCount())
        m_ui->pageTwoTableView->selectRow(selected);
    m_reloading = false;
}

int QVRsumeDataView::selectedRow() const
{
    if (!m_ui)
        return -1;
    // The table selects whole rows and one at a time, so the first entry is the only one.
    const QModelIndexList rows = m_ui->pageTwoTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QVRsumeDataView::tableViewSelectionDidChange()
{
    if (m_reloading)
        return;
    const int row = selectedRow();
    m_ui->pageTwoNextBtn->setIsEnable(row >= 0 && row < int(m_pageTwoArray.size()));
}

void QVRsumeDataView::pageOneNextAction()
{
    setIndicatorColor(Qt::darkGray);
    showActivityIndicatorOnView(this);
    QPointer<QVRsumeDataView> weak(this);
    // Finding and measuring the backup folders is disk work, kept off the main thread so that the
    // window goes on responding.
    dispatchGlobal([weak] {
        QList<QVRsumeDataRow> rows;
        for (const std::shared_ptr<QVFileWrapper> &folder : QVDiskFileManager::shareDiskFileManager().allBackUpFolders())
            rows.append(rowForBackupFolder(folder));
        dispatchMain([weak, rows] {
            if (!weak)
                return;
            // The selection is cleared while the old list is still in place. Otherwise reloadTable
            // would select the same row number in the new list, where it may be a different
            // backup.
            weak->m_ui->pageTwoTableView->clearSelection();
            weak->m_pageTwoArray = rows;
            weak->stopActivityIndicator();
            // Showing page two also reloads the table, which has to follow the change of list at
            // once, since the model has not announced it yet.
            weak->showPageWithPageNumber(2);
        });
    });
}

void QVRsumeDataView::pageOneCancelAction() { dismissWithoutOutcome(); }
void QVRsumeDataView::pageTwoNextAction() { showPageWithPageNumber(3); }
void QVRsumeDataView::pageTwoCancelAction() { dismissWithoutOutcome(); }
void QVRsumeDataView::pageTwoReturnAction() { showPageWithPageNumber(1); }
void QVRsumeDataView::pageThreeCancelAction() { dismissWithoutOutcome(); }
// Going back to page two keeps the list as it was; only page one's next step gathers the backups
// again.
void QVRsumeDataView::pageThreeReturnAction() { showPageWithPageNumber(2); }

void QVRsumeDataView::pageThreeRsumeAction()
{
    if (m_isDoing)
        return;
    // The selection may have gone since page two: without a row there is
    // nothing to restore, so the user chooses again.
    const int row = selectedRow();
    if (row < 0 || row >= int(m_pageTwoArray.size()) || !m_pageTwoArray[row].wrapper) {
        showPageWithPageNumber(2);
        return;
    }
    showPageWithPageNumber(4);
    // Set before the job is queued, so closeAction already refuses while the job waits for its
    // turn.
    m_isDoing = true;
    // The path is copied on the main thread, so the job never reads m_pageTwoArray, which belongs
    // to the main thread.
    const QString path = m_pageTwoArray[row].wrapper->filePath();
    QPointer<QVRsumeDataView> weak(this);
    // The job holds only a weak pointer: if the view is destroyed, the restore goes on and just
    // its progress and result are not shown.
    dispatchGlobal([weak, path] {
        QVDiskFileManager::shareDiskFileManager().RestoreDiskDataWithSelectedPath(
            path,
            [weak](quint64 total, quint64 done) {
                dispatchMain([weak, total, done] {
                    if (weak)
                        weak->showRestoreProgress(total, done);
                });
            },
            [weak](bool success, const QString &, const QString &) {
                // The callback's two strings are not used; page five picks its texts by success
                // alone.
                dispatchMain([weak, success] {
                    if (weak)
                        weak->showRestoreResult(success);
                });
            });
    });
}

void QVRsumeDataView::showRestoreProgress(quint64 total, quint64 done)
{
    // Testing total first avoids a division by zero. 50 of 200 gives 0.25 and "25.0%", while 250
    // of 200 is held at 1.0 and "100.0%".
    if (total > 0) {
        const double x = qMin(1.0, double(done) / double(total));
        m_ui->pageFourProgressView->setProgress(x);
        m_ui->pageFourProgressValueLab->setText(QString::asprintf("%.1f%%", x * 100.0));
    } else {
        m_ui->pageFourProgressView->setProgress(0);
        m_ui->pageFourProgressValueLab->setText(QStringLiteral("0%"));
    }
}

void QVRsumeDataView::showRestoreResult(bool success)
{
    m_isDoing = false;
    m_restorySuccess = success;
    m_ui->pageFiveTitle->setText(QVTool::localized(success ? "String_111" : "String_123"));
    m_ui->pageFiveSubTitle->setText(QVTool::localized(success ? "String_110" : "String_124"));
    dispatchAfter(this, kResultPageDelay, QVQueue::Main, [this] { showPageWithPageNumber(5); });
}

void QVRsumeDataView::pageFiveSureAction()
{
    // If the wizard is not dismissed, no outcome is reported. The block and m_restorySuccess are
    // read after dismissSelf(), so this object has to outlive that call.
    if (!dismissSelf())
        return;
    if (m_pageFiveSureBlock)
        m_pageFiveSureBlock(m_restorySuccess);
}

void QVRsumeDataView::closeAction()
{
    if (m_isDoing) {
        presentViewController(new QVReminderView(QVTool::localized("String_109"), QVReminderView::PlainText),
                              new QVPresentAnimator);
        return;
    }
    dismissWithoutOutcome();
}

// Leaves m_pageFiveSureBlock uncalled, so a cancelled wizard reports neither success nor failure
// through it.
void QVRsumeDataView::dismissWithoutOutcome()
{
    dismissSelf();
}

// This accessor and those below give null until loadView has made m_ui.
QLabel *QVRsumeDataView::barTitleLab() const { return m_ui ? m_ui->barTitleLab : nullptr; }
QWidget *QVRsumeDataView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVRsumeDataView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QVChoseLanguageView *QVRsumeDataView::selectedRsumeDesBtn() const { return m_ui ? m_ui->selectedRsumeDesBtn : nullptr; }
QLabel *QVRsumeDataView::pageFiveTitle() const { return m_ui ? m_ui->pageFiveTitle : nullptr; }
QLabel *QVRsumeDataView::pageFiveSubTitle() const { return m_ui ? m_ui->pageFiveSubTitle : nullptr; }
QLabel *QVRsumeDataView::pageFourProgressValueLab() const { return m_ui ? m_ui->pageFourProgressValueLab : nullptr; }
QVHoverButton *QVRsumeDataView::pageOneNextBtn() const { return m_ui ? m_ui->pageOneNextBtn : nullptr; }
QVHoverButton *QVRsumeDataView::pageTwoNextBtn() const { return m_ui ? m_ui->pageTwoNextBtn : nullptr; }
QVHoverButton *QVRsumeDataView::pageThreeRsumeBtn() const { return m_ui ? m_ui->pageThreeRsumeBtn : nullptr; }
QVHoverButton *QVRsumeDataView::pageFiveSureBtn() const { return m_ui ? m_ui->pageFiveSureBtn : nullptr; }
QVHoverButton *QVRsumeDataView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
QTableView *QVRsumeDataView::pageTwoTableView() const { return m_ui ? m_ui->pageTwoTableView : nullptr; }
QVRsumeDataProgressBar *QVRsumeDataView::pageFourProgressView() const { return m_ui ? m_ui->pageFourProgressView : nullptr; }
