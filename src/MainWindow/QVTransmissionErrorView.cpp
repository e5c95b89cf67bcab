#include "QVTransmissionErrorView.h"

#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVTool.h"
#include "ui_QVTransmissionErrorView.h"

#include <QCheckBox>

QVTransmissionErrorView::QVTransmissionErrorView(QWidget *parent) : QVViewController(parent) {}

QVTransmissionErrorView::~QVTransmissionErrorView() = default;

void QVTransmissionErrorView::loadView()
{
    m_ui = std::make_unique<Ui::QVTransmissionErrorView>();
    m_ui->setupUi(this);
}

void QVTransmissionErrorView::viewDidLoad()
{
    m_ui->checkBoxBtn->setText(QVTool::localized("String_108"));
    m_ui->reminderTextView->setText(m_riminderString.isNull() ? QString(QLatin1String("")) : m_riminderString);
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *sender) { cancelAction(sender); });

    m_greySure ? QVDialogLook::applyCancelButtonLook(m_ui->sureBtn) : QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(m_comfirmTitle.isNull() ? QVTool::localized("String_1") : m_comfirmTitle);
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    QVDialogLook::applyCancelButtonLook(m_ui->cancelBtn);
    m_ui->cancelBtn->setTitle(m_cancelTitle.isNull() ? QVTool::localized("String_44") : m_cancelTitle);
    m_ui->cancelBtn->setTarget(this);
    m_ui->cancelBtn->setAction([this](QVHoverButton *sender) { cancelAction(sender); });
}

void QVTransmissionErrorView::changeSureBtnColorLikeCancelBtn()
{
    // The flag serves a call made before the view loads, when there is no button to restyle yet;
    // viewDidLoad then picks the look from it.
    m_greySure = true;
    if (m_ui)
        QVDialogLook::applyCancelButtonLook(m_ui->sureBtn);
}

bool QVTransmissionErrorView::applyToAll() const
{
    return m_ui && m_ui->checkBoxBtn->isChecked();
}

void QVTransmissionErrorView::sureAction()
{
    // Read before the dismissal, so the answer does not depend on the widgets afterwards. When
    // dismissSelf returns false, no callback runs.
    const bool all = applyToAll();
    if (!dismissSelf())
        return;
    if (m_sureBlock)
        m_sureBlock(all);
}

void QVTransmissionErrorView::cancelAction(QObject *sender)
{
    const bool all = applyToAll();
    // A null sender also counts as the close control, so it ends in m_closeBlock without a check
    // box state.
    const bool isCancelBtn = m_ui && sender == m_ui->cancelBtn;
    if (!dismissSelf())
        return;
    if (isCancelBtn) {
        if (m_cancelBlock)
            m_cancelBlock(all);
    } else if (m_closeBlock) {
        m_closeBlock();
    }
}

QWidget *QVTransmissionErrorView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVTransmissionErrorView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QLabel *QVTransmissionErrorView::reminderTextView() const { return m_ui ? m_ui->reminderTextView : nullptr; }
QVHoverButton *QVTransmissionErrorView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVTransmissionErrorView::cancelBtn() const { return m_ui ? m_ui->cancelBtn : nullptr; }
QVHoverButton *QVTransmissionErrorView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
QCheckBox *QVTransmissionErrorView::checkBoxBtn() const { return m_ui ? m_ui->checkBoxBtn : nullptr; }
