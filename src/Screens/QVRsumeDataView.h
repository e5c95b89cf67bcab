#pragma once
// The restore wizard: choose a source, choose a backup from the list of the
// backups on this computer, confirm, watch the progress, read the result. The
// restore replaces the vault folder on the drive by the chosen backup; the
// outcome goes to pageFiveSureBlock when the last page is confirmed.
#include "QVBaseViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAbstractTableModel;
class QLabel;
class QTableView;
class QVChoseLanguageView;
class QVCornerCustomView;
class QVFileWrapper;
class QVHoverButton;
class QVRsumeDataProgressBar;
namespace Ui { class QVRsumeDataView; }

class QVRsumeDataView : public QVBaseViewController
{
    Q_OBJECT

public:
    using PageFiveSureBlock = std::function<void(bool restorySuccess)>;

    // One row of the backup table.
    struct QVRsumeDataRow {
        QString name;  // the same text on every row
        QString age;   // how long ago, as lists show dates
        QString size;
        QString date;  // "yyyy-MM-dd HH:mm:ss"
        std::shared_ptr<QVFileWrapper> wrapper;
        // The text under a column identifier ("name", "age", "size", "date");
        // a null QString for any other.
        QString valueForIdentifier(const QString &identifier) const;
    };

    explicit QVRsumeDataView(QWidget *parent = nullptr);
    ~QVRsumeDataView() override;

    void setPageFiveSureBlock(PageFiveSureBlock block) { m_pageFiveSureBlock = std::move(block); }
    bool isDoing() const { return m_isDoing; }
    bool restorySuccess() const { return m_restorySuccess; }
    const QList<QVRsumeDataRow> &pageTwoArray() const { return m_pageTwoArray; }

    // Seconds between the result and the result page.
    static constexpr double kResultPageDelay = 0.5;
    // The table's column identifiers, in their order.
    static const QStringList &columnIdentifiers();
    // A row for a backup folder.
    static QVRsumeDataRow rowForBackupFolder(const std::shared_ptr<QVFileWrapper> &folder);

    // 1 to 5; any other number leaves every page hidden.
    void showPageWithPageNumber(int page);
    // The page on screen, 0 when none.
    int shownPage() const;

    void pageOneNextAction();
    void pageOneCancelAction();
    void pageTwoNextAction();
    void pageTwoCancelAction();
    void pageTwoReturnAction();
    void pageThreeRsumeAction();
    void pageThreeCancelAction();
    void pageThreeReturnAction();
    void pageFiveSureAction();
    void closeAction();

    // The selected table row, -1 when none.
    int selectedRow() const;
    // A progress report of the restore, on the main thread.
    void showRestoreProgress(quint64 total, quint64 done);

    QLabel *barTitleLab() const;
    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QWidget *guidePageView(int page) const;
    QVChoseLanguageView *selectedRsumeDesBtn() const;
    QLabel *pageFiveTitle() const;
    QLabel *pageFiveSubTitle() const;
    QLabel *pageFourProgressValueLab() const;
    QVHoverButton *pageOneNextBtn() const;
    QVHoverButton *pageTwoNextBtn() const;
    QVHoverButton *pageThreeRsumeBtn() const;
    QVHoverButton *pageFiveSureBtn() const;
    QVHoverButton *closeBtn() const;
    QTableView *pageTwoTableView() const;
    QVRsumeDataProgressBar *pageFourProgressView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    class Model;

    void tableViewSelectionDidChange();
    void reloadTable();
    void dismissWithoutOutcome();
    void showRestoreResult(bool success);

    PageFiveSureBlock m_pageFiveSureBlock;
    bool m_isDoing = false;
    bool m_restorySuccess = false;
    QList<QVRsumeDataRow> m_pageTwoArray;
    std::unique_ptr<Ui::QVRsumeDataView> m_ui;
    Model *m_model = nullptr;
    bool m_reloading = false;
};
