// The restore wizard over backups on a temporary home and a vault on a
// temporary drive.
#include "QVChoseLanguageView.h"
#include "QVClock.h"
#include "QVReminderView.h"
#include "QVRsumeDataProgressBar.h"
#include "QVRsumeDataView.h"
#include "ScreensTestSupport.h"
#include "folder_snapshot.h"
#include "wait_for.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMap>
#include <QTableView>

using namespace screens_test;

namespace {

// Copies the files below one folder to the same relative paths below another. The iterator yields
// files alone, so a folder without files is not recreated, though the target root is made in any
// case. Each parent folder is made first because QFile::copy does not create folders. Existing
// targets are not overwritten either, so a fresh target folder is expected.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
}

// The order of the helpers matters: makeBackup() copies the vault as it stands, so a test calls it
// before changeVault(). Only then do vault and backup differ, and a restore has something to undo.
class RsumeDataTest : public VaultScreenTest
{
protected:
    QString backupRoot() const { return home.path(QStringLiteral("Documents/Quorvel/Backup")); }

    // A backup folder named by its date text, holding a copy of the vault now.
    QString makeBackup(const QString &date)
    {
        const QString folder = backupRoot() + QLatin1Char('/') + date;
        copyTree(vault(), folder);
        return folder;
    }
    // The vault moves on after its backups.
    void changeVault()
    {
        // No backup made earlier holds this file, so a vault equal to such a backup must have lost
        // it again.
        QFile f(vault() + QStringLiteral("/later"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("later");
    }

    // Presents a new wizard on page one. The optional stays empty until the block of page five
    // runs, which lets a test tell "no outcome" from an outcome of false. The block keeps the raw
    // pointer, so the optional must live until then.
    QVRsumeDataView *open(std::optional<bool> *outcome = nullptr)
    {
        auto *wizard = new QVRsumeDataView;
        presenter.presentViewController(wizard, nullptr);
        if (outcome)
            wizard->setPageFiveSureBlock([outcome, wizard, this](bool success) {
                // By the time the outcome is handed over, the presenter must have let go of the
                // wizard.
                EXPECT_FALSE(presenter.presentedViewControllers().contains(wizard));
                *outcome = success;
            });
        return wizard;
    }
    // Page one with the first source, then its Next: the backup list.
    QVRsumeDataView *openOnPageTwo(std::optional<bool> *outcome = nullptr)
    {
        QVRsumeDataView *wizard = open(outcome);
        wizard->selectedRsumeDesBtn()->chooseRow(0);
        wizard->pageOneNextAction();
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the wizard.
        EXPECT_TRUE(waitFor([wizard] { return wizard->shownPage() == 2; }));
        return wizard;
    }
    // Sends a real mouse click to the middle of the row's cell in column 1, so the table's own
    // selection handling runs. visualRect() is in viewport coordinates, which is why the viewport
    // receives the click.
    void clickRow(QVRsumeDataView *wizard, int row)
    {
        QTableView *table = wizard->pageTwoTableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 1)).center());
    }
};

} // namespace

TEST_F(RsumeDataTest, OnlyTheFirstSourceLetsPageOneGoOn)
{
    QVRsumeDataView *wizard = open();
    EXPECT_EQ(wizard->shownPage(), 1);
    EXPECT_EQ(wizard->selectedRsumeDesBtn()->title(), text("String_120"));
    EXPECT_FALSE(wizard->pageOneNextBtn()->isEnable());
    // Row 0 comes twice: the last step shows that Next comes back after row 1 has switched it off.
    const struct {
        int row;
        bool enabled;
    } choices[] = {{0, true}, {1, false}, {0, true}};
    for (const auto &choice : choices) {
        wizard->selectedRsumeDesBtn()->chooseRow(choice.row);
        EXPECT_EQ(wizard->pageOneNextBtn()->isEnable(), choice.enabled) << choice.row;
    }
}

