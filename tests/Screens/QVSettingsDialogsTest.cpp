// The backup-settings dialog over a real vault's settings, and the
// lock-timeout dialog that changes nothing.
#include "QVChoseLanguageView.h"
#include "QVLanguageMenuDeskView.h"
#include "QVLocationSettingView.h"
#include "QVTimeoutSettingView.h"
#include "QVTool.h"
#include "ScreensTestSupport.h"
#include "wait_for.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace screens_test;

namespace {

// Records what the confirm block received. The numbers start at -1, which no test here stores or
// expects, so a 0 found later must have come from the block.
struct Sure {
    bool called = false;
    qint64 location = -1, maximum = -1, fix = -1;
    bool autoBackup = false;
};

// The dialog reads its settings itself after being presented, so a test calls store() before
// open(); values stored later would not be sure to show.
class LocationSettingTest : public VaultScreenTest
{
protected:
    // Presents a fresh dialog and waits until it shows the stored settings.
    QVLocationSettingView *open(Sure *sure = nullptr, int *cancels = nullptr)
    {
        // Both blocks keep the caller's raw pointers, so the Sure and the counter have to outlive
        // any confirm or cancel of this dialog.
        auto *dialog = new QVLocationSettingView;
        presenter.presentViewController(dialog, nullptr);
        // The block passes the switch second, while Sure declares it last, so the values are
        // reordered when the struct is filled.
        if (sure)
            dialog->setSureBlock([sure](qint64 location, bool autoBackup, qint64 maximum, qint64 fix) {
                *sure = {true, location, maximum, fix, autoBackup};
            });
        if (cancels)
            dialog->setCancelBlock([cancels] { ++*cancels; });
        // Loading finishes some time after presenting. Reading the controls or confirming before
        // that could yield values other than the stored ones.
        EXPECT_TRUE(waitFor([dialog] { return dialog->isLoaded(); }));
        return dialog;
    }
    // Writes the three settings through the manager. A failed ASSERT leaves this helper alone; the
    // calling test goes on.
    void store(qint64 location, bool autoBackup, qint64 maximum)
    {
        ASSERT_TRUE(manager.setCurrentBackupLocation(int(location)));
        ASSERT_TRUE(manager.setBackupSetting(autoBackup));
        ASSERT_TRUE(manager.setMaxBackupFileNum(QString::number(maximum)));
    }
};

} // namespace

TEST_F(LocationSettingTest, ShowsTheStoredSettingsCurrentLocationFirst)
{
    // The switch is tied to the location, on for 0 and off for 1, so two rounds cover both values
    // of both settings.
    for (qint64 location : {0, 1}) {
        store(location, location == 0, 7);
        QVLocationSettingView *dialog = open();
        const char *current = location == 0 ? "String_135" : "String_136";
        const char *other = location == 0 ? "String_136" : "String_135";
        // The box shows the current location and its list offers just the other one. Row 0 of the
        // list therefore means a different location depending on what is stored.
        EXPECT_EQ(dialog->backUpLocationView()->currentSelectedObj().toString(), text(current));
        EXPECT_EQ(dialog->backUpLocationView()->sourceArr(), QVariantList{text(other)});
        EXPECT_EQ(dialog->tipLab()->toolTip(), QStringLiteral("%1/Quorvel/Backup")
                                                   .arg(location == 0 ? QVDiskFileManager::documentsFolderPath()
                                                                      : QVDiskFileManager::applicationSupportFolderPath()));
        EXPECT_EQ(dialog->installLocationView()->currentSelectedObj().toString(), text("String_55"));
        EXPECT_EQ(dialog->autoSaveNumStartOrCloseBtn()->isChecked(), location == 0);
        EXPECT_EQ(dialog->autoSaveNumNumberLab()->text(), QStringLiteral("7"));
        // The unit stands in a label of its own, after the number.
        auto *unit = dialog->findChild<QLabel *>(QStringLiteral("autoSaveNumUnitLab"));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->text(), text("String_173"));
        // Compares positions to make sure the unit begins no further left than the right edge of
        // the number's frame, so the two do not overlap.
        EXPECT_GE(unit->x(), dialog->autoSaveNumGrayView()->geometry().right());
        dialog->cancelAction();
    }
}

