/*
 * Asks for one line of text and hands it to a confirm block, or runs a cancel block. Confirming
 * can start from the button, from Return or from the field losing focus, and all of these meet in
 * sureAction; cancel and the title bar's cross meet in cancelAction. Several triggers can fire for
 * one user action, so both paths go on only if dismissSelf succeeds, and then unhook the field
 * before calling out.
 */
#include "QVSingleInputAlertView.h"

#include "QVDialogLook.h"
#include "QVTool.h"
#include "ui_QVSingleInputAlertView.h"

#include <QFocusEvent>

QVSingleInputAlertView::QVSingleInputAlertView(QWidget *parent) : QVViewController(parent) {}

QVSingleInputAlertView::~QVSingleInputAlertView()
{
    // The line edit is a child and is destroyed later, by the base class. Unhooking it now keeps
    // its last focus or editing signals from reaching a half-destroyed dialog.
    clearFieldDelegate();
}

void QVSingleInputAlertView::setPleaseHolderString(const QString &placeholder)
{
    m_pleaseHolderString = placeholder;
    if (m_ui)
        m_ui->inputLable->setPlaceholderText(m_pleaseHolderString);
}

void QVSingleInputAlertView::loadView()
{
    m_ui = std::make_unique<Ui::QVSingleInputAlertView>();
    m_ui->setupUi(this);
}

void QVSingleInputAlertView::viewDidLoad()
{
    m_ui->inputDeskView->setAttribute(Qt::WA_StyledBackground, true);
    m_ui->inputDeskView->setStyleSheet(QStringLiteral("#inputDeskView { background-color: white; }"));
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    QVDialogLook::applyCancelButtonLook(m_ui->cancelBtn);
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->cancelBtn->setTitle(QVTool::localized("String_44"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    m_ui->cancelBtn->setTarget(this);
    m_ui->cancelBtn->setAction([this](QVHoverButton *) { cancelAction(); });
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });
    m_ui->inputLable->setPlaceholderText(m_pleaseHolderString);
    // Return and focus leaving the field both end the editing. The line edit
    // reports a focus loss only after a change, so the loss itself is watched.
    // Switching to another window is not an end of editing: only a Return or
    // the focus moving inside this window confirms.
    m_fieldDelegate = connect(m_ui->inputLable, &QLineEdit::editingFinished, this, [this] {
        if (isActiveWindow())
            sureAction();
    });
    m_ui->inputLable->installEventFilter(this);
    // The field takes the keys as soon as the dialog is shown.
    setFocusProxy(m_ui->inputLable);
}

void QVSingleInputAlertView::clearFieldDelegate()
{
    // Can be called repeatedly: after a confirm or cancel the destructor comes here again, finds
    // an empty connection, and removing an absent event filter has no effect.
    if (m_fieldDelegate)
        disconnect(m_fieldDelegate);
    m_fieldDelegate = {};
    if (m_ui)
        m_ui->inputLable->removeEventFilter(this);
}

bool QVSingleInputAlertView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_ui && watched == m_ui->inputLable && event->type() == QEvent::FocusOut) {
        // The field's own context menu keeps the edit going.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tab moving to another widget has TabFocusReason and confirms; switching to another
        // window has ActiveWindowFocusReason and leaves the dialog open.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isActiveWindow())
            sureAction();
    }
    // The event is not consumed here, so the line edit still handles its own focus loss.
    return QVViewController::eventFilter(watched, event);
}

void QVSingleInputAlertView::sureAction()
{
    if (!dismissSelf())
        return;
    // Once the dialog is closing, a further focus loss of the field must not count as another
    // confirmation.
    clearFieldDelegate();
    // The text is passed on exactly as typed, with no trimming or check; an empty field gives the
    // block an empty string.
    const QString text = m_ui ? m_ui->inputLable->text() : QString();
    if (m_sureBlock)
        m_sureBlock(text);
}

void QVSingleInputAlertView::cancelAction()
{
    // The same guard as in sureAction: whichever of the two dismisses the dialog first decides
    // which block runs.
    if (!dismissSelf())
        return;
    clearFieldDelegate();
    if (m_cancelBlock)
        m_cancelBlock();
}

void QVSingleInputAlertView::closeAction()
{
    // The cross counts as a cancel here, whereas in QVReminderView it runs the confirm block.
    cancelAction();
}

// These accessors return null until loadView has built the form, so callers must load the view
// first or check the result.
QWidget *QVSingleInputAlertView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QWidget *QVSingleInputAlertView::inputDeskView() const { return m_ui ? m_ui->inputDeskView : nullptr; }
QVCornerCustomView *QVSingleInputAlertView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QVHoverButton *QVSingleInputAlertView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVSingleInputAlertView::cancelBtn() const { return m_ui ? m_ui->cancelBtn : nullptr; }
QVHoverButton *QVSingleInputAlertView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
QLineEdit *QVSingleInputAlertView::inputLable() const { return m_ui ? m_ui->inputLable : nullptr; }
