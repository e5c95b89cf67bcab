#pragma once
// What the create-account and change-password forms share: the 32-character
// cut, the tips under the new and repeat fields, the strength meter and the
// rule that switches the confirm button. Each form names its fields, its
// condition for confirming and what confirming does.
//
// Main thread only.
#include "QVBaseViewController.h"

#include <QPointer>

class QLabel;
class QVHoverButton;
class QVRegistPWTipView;
class QVSecureTextField;
class QVTextField;

class QVPasswordFormViewController : public QVBaseViewController
{
    Q_OBJECT

public:
    static constexpr int maxFieldLength = 32;

    explicit QVPasswordFormViewController(QWidget *parent = nullptr);
    ~QVPasswordFormViewController() override;

    // The delegate calls of the fields; field is the one that reported.
    void controlTextDidBeginEditing(QObject *field);
    void controlTextDidChange(QObject *field);
    void controlTextDidEndEditing(QObject *field);

    // Confirm: a hint over 32 characters is refused, otherwise confirm().
    void sureAction();
    virtual void cancelAction() = 0;
    virtual void closeAction() = 0;

    // Made on first read, kept and reused.
    QVRegistPWTipView *firstTipView();
    QVRegistPWTipView *nextTipView();

    // The tip text of a judgePasswordIsEffective result: 1 "String_46",
    // 2 "String_47", any other non-zero "String_48".
    static QString validityText(qint64 result);

protected:
    struct Fields {
        QVSecureTextField *current = nullptr;  // change form only
        QVSecureTextField *fresh = nullptr;
        QVSecureTextField *repeat = nullptr;
        QVTextField *hint = nullptr;
        QLabel *weak = nullptr;
        QLabel *middle = nullptr;
        QLabel *strong = nullptr;
        QVHoverButton *sureBtn = nullptr;
        QVHoverButton *cancelBtn = nullptr;
        // The note under the new field, which its tip covers while shown.
        QLabel *note = nullptr;
    };
    // The form's look and field wiring, from viewDidLoad once the fields are known.
    void setUpForm(const Fields &fields);
    const Fields &fields() const { return m_fields; }

    virtual QVRegistPWTipView *makeTipView() = 0;
    // When the confirm button may be on.
    virtual bool confirmCondition() const = 0;
    // Whether the first tip follows the new password's validity as it is
    // typed (the change form), rather than when the field is left.
    virtual bool tipsValidityWhileTyping() const { return false; }
    // The form's own step after the hint check.
    virtual void confirm() = 0;

    void showTip(QVRegistPWTipView *tip, QWidget *field, const QString &text);
    void removeTip(QVRegistPWTipView *tip);
    // 1 weak, 2 and middle, 3 all three lit; anything else none.
    void setMeterLevel(int level);

private:
    void updateConfirm();

    Fields m_fields;
    QPointer<QVRegistPWTipView> m_firstTipView;
    QPointer<QVRegistPWTipView> m_nextTipView;
};
