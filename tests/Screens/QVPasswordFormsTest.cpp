/*
 * Tests the form that creates a vault and the one that changes its password. Each fixture opens
 * its window by scene name and keeps the form inside it, and the tests type through real key
 * events so that the forms' own change handling decides on tips, meter and button. Confirming only
 * starts the work: the answer comes once the manual clock has moved one second. A test that
 * confirms therefore advances the clock before it reads the reminder or the next window.
 */
#include "ShellTestSupport.h"

#include "QVChangePWViewController.h"
#include "QVHoverButton.h"
#include "QVRegistPWTipView.h"
#include "QVRegistViewController.h"
#include "QVSecureTextField.h"
#include "trial_vault.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace shell_test;

namespace {

// The tip's text while it stands in the form, "" when it is not shown.
QString shownTip(QVRegistPWTipView *tip)
{
    // Uses isVisibleTo, which asks whether the tip would show if its parent did, so the result
    // does not depend on the window being on screen.
    return tip->parentWidget() && tip->isVisibleTo(tip->parentWidget()) ? tip->tipString() : QString();
}

// Replaces a field's text as the user would: a click into it, then each key
// a change.
void type(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    // Clearing comes first, so an empty text leaves an empty field and a table row can follow a
    // filled one.
    if (!field->text().isEmpty()) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, text);
}

// Renders the label into an image and looks at its colour, so the meter is judged by what the user
// sees and not by a flag.
bool lit(QLabel *label)
{
    QImage image(label->size(), QImage::Format_ARGB32);
    label->render(&image);
    // A pixel just inside the corner, where the background shows and not the text.
    return QColor(image.pixel(1, 1)) == QColor(255, 138, 12);
}

// Holds what both forms need: the window by guarded pointer and the form by plain pointer. The
// plain one does not turn null, so it must not be used once the window is gone.
template <typename Form>
struct FormTest : ScreensTest {
    QPointer<QVWindowController> window;
    Form *form = nullptr;

    // Also called a second time within a test, when it replaces both pointers with a fresh window
    // and form.
    void open(const char *identifier)
    {
        window = QVSceneRegistry::instantiate<QVWindowController>(QString::fromLatin1(identifier));
        ASSERT_NE(window, nullptr);
        window->makeKeyAndOrderFront();
        form = pageOf<Form>(window);
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // A window that has already been deleted leaves null here, and deleting null does nothing.
        // It goes before the base class takes down what it works with.
        delete window.data();
        ScreensTest::TearDown();
    }
};

struct CreateForm : FormTest<QVRegistViewController> {
    void SetUp() override
    {
        ScreensTest::SetUp();
        open("QVRegistWindowController");
    }
};

struct ChangeForm : FormTest<QVChangePWViewController> {
    void SetUp() override
    {
        ScreensTest::SetUp();
        open("QVChangePWWindowController");
    }
};

} // namespace

// The button needs a valid new password and an equal repeat. The tip under the repeat field names
// the first reason that applies: "abc" twice is equal but short, so it gets the length text and
// not the one for a difference.
TEST_F(CreateForm, ConfirmAndTheRepeatTipFollowBothFields)
{
    const struct {
        const char *fresh;
        const char *repeat;
        bool confirm;
        const char *repeatTip;  // key, or "" for none
    } cases[] = {
        {"abc", "abc", false, "String_46"},         // equal but too short: the reason, not "differ"
        {"abc def", "abc def", false, "String_48"}, // equal, a character outside the set
        {"abc123", "abc124", false, "String_49"},
        {"abc123", "", false, ""},
        {"abc123", "abc123", true, ""},
    };
    // All rows use the same form, so each one also checks that the tip and the button of the row
    // before are taken back.
    for (const auto &c : cases) {
        type(form->secuTextFieldOne(), QString::fromLatin1(c.fresh));
        type(form->secuTextFieldTwo(), QString::fromLatin1(c.repeat));
        EXPECT_EQ(form->sureBtn()->isEnable(), c.confirm) << c.fresh << "/" << c.repeat;
        // A key whose first character is the terminating zero is the empty one, meaning that no
        // tip is expected.
        EXPECT_EQ(shownTip(form->nextTipView()), *c.repeatTip ? text(c.repeatTip) : QString())
            << c.fresh << "/" << c.repeat;
    }
}

