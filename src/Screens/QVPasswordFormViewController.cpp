/*
 * Runs the logic of a new-password form: a strength meter, two tip bubbles and a confirm button.
 * setUpForm() must come first, since it stores the fields the other methods read and routes their
 * editing signals here. Typing trims the text and goes through updateConfirm(), which switches the
 * button; leaving a password field judges it and shows a tip or the strength. What counts as
 * confirmable and what confirming does come from confirmCondition() and confirm().
 */
#include "QVPasswordFormViewController.h"

#include "QVGuarded.h"
#include "QVHoverButton.h"
#include "QVRegistPWTipView.h"
#include "QVReminderView.h"
#include "QVScreenLook.h"
#include "QVSecureTextField.h"
#include "QVTool.h"

#include <QLabel>

using namespace QVScreenLook;

namespace {

const QColor litColor(255, 138, 12);
const QColor unlitColor(153, 153, 153);

void setMeterLabel(QLabel *label, bool lit)
{
    if (!label)
        return;
    const QColor c = lit ? litColor : unlitColor;
    label->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-size: 11px;").arg(c.name()));
}

} // namespace

QVPasswordFormViewController::QVPasswordFormViewController(QWidget *parent) : QVBaseViewController(parent) {}

// removeTip() leaves a hidden tip without a parent, so Qt's parent-child clean-up would miss it;
// both tips are therefore deleted here. Deleting a null pointer does nothing, which covers a tip
// that was never made.
QVPasswordFormViewController::~QVPasswordFormViewController()
{
    delete m_firstTipView.data();
    delete m_nextTipView.data();
}

// Codes 1 and 2 have texts of their own and any other value gets the third, 0 included, so callers
// rule out a valid password (0) first.
QString QVPasswordFormViewController::validityText(qint64 result)
{
    if (result == 1)
        return QVTool::localized("String_46");
    if (result == 2)
        return QVTool::localized("String_47");
    return QVTool::localized("String_48");
}

// sureBtn, cancelBtn, fresh and repeat must be set, since they are used without a null test. The
// current and hint fields, the note and the meter labels may be null.
void QVPasswordFormViewController::setUpForm(const Fields &fields)
{
    m_fields = fields;
    setMeterLevel(0);

    QVHoverButton *sure = fields.sureBtn;
    sure->setCornerRadius(3);
    sure->setNormalBackColor(QColor(227, 9, 32));
    sure->setHoverBackColor(QColor(172, 9, 0));
    sure->setDisableBackColor(QColor(239, 155, 149));
    sure->setTitleColor(Qt::white);
    sure->setHoverTitleColor(Qt::white);
    sure->setTitle(QVTool::localized("String_1"));
    sure->setTarget(this);
    sure->setAction([this](QVHoverButton *) { sureAction(); });
    sure->setIsEnable(false);

    QVHoverButton *cancel = fields.cancelBtn;
    cancel->setCornerRadius(3);
    cancel->setNormalBackColor(grey(153));
    cancel->setHoverBackColor(grey(102));
    cancel->setDisableBackColor(grey(221));
    cancel->setTitleColor(Qt::white);
    cancel->setHoverTitleColor(Qt::white);
    cancel->setTitle(QVTool::localized("String_44"));
    cancel->setTarget(this);
    cancel->setAction([this](QVHoverButton *) { cancelAction(); });
    cancel->setIsEnable(true);

    for (QVTextField *field : {static_cast<QVTextField *>(fields.current), static_cast<QVTextField *>(fields.fresh),
                               static_cast<QVTextField *>(fields.repeat), fields.hint}) {
        if (!field)
            continue;
        connect(field, &QVTextField::controlTextDidBeginEditing, this,
                [this](QVTextField *f) { controlTextDidBeginEditing(f); });
        connect(field, &QVTextField::controlTextDidChange, this, [this](QVTextField *f) { controlTextDidChange(f); });
        connect(field, &QVTextField::controlTextDidEndEditing, this,
                [this](QVTextField *f) { controlTextDidEndEditing(f); });
        if (field == fields.hint)
            continue;
        // A click into a password field begins its editing at once.
        field->setBecomeFirstResponseBlock(guarded(this, [this, field] { controlTextDidBeginEditing(field); }));
    }
}

QVRegistPWTipView *QVPasswordFormViewController::firstTipView()
{
    if (!m_firstTipView)
        m_firstTipView = makeTipView();
    return m_firstTipView;
}

QVRegistPWTipView *QVPasswordFormViewController::nextTipView()
{
    if (!m_nextTipView)
        m_nextTipView = makeTipView();
    return m_nextTipView;
}