TEST_F(LocationSettingTest, AnOpenListCoversNoOtherRow)
{
    QVLocationSettingView *dialog = open();
    QVChoseLanguageView *lists[] = {dialog->backUpLocationView(), dialog->installLocationView()};
    const QList<QWidget *> rows{lists[0], lists[1], dialog->autoSaveNumDeskView()};
    // QRect::bottomLeft() lies on the last pixel row inside the box, hence the extra 1. A box at y
    // 100 with height 30 ends at 129, and its panel starts at 130.
    for (QVChoseLanguageView *list : lists) {
        // The panel opens right below its box, as high as the list needs.
        const QRect panel(list->geometry().bottomLeft() + QPoint(0, 1), QSize(list->width(), list->menuDeskView()->height()));
        // Here geometry() is compared directly between widgets, which makes sense only while they
        // share one parent and so one coordinate system.
        for (QWidget *row : rows) {
            if (row == list)
                continue;
            EXPECT_FALSE(panel.intersects(row->geometry()))
                << qPrintable(list->objectName()) << " over " << qPrintable(row->objectName());
        }
    }
    dialog->cancelAction();
}

// Going down gives the larger of 3 and the value less one: 10 becomes 9, 3 stays 3, and a stored 1
// even rises to 3. Going up adds one with no lower or upper limit applied, so 1 becomes 2 and 99
// becomes 100.
TEST_F(LocationSettingTest, StepperKeepsAtLeastThreeOnlyWhenGoingDown)
{
    const struct {
        qint64 stored;
        bool up;
        qint64 shown;
    } rows[] = {{3, false, 3}, {10, false, 9}, {3, true, 4}, {1, false, 3}, {1, true, 2}, {99, true, 100}};
    for (const auto &row : rows) {
        store(0, true, row.stored);
        QVLocationSettingView *dialog = open();
        // A stored value below three is shown as it is; opening the dialog does not correct it.
        EXPECT_EQ(dialog->maxBackUpNumber(), row.stored);
        row.up ? dialog->turnUpAutoSaveNumb() : dialog->turnDownAutoSaveNumb();
        EXPECT_EQ(dialog->maxBackUpNumber(), row.shown) << row.stored << (row.up ? " up" : " down");
        EXPECT_EQ(dialog->autoSaveNumNumberLab()->text(), QString::number(row.shown));
        dialog->cancelAction();
    }
}

TEST_F(LocationSettingTest, ConfirmHandsBackTheChoicesAndTheyReadBackOnceStored)
{
    store(1, false, 4);
    Sure unchanged;
    // Confirming with no control touched must hand back exactly what was stored, plus a 0 as the
    // last value.
    open(&unchanged)->sureAction();
    EXPECT_TRUE(unchanged.called);
    EXPECT_EQ(unchanged.location, 1);
    EXPECT_FALSE(unchanged.autoBackup);
    EXPECT_EQ(unchanged.maximum, 4);
    EXPECT_EQ(unchanged.fix, 0);

    Sure sure;
    QVLocationSettingView *dialog = open(&sure);
    // Location 1 is current, so the list holds one item and row 0 is location 0. What the block
    // reports is the location, not the row.
    dialog->backUpLocationView()->chooseRow(0);  // the Documents folder
    EXPECT_EQ(dialog->tipLab()->toolTip(), QStringLiteral("%1/Quorvel/Backup").arg(QVDiskFileManager::documentsFolderPath()));
    // The stored switch is off, so one click turns it on. The two steps up then take the stored 4
    // to 6.
    QTest::mouseClick(dialog->autoSaveNumStartOrCloseBtn(), Qt::LeftButton);
    dialog->turnUpAutoSaveNumb();
    dialog->turnUpAutoSaveNumb();
    dialog->sureAction();
    // Fatal, because the values are stored below; without a call the -1 defaults would be written
    // as settings.
    ASSERT_TRUE(sure.called);
    EXPECT_EQ(sure.location, 0);
    EXPECT_TRUE(sure.autoBackup);
    EXPECT_EQ(sure.maximum, 6);

    // What the main view then stores, the next opening shows.
    store(sure.location, sure.autoBackup, sure.maximum);
    QVLocationSettingView *again = open();
    EXPECT_EQ(again->backUpLocationView()->currentSelectedObj().toString(), text("String_135"));
    EXPECT_TRUE(again->autoSaveNumStartOrCloseBtn()->isChecked());
    EXPECT_EQ(again->autoSaveNumNumberLab()->text(), QStringLiteral("6"));
}