TEST_F(CreateForm, LeavingTheNewFieldTipsItsValidityOrLightsTheMeter)
{
    // A row expects either a tip or lit labels, never both: a rejected password leaves the meter
    // dark.
    const struct {
        const char *password;
        const char *tip;
        int litLabels;
    } cases[] = {
        {"abc", "String_46", 0},
        {"abc def", "String_48", 0},
        {"123456", "", 1},
        {"abcdef12", "", 2},
        {"Abc123!@#xyz", "", 3},
    };
    for (const auto &c : cases) {
        // The editing notifications are called directly, so the result does not depend on which
        // widget has the keyboard focus.
        form->controlTextDidBeginEditing(form->secuTextFieldOne());
        type(form->secuTextFieldOne(), QString::fromLatin1(c.password));
        EXPECT_EQ(shownTip(form->firstTipView()), QString()) << c.password << ": no tip while typing";
        form->controlTextDidEndEditing(form->secuTextFieldOne());
        EXPECT_EQ(shownTip(form->firstTipView()), *c.tip ? text(c.tip) : QString()) << c.password;
        // Adds up three yes-or-no answers, so "abcdef12" gives 1 + 1 + 0 = 2.
        const int litCount = lit(form->PWWeekLab()) + lit(form->PWMiddleLab()) + lit(form->PWStrongLab());
        EXPECT_EQ(litCount, c.litLabels) << c.password;
        // The count alone would accept any label. Whenever something is lit, the first label has
        // to be among them.
        EXPECT_TRUE(c.litLabels == 0 || lit(form->PWWeekLab())) << c.password;
    }
    // The tip stands right-aligned under the field.
    type(form->secuTextFieldOne(), QStringLiteral("abc"));
    form->controlTextDidEndEditing(form->secuTextFieldOne());
    const QRect field = form->secuTextFieldOne()->geometry();
    EXPECT_EQ(form->firstTipView()->geometry().right(), field.right());
    // The bottom of a QRect is its last row of pixels. A field at y 100 with height 30 has bottom
    // 129, so the tip starts at 130, directly below it.
    EXPECT_EQ(form->firstTipView()->y(), field.bottom() + 1);
    // No text of the form peeks out from under it.
    for (QLabel *label : form->findChildren<QLabel *>()) {
        // Geometry is relative to the parent, so only direct children of the form can be compared
        // with the tip. This also leaves out labels inside the tip.
        if (label->isVisible() && label->parentWidget() == form) {
            EXPECT_FALSE(label->geometry().intersects(form->firstTipView()->geometry()))
                << qPrintable(label->objectName());
        }
    }

    // A click into the field takes the tip away and greys the meter at once.
    type(form->secuTextFieldOne(), QStringLiteral("123456"));
    form->controlTextDidEndEditing(form->secuTextFieldOne());
    // Makes sure the meter was lit, or the check after the click would pass on a meter that never
    // changed.
    ASSERT_TRUE(lit(form->PWWeekLab()));
    QTest::mouseClick(form->secuTextFieldOne(), Qt::LeftButton);
    EXPECT_FALSE(lit(form->PWWeekLab()));
    EXPECT_EQ(shownTip(form->firstTipView()), QString());
    EXPECT_TRUE(form->reminderPWTitleLab()->isVisible());
}

TEST_F(CreateForm, PastedTextIsCutTo32InEveryField)
{
    const QString forty(40, QLatin1Char('a'));
    // The casts give the three fields one common type, which the braced list needs.
    for (QLineEdit *field : {static_cast<QLineEdit *>(form->secuTextFieldOne()),
                             static_cast<QLineEdit *>(form->secuTextFieldTwo()),
                             static_cast<QLineEdit *>(form->helpGetPWTipTextField())}) {
        QGuiApplication::clipboard()->setText(forty);
        // Emptied first, so the length limit applies to the pasted text alone: of 40 characters
        // the first 32 stay.
        field->clear();
        field->paste();
        EXPECT_EQ(field->text(), forty.left(32));
    }
}

TEST_F(CreateForm, ConfirmCreatesTheVaultAndOpensTheMainWindowOrShowsTheFailure)
{
    // Not attached: the manager's message, the form stays as typed.
    type(form->secuTextFieldOne(), QStringLiteral("abc123"));
    type(form->secuTextFieldTwo(), QStringLiteral("abc123"));
    form->sureAction();
    ASSERT_TRUE(advanceUntil(1.0, [&] { return !reminders(form).isEmpty(); }));
    EXPECT_EQ(reminders(form).first()->privateType(), QVReminderView::Failure);
    EXPECT_EQ(reminders(form).first()->privateTitle(), text("String_104"));
    EXPECT_EQ(form->secuTextFieldOne()->text(), QStringLiteral("abc123"));
    // Closes the first failure, so that it no longer stands on the form when the second attempt
    // starts.
    reminders(form).first()->sureAction();

    QTemporaryDir drive;
    ASSERT_TRUE(attach(drive.path()));
    // Only now does the delegate hold the window, so that success can empty its slot. The
    // passwords typed before the failure are used again.
    delegate.setRegistVindow(window);
    form->sureAction();
    // Nothing may open at 0.9 seconds; the remaining 0.1 completes the second.
    clock.advance(0.9);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.mainVindow(), nullptr);
    ASSERT_TRUE(advanceUntil(0.1, [&] { return delegate.mainVindow() != nullptr; }));
    EXPECT_TRUE(delegate.mainVindow()->isVisible());
    EXPECT_TRUE(waitFor([&] { return window.isNull(); }));
    EXPECT_EQ(delegate.registVindow(), nullptr);
}