void QVPasswordFormViewController::showTip(QVRegistPWTipView *tip, QWidget *field, const QString &text)
{
    tip->setTipString(text);
    // Right edge on the field's right edge, top edge on its bottom edge.
    const QPoint fieldOrigin = field->mapTo(this, QPoint(0, 0));
    // setParent() hides the widget and makes its position relative to the new parent, so move()
    // and show() have to follow it.
    tip->setParent(this);
    // A field at (100, 200), 240 x 30, and a tip 180 wide put the tip at x = 160, y = 230.
    tip->move(fieldOrigin.x() + field->width() - tip->width(), fieldOrigin.y() + field->height());
    tip->show();
    tip->raise();
    // The tip says more than the note beneath it: the note steps aside
    // rather than peek out from under the bubble.
    if (tip == m_firstTipView && m_fields.note)
        m_fields.note->hide();
}

void QVPasswordFormViewController::removeTip(QVRegistPWTipView *tip)
{
    // A parent marks a tip as being up. Detaching it makes a second call harmless, while the note
    // is brought back either way.
    if (tip && tip->parentWidget()) {
        tip->hide();
        tip->setParent(nullptr);
    }
    if (tip && tip == m_firstTipView && m_fields.note)
        m_fields.note->show();
}

void QVPasswordFormViewController::setMeterLevel(int level)
{
    // Level 2 lights weak and middle; 0 or a number above 3 lights none.
    const bool valid = level >= 1 && level <= 3;
    setMeterLabel(m_fields.weak, valid && level >= 1);
    setMeterLabel(m_fields.middle, valid && level >= 2);
    setMeterLabel(m_fields.strong, valid && level >= 3);
}

void QVPasswordFormViewController::controlTextDidBeginEditing(QObject *field)
{
    if (field == m_fields.fresh) {
        removeTip(firstTipView());
        setMeterLevel(0);
    } else if (field == m_fields.repeat) {
        removeTip(nextTipView());
    }
}

void QVPasswordFormViewController::controlTextDidChange(QObject *)
{
    for (QLineEdit *field : {static_cast<QLineEdit *>(m_fields.current), static_cast<QLineEdit *>(m_fields.fresh),
                             static_cast<QLineEdit *>(m_fields.repeat), static_cast<QLineEdit *>(m_fields.hint)}) {
        // The fields are checked whichever one changed. Text is replaced only when too long, so a
        // change signal raised by setText() would find nothing more to cut.
        if (field && field->text().size() > maxFieldLength)
            field->setText(field->text().left(maxFieldLength));
    }
    if (tipsValidityWhileTyping()) {
        const QString fresh = m_fields.fresh->text();
        const qint64 result = QVTool::judgePasswordIsEffective(fresh);
        // Code 1 on an empty field brings no tip, so clearing the field does not raise a complaint
        // in mid-typing.
        if ((result == 1 && !fresh.isEmpty()) || result == 2 || result == 3)
            showTip(firstTipView(), m_fields.fresh, validityText(result));
        else
            removeTip(firstTipView());
    }
    updateConfirm();
}

void QVPasswordFormViewController::updateConfirm()
{
    if (confirmCondition()) {
        removeTip(nextTipView());
        m_fields.sureBtn->setIsEnable(true);
        return;
    }
    m_fields.sureBtn->setIsEnable(false);
    const QString fresh = m_fields.fresh->text();
    const QString repeat = m_fields.repeat->text();
    // With one field still empty there is no mismatch to report yet.
    if (fresh.isEmpty() || repeat.isEmpty())
        return;
    if (fresh != repeat) {
        showTip(nextTipView(), m_fields.repeat, QVTool::localized("String_49"));
        return;
    }
    // Equal, yet not confirmable: say why, unless the first tip already does
    // or only the current password is missing.
    removeTip(nextTipView());
    const qint64 result = QVTool::judgePasswordIsEffective(fresh);
    if (result != 0 && !tipsValidityWhileTyping())
        showTip(nextTipView(), m_fields.repeat, validityText(result));
}

// Stricter than updateConfirm(): an empty repeat field beside a filled new password counts as a
// mismatch once it is left. The meter is lit here, after the password is judged valid, and cleared
// when editing starts again.
void QVPasswordFormViewController::controlTextDidEndEditing(QObject *field)
{
    if (field == m_fields.fresh) {
        removeTip(firstTipView());
        const QString fresh = m_fields.fresh->text();
        const qint64 result = QVTool::judgePasswordIsEffective(fresh);
        if (result != 0)
            showTip(firstTipView(), m_fields.fresh, validityText(result));
        else
            setMeterLevel(QVTool::levelWithEffectivePasswork(fresh));
    } else if (field == m_fields.repeat) {
        removeTip(nextTipView());
        if (m_fields.fresh->text() != m_fields.repeat->text())
            showTip(nextTipView(), m_fields.repeat, QVTool::localized("String_49"));
    }
}

void QVPasswordFormViewController::sureAction()
{
    // controlTextDidChange() already trims typed text; this catches a hint that is still too long
    // and stops before confirm().
    if (m_fields.hint && m_fields.hint->text().size() > maxFieldLength) {
        presentReminder(this, QVTool::localized("String_170"), QVReminderView::Failure);
        return;
    }
    confirm();
}