TEST_F(RsumeDataTest, PageTwoListsEveryBackupWithItsDateAndSize)
{
    const QStringList dates{QStringLiteral("2026-11-30 08:00:00"), QStringLiteral("2026-12-01 09:30:00"),
                            QStringLiteral("2026-12-02 10:45:00")};
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        // Leaves nothing of the round before. With a count of 0 the loop below makes no folder
        // again, so the page also has to cope with an empty list.
        QDir(backupRoot()).removeRecursively();
        // Backups of a growing vault, so each row has a size of its own.
        for (int i = 0; i < count; ++i) {
            // The extra file takes 4096, 8192 and 12288 bytes in turn. It is closed, and so fully
            // written, when the variable goes out of scope at the end of each pass, before the
            // wizard opens.
            QFile grow(makeBackup(dates[i]) + QStringLiteral("/grown"));
            ASSERT_TRUE(grow.open(QIODevice::WriteOnly));
            grow.write(QByteArray((i + 1) * 4096, 'g'));
        }
        QVRsumeDataView *wizard = openOnPageTwo();
        QAbstractItemModel *model = wizard->pageTwoTableView()->model();
        ASSERT_EQ(model->rowCount(), count);
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), text("String_139"));
        EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), text("String_140"));
        // A set drops equal texts, so its size matches the count only if the size column differs
        // in each row.
        QSet<QString> sizes;
        for (int row = 0; row < count; ++row) {
            EXPECT_EQ(model->index(row, 0).data().toString(), text("String_55"));
            sizes.insert(model->index(row, 2).data().toString());
            // The folder's creation date, which is when it was made here.
            EXPECT_TRUE(QVTool::shareTool().stringToDate(model->index(row, 3).data().toString()).isValid());
            EXPECT_FALSE(model->index(row, 1).data().toString().isEmpty());
        }
        EXPECT_EQ(sizes.size(), count);
        // No row is selected on arrival, not even when there is a single backup, so Next starts
        // disabled.
        EXPECT_FALSE(wizard->pageTwoNextBtn()->isEnable());
        wizard->pageTwoCancelAction();
    }
}

TEST_F(RsumeDataTest, NextFollowsTheSelectionAndRestoreChecksItAgain)
{
    makeBackup(QStringLiteral("2026-12-01 09:30:00"));
    makeBackup(QStringLiteral("2026-12-02 10:45:00"));
    changeVault();
    const auto before = folderSnapshot(vault());
    QVRsumeDataView *wizard = openOnPageTwo();
    QTableView *table = wizard->pageTwoTableView();

    clickRow(wizard, 0);
    EXPECT_TRUE(wizard->pageTwoNextBtn()->isEnable());
    // A cleared selection takes Next away again.
    table->clearSelection();
    EXPECT_FALSE(wizard->pageTwoNextBtn()->isEnable());

    clickRow(wizard, 1);
    wizard->pageTwoNextAction();
    EXPECT_EQ(wizard->shownPage(), 3);
    wizard->pageThreeReturnAction();
    EXPECT_EQ(wizard->shownPage(), 2);
    EXPECT_EQ(wizard->selectedRow(), 1);
    EXPECT_FALSE(wizard->pageTwoNextBtn()->isEnable());
    clickRow(wizard, 1);  // still the selected row: no new choice
    EXPECT_FALSE(wizard->pageTwoNextBtn()->isEnable());
    clickRow(wizard, 0);
    EXPECT_TRUE(wizard->pageTwoNextBtn()->isEnable());

    // The selection gone by the time Restore is pressed: back to the list.
    wizard->pageTwoNextAction();
    table->clearSelection();
    wizard->pageThreeRsumeAction();
    EXPECT_FALSE(wizard->isDoing());
    EXPECT_EQ(wizard->shownPage(), 2);
    EXPECT_FALSE(wizard->pageTwoNextBtn()->isEnable());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(folderSnapshot(vault()), before);
}

TEST_F(RsumeDataTest, FinishedRestoreShowsTheResultPageHalfASecondLater)
{
    const QString backup = makeBackup(QStringLiteral("2026-12-01 09:30:00"));
    const auto backedUp = folderSnapshot(backup);
    changeVault();
    // Holds the delay before page five until the test advances it. The copying does not depend on
    // this clock; it finishes while waitFor() runs below.
    QVManualClock clock;
    std::optional<bool> outcome;
    QVRsumeDataView *wizard = openOnPageTwo(&outcome);
    clickRow(wizard, 0);
    wizard->pageTwoNextAction();
    wizard->pageThreeRsumeAction();
    // Page four and the running state are there as soon as the action returns, before the restore
    // has ended.
    EXPECT_EQ(wizard->shownPage(), 4);
    EXPECT_TRUE(wizard->isDoing());

    // While it runs the wizard cannot be closed.
    wizard->closeAction();
    // Fatal, because first() on an empty list is undefined.
    ASSERT_EQ(wizard->presentedViewControllers().size(), 1);
    auto *reminder = qobject_cast<QVReminderView *>(wizard->presentedViewControllers().first());
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateTitle(), text("String_109"));
    EXPECT_EQ(reminder->privateType(), QVReminderView::PlainText);
    EXPECT_FALSE(wizard->isBeingDismissed());
    reminder->sureAction();

    // The restore has ended here, yet page four stays up, since the manual clock has not moved.
    ASSERT_TRUE(waitFor([wizard] { return !wizard->isDoing(); }));
    EXPECT_TRUE(wizard->restorySuccess());
    EXPECT_EQ(wizard->pageFourProgressValueLab()->text(), QStringLiteral("100.0%"));
    // Equality covers the file added by changeVault() too: the restored vault must hold what the
    // backup holds and nothing more.
    EXPECT_EQ(folderSnapshot(vault()), backedUp);
    // The two steps enclose the limit: after 0.49 s page four still shows, and the last 0.01 s
    // makes up the 0.5 s that brings page five.
    clock.advance(0.49);
    EXPECT_EQ(wizard->shownPage(), 4);
    clock.advance(0.01);
    EXPECT_EQ(wizard->shownPage(), 5);
    EXPECT_EQ(wizard->pageFiveTitle()->text(), text("String_111"));
    EXPECT_EQ(wizard->pageFiveSubTitle()->text(), text("String_110"));
    wizard->pageFiveSureAction();
    EXPECT_EQ(outcome, std::optional<bool>(true));
}