TEST_F(ChangeForm, TipsWhileTypingAndConfirmNeedsTheCurrentPassword)
{
    // The current password only has to be present. Whether it is right is not judged while typing,
    // so "old123" passes here without any vault. A short new password repeated correctly is
    // explained under the new field alone, whereas the create form gives that reason under the
    // repeat field.
    const struct {
        const char *current;
        const char *fresh;
        const char *repeat;
        bool confirm;
        const char *firstTip;
        const char *repeatTip;
    } cases[] = {
        {"", "abc123", "abc123", false, "", ""},               // only the current one missing: no tip
        {"old123", "abc123", "abc123", true, "", ""},
        {"abc123", "abc123", "abc123", true, "", ""},           // new equal to current is accepted
        {"old123", "abc def", "", false, "String_48", ""},      // while typing, before leaving
        {"old123", "abc", "abc", false, "String_46", ""},       // the first tip says why, once
        {"old123", "abc123", "abc12", false, "", "String_49"},
    };
    // The rows share one form, so tips from one row must vanish in the next. The repeat is typed
    // last and is then compared with the finished new password.
    for (const auto &c : cases) {
        type(form->currentPWTextField(), QString::fromLatin1(c.current));
        type(form->thisPWTextField(), QString::fromLatin1(c.fresh));
        type(form->thisPWAgainTextField(), QString::fromLatin1(c.repeat));
        EXPECT_EQ(form->sureBtn()->isEnable(), c.confirm) << c.current << "/" << c.fresh << "/" << c.repeat;
        EXPECT_EQ(shownTip(form->firstTipView()), *c.firstTip ? text(c.firstTip) : QString()) << c.fresh;
        EXPECT_EQ(shownTip(form->nextTipView()), *c.repeatTip ? text(c.repeatTip) : QString()) << c.repeat;
    }
}

TEST_F(ChangeForm, CancelAndCloseRunTheCancelBlockOnceAndCloseTheWindow)
{
    int cancels = 0;
    form->setCancelBlock([&cancels] { ++cancels; });
    form->cancelAction();
    // The form has already been cancelled, so this second call must not run the block again.
    form->closeAction();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(window->isVisible());

    // The frame's close button counts as the close control.
    open("QVChangePWWindowController");
    form->setCancelBlock([&cancels] { ++cancels; });
    window->close();
    // The counter carries on from the first window: one cancel there and one here.
    EXPECT_EQ(cancels, 2);
}

TEST_F(ChangeForm, ASuccessfulChangeConfirmsThenClosesAndRunsTheSuccessBlock)
{
    // Prepares a vault with a known password on the shared manager, the same one the form uses. It
    // is kept until the end because the manager is asked for the hint afterwards.
    const TrialVault vault(TrialVault::SharedManager, {QStringLiteral("old123"), QString()});
    ASSERT_TRUE(vault.isReady()) << qPrintable(vault.failure());

    int successes = 0;
    form->setSuccessBlock([&successes] { ++successes; });
    type(form->currentPWTextField(), QStringLiteral("old123"));
    type(form->thisPWTextField(), QStringLiteral("new456"));
    type(form->thisPWAgainTextField(), QStringLiteral("new456"));
    type(form->pwTipStringLab(), QStringLiteral("hint"));
    ASSERT_TRUE(form->sureBtn()->isEnable());
    form->sureAction();
    ASSERT_TRUE(advanceUntil(1.0, [&] { return !reminders(form).isEmpty(); }));
    QVReminderView *done = reminders(form).first();
    EXPECT_EQ(done->privateType(), QVReminderView::Success);
    EXPECT_EQ(done->privateTitle(), text("String_45"));
    // The success block and the closing of the window wait for this OK, so the user sees the
    // confirmation first.
    done->sureAction();
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(window->isVisible());
    // The hint typed into the form has to reach the vault together with the new password.
    EXPECT_EQ(manager().acquirePasswordTip(), QStringLiteral("hint"));
}

TEST_F(ChangeForm, TheWindowStaysUntilARunningChangeAnswers)
{
    const TrialVault vault(TrialVault::SharedManager, {QStringLiteral("old123"), QString()});
    ASSERT_TRUE(vault.isReady()) << qPrintable(vault.failure());

    int successes = 0, cancels = 0;
    form->setSuccessBlock([&successes] { ++successes; });
    form->setCancelBlock([&cancels] { ++cancels; });
    type(form->currentPWTextField(), QStringLiteral("old123"));
    type(form->thisPWTextField(), QStringLiteral("new456"));
    type(form->thisPWAgainTextField(), QStringLiteral("new456"));
    // Returns while the change is still pending, since its answer needs the clock to move. That
    // gap is what this test uses.
    form->sureAction();
    // The frame's close button during the wait: the password changes anyway,
    // so the window waits to say so.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(advanceUntil(1.0, [&] { return !reminders(form).isEmpty(); }));
    EXPECT_EQ(reminders(form).first()->privateType(), QVReminderView::Success);
    // The refused close must not count as a cancel either, or the caller would hear of both a
    // cancel and a success.
    EXPECT_EQ(cancels, 0);
    reminders(form).first()->sureAction();
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(window->isVisible());
}