TEST_F(LocationSettingTest, CancelAndCloseDismissFirstAndRunOnlyTheCancelBlock)
{
    for (bool viaClose : {false, true}) {
        Sure sure;
        int cancels = 0;
        QVLocationSettingView *dialog = open(&sure, &cancels);
        // Becomes null when the dialog is deleted, which allows the wait below to see the deletion
        // without touching a dead object.
        QPointer<QVLocationSettingView> alive(dialog);
        bool dismissedFirst = false;
        // Takes the place of the block that open() set. Were both to run, the counter would reach
        // 2 and the check for 1 would fail.
        dialog->setCancelBlock([&] {
            ++cancels;
            dismissedFirst = dialog->isBeingDismissed() && !presenter.presentedViewControllers().contains(dialog);
        });
        viaClose ? dialog->closeAction() : dialog->cancelAction();
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(dismissedFirst);
        EXPECT_FALSE(sure.called);
        // The dialog is deleted later, not within the action. Qt holds such deletions back until
        // control returns to a suitable event loop, so the condition delivers them itself on each
        // try.
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        }));
    }
}

TEST_F(VaultScreenTest, TimeoutDialogChangesNothingAndItsButtonsOnlyClose)
{
    // Reads the vault's file before any dialog opens, as the reference for the comparison at the
    // end. The lambda is called on the spot so that the bytes can be const.
    const QByteArray config = [&] {
        QFile f(vault() + QStringLiteral("/config"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Closing the dialog counts as a cancel: it runs the cancel block once and leaves the confirm
    // block alone.
    const struct {
        const char *name;
        void (QVTimeoutSettingView::*action)();
        int sure, cancel;
    } rows[] = {{"OK", &QVTimeoutSettingView::sureAction, 1, 0},
                {"Cancel", &QVTimeoutSettingView::cancelAction, 0, 1},
                {"close", &QVTimeoutSettingView::closeAction, 0, 1}};
    for (const auto &row : rows) {
        auto *dialog = new QVTimeoutSettingView;
        presenter.presentViewController(dialog, nullptr);
        int sure = 0, cancel = 0;
        dialog->setSureBlock([&] { ++sure; });
        dialog->setCancelBlock([&] { ++cancel; });
        const QString before = dialog->timeoutValueLab()->text();
        dialog->turnUpTimeout();
        dialog->turnDownTimeout();
        dialog->turnUpSecretTimeout();
        dialog->turnDownSecretTimeout();
        EXPECT_EQ(dialog->timeoutValueLab()->text(), before);
        // The four steppers must not run either block, so the counts checked below come from the
        // button action alone.
        EXPECT_EQ(sure + cancel, 0);
        (dialog->*row.action)();
        EXPECT_TRUE(dialog->isBeingDismissed()) << row.name;
        EXPECT_EQ(sure, row.sure) << row.name;
        EXPECT_EQ(cancel, row.cancel) << row.name;
    }
    // Read again from disk after all three rounds, so a write by any of the buttons or steppers
    // would be noticed.
    QFile f(vault() + QStringLiteral("/config"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), config);
}

TEST_F(VaultScreenTest, TimeoutDialogTextsAreInTheLanguageAndFitTheirLabels)
{
    QVTool &tool = QVTool::shareTool();
    QStringList english;
    // English has to come first: its texts are what the second round is compared with. The dialog
    // is made after the language is set, so it is built in that language.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        tool.setLanguageName(language);
        auto *dialog = new QVTimeoutSettingView;
        presenter.presentViewController(dialog, nullptr);
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Applies the style first. Before that the label may still have its default font, and
            // the measured width would not be the one shown.
            label->ensurePolished();
            texts.append(label->text());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << qPrintable(language) << " " << qPrintable(label->objectName());
        }
        if (english.isEmpty()) {
            english = texts;
        } else {
            // No interface text stays English.
            for (const QString &text : texts)
                EXPECT_TRUE(text.isEmpty() || !english.contains(text)) << qPrintable(text);
        }
        dialog->closeAction();
    }
    // The language lives in a shared object and would otherwise carry over into later tests.
    tool.setLanguageName(QStringLiteral("en"));
}
