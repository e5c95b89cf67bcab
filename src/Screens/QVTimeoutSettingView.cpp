/*
 * Builds the dialog from its interface file, gives its panels and buttons their look, and connects
 * each button to a method of the dialog. loadView creates m_ui and has to run before viewDidLoad,
 * which uses it without a check. An answer first dismisses the dialog and only then runs the block
 * its owner set, so the owner's code starts after the dismissal was accepted.
 */
#include "QVTimeoutSettingView.h"

#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"
#include "QVNamedImage.h"
#include "QVTool.h"
#include "ui_QVTimeoutSettingView.h"

#include <QIcon>

namespace {

// The widget must already have an object name, because the rule selects by it; that also keeps the
// colour off the children. WA_StyledBackground makes a plain QWidget paint a style sheet
// background at all.
void layer(QWidget *w, const QColor &color)
{
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(w->objectName(), color.name()));
}

// The button hands itself to its action; the wrapper drops that argument, so the callers can pass
// a lambda without parameters.
void stepper(QVHoverImgBtn *button, const char *normal, const char *hover, QObject *target,
             std::function<void()> action)
{
    button->setNormalImg(QVNamedImage::icon(normal));
    button->setHoverImg(QVNamedImage::icon(hover));
    button->setBtnTaget(target);
    button->setBtnAction([action = std::move(action)](QVHoverImgBtn *) { action(); });
}

} // namespace

QVTimeoutSettingView::QVTimeoutSettingView(QWidget *parent) : QVViewController(parent) {}

QVTimeoutSettingView::~QVTimeoutSettingView() = default;

void QVTimeoutSettingView::loadView()
{
    m_ui = std::make_unique<Ui::QVTimeoutSettingView>();
    m_ui->setupUi(this);
    // The title and the rows are the interface file's own texts.
    localizeInterfaceTexts(QStringLiteral("QVTimeoutSettingView"));
}

void QVTimeoutSettingView::viewDidLoad()
{
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    layer(m_ui->timeoutDeskView, Qt::white);
    layer(m_ui->secretTimeOutDeskView, Qt::white);
    layer(m_ui->timeoutGrayView, QColor(245, 246, 248));
    layer(m_ui->secretTimeOutGrayView, QColor(245, 246, 248));

    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    QVDialogLook::applyCancelButtonLook(m_ui->cancelBtn);
    m_ui->cancelBtn->setTitle(QVTool::localized("String_44"));
    m_ui->cancelBtn->setTarget(this);
    m_ui->cancelBtn->setAction([this](QVHoverButton *) { cancelAction(); });
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });

    stepper(m_ui->turnUpTimeoutBtn, "main42", "main55", this, [this] { turnUpTimeout(); });
    stepper(m_ui->turnDownTimeoutBtn, "main43", "main56", this, [this] { turnDownTimeout(); });
    stepper(m_ui->turnUpSecretTimeoutBtn, "main42", "main55", this, [this] { turnUpSecretTimeout(); });
    stepper(m_ui->turnDownSecretTimeoutBtn, "main43", "main56", this, [this] { turnDownSecretTimeout(); });
}

void QVTimeoutSettingView::sureAction()
{
    // When dismissSelf returns false the answer is dropped and the block does not run.
    if (!dismissSelf())
        return;
    // The block is optional, and calling an empty std::function would throw.
    if (m_sureBlock)
        m_sureBlock();
}

void QVTimeoutSettingView::cancelAction()
{
    if (!dismissSelf())
        return;
    if (m_cancelBlock)
        m_cancelBlock();
}

// Closing counts as cancelling, so it runs the cancel block too.
void QVTimeoutSettingView::closeAction()
{
    cancelAction();
}

// This and the getters below return null until loadView has made m_ui.
QWidget *QVTimeoutSettingView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVTimeoutSettingView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QLabel *QVTimeoutSettingView::titleLab() const { return m_ui ? m_ui->titleLab : nullptr; }
QLabel *QVTimeoutSettingView::timeoutValueLab() const { return m_ui ? m_ui->timeoutValueLab : nullptr; }
QLabel *QVTimeoutSettingView::secretTimeoutValueLab() const { return m_ui ? m_ui->secretTimeoutValueLab : nullptr; }
QVHoverImgBtn *QVTimeoutSettingView::turnUpTimeoutBtn() const { return m_ui ? m_ui->turnUpTimeoutBtn : nullptr; }
QVHoverButton *QVTimeoutSettingView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVTimeoutSettingView::cancelBtn() const { return m_ui ? m_ui->cancelBtn : nullptr; }
QVHoverButton *QVTimeoutSettingView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