// The link goes into the backup alone, after the copy was made. On Linux it can be opened, but
// reading from its start fails because no memory is mapped there, so the error comes while copying
// and not while opening.
TEST_F(RsumeDataTest, RestoreFailingHalfWayLeavesTheVaultAndShowsTheFailurePage)
{
    const QString backup = makeBackup(QStringLiteral("2026-12-01 09:30:00"));
    // Opens like a file, then fails to read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), backup + QStringLiteral("/zz-unreadable")));
    changeVault();
    // Includes the file added after the backup. A restore that had replaced even part of the vault
    // before failing would show up as a difference.
    const auto before = folderSnapshot(vault());
    std::optional<bool> outcome;
    QVRsumeDataView *wizard = openOnPageTwo(&outcome);
    clickRow(wizard, 0);
    wizard->pageTwoNextAction();
    wizard->pageThreeRsumeAction();
    ASSERT_TRUE(waitFor([wizard] { return wizard->shownPage() == 5; }));
    EXPECT_FALSE(wizard->restorySuccess());
    EXPECT_EQ(wizard->pageFiveTitle()->text(), text("String_123"));
    EXPECT_EQ(wizard->pageFiveSubTitle()->text(), text("String_124"));
    EXPECT_EQ(folderSnapshot(vault()), before);
    wizard->pageFiveSureAction();
    // An outcome of false, not an empty one: the block runs after a failure as well.
    EXPECT_EQ(outcome, std::optional<bool>(false));
}

// Calls the progress method directly, with no restore running. 50 of 200 gives 0.25 and "25.0%";
// 300 of 200 would be 1.5 and is capped at 1. A total of 0 cannot be divided by, so it gives 0
// whatever has been done, with the label "0%" without a decimal.
TEST_F(RsumeDataTest, ProgressShowsTheCappedShareAndZeroForAnEmptyTotal)
{
    QVRsumeDataView *wizard = open();
    const struct {
        quint64 total, done;
        double bar;
        const char *label;
    } rows[] = {{0, 0, 0, "0%"}, {0, 5, 0, "0%"}, {200, 50, 0.25, "25.0%"}, {200, 300, 1, "100.0%"}};
    for (const auto &row : rows) {
        wizard->showRestoreProgress(row.total, row.done);
        EXPECT_DOUBLE_EQ(wizard->pageFourProgressView()->progress(), row.bar) << row.total << "/" << row.done;
        EXPECT_EQ(wizard->pageFourProgressValueLab()->text(), QLatin1String(row.label));
    }
}

TEST_F(RsumeDataTest, CancelAndIdleCloseDismissWithoutAnOutcome)
{
    makeBackup(QStringLiteral("2026-12-01 09:30:00"));
    const struct {
        const char *name;
        int page;
        void (QVRsumeDataView::*action)();
    } rows[] = {{"page one cancel", 1, &QVRsumeDataView::pageOneCancelAction},
                {"page two cancel", 2, &QVRsumeDataView::pageTwoCancelAction},
                {"page three cancel", 3, &QVRsumeDataView::pageThreeCancelAction},
                {"close", 2, &QVRsumeDataView::closeAction}};
    for (const auto &row : rows) {
        std::optional<bool> outcome;
        // Page one needs no source chosen; the other rows go through the backup list, and page
        // three also needs a selected row before Next.
        QVRsumeDataView *wizard = row.page == 1 ? open(&outcome) : openOnPageTwo(&outcome);
        if (row.page == 3) {
            clickRow(wizard, 0);
            wizard->pageTwoNextAction();
        }
        (wizard->*row.action)();
        EXPECT_TRUE(wizard->isBeingDismissed()) << row.name;
        // Leaving early must not run the block of page five, not even with false, which would
        // report a failed restore.
        EXPECT_FALSE(outcome.has_value()) << row.name;
    }
}
