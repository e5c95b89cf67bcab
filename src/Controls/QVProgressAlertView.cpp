/*
 * Shows a running task's progress and lets the user cancel it. Texts set before the view is loaded
 * are only stored, and viewDidLoad copies them into the widgets; afterwards the setters write
 * through at once. The cancel button is tracked by m_cancelBtn apart from the form, because it can
 * be deleted while the rest of the dialog stays.
 */
#include "QVProgressAlertView.h"

#include "QVDialogLook.h"
#include "QVTool.h"
#include "ui_QVProgressAlertView.h"

QVProgressAlertView::QVProgressAlertView(QWidget *parent) : QVViewController(parent) {}

QVProgressAlertView::~QVProgressAlertView() = default;

void QVProgressAlertView::setMainTitle(const QString &title)
{
    m_mainTitle = title;
    if (m_ui)
        m_ui->titleLab->setText(m_mainTitle);
}

void QVProgressAlertView::setSubTitle(const QString &title)
{
    m_subTitle = title;
    if (m_ui)
        m_ui->subTitleLab->setText(m_subTitle);
}

void QVProgressAlertView::setProgress(double progress)
{
    m_progress = progress;
    if (!m_ui)
        return;
    m_ui->progressBar->setProgress(progress);
    // Rounds to a whole percentage: 0.426 becomes 42.6 and shows as "43%".
    m_ui->progressLab->setText(QString::asprintf("%.0f%%", progress * 100.0));
}

void QVProgressAlertView::setHiddenCancelBtn(bool hidden)
{
    // Before loading there is no button to delete, so only the flag is kept and viewDidLoad
    // removes the button later.
    if (hidden)
        removeCancelBtn();
    m_hiddenCancelBtn = hidden;
}

void QVProgressAlertView::removeCancelBtn()
{
    if (!m_cancelBtn)
        return;
    // The form's own cancelBtn pointer is not reset by this, so code after loadView has to use
    // m_cancelBtn and expect null.
    delete m_cancelBtn;
    m_cancelBtn = nullptr;
}

void QVProgressAlertView::loadView()
{
    m_ui = std::make_unique<Ui::QVProgressAlertView>();
    m_ui->setupUi(this);
    m_cancelBtn = m_ui->cancelBtn;
}

void QVProgressAlertView::viewDidLoad()
{
    QVDialogLook::applyPanelLook(m_ui->deskView);
    m_ui->progressBar->setProgress(0);
    m_cancelBtn->setTitle(QVTool::localized("String_44"));
    QVDialogLook::applyCancelButtonLook(m_cancelBtn);
    m_cancelBtn->setTarget(this);
    m_cancelBtn->setAction([this](QVHoverButton *) { cancelAction(); });
    m_ui->titleLab->setText(m_mainTitle);
    // Only a null subtitle, one never set, gets the default text; an empty but non-null string
    // leaves the line blank.
    m_ui->subTitleLab->setText(m_subTitle.isNull() ? QVTool::localized("String_61") : m_subTitle);
    if (m_hiddenCancelBtn)
        removeCancelBtn();
}

void QVProgressAlertView::cancelAction()
{
    // A cancel that arrives while the dialog is already going away is dropped, so it does not run
    // m_cancelBlock again.
    if (isBeingDismissed())
        return;
    setProgress(0);
    dismissSelf();
    if (m_cancelBlock)
        m_cancelBlock();
}

QWidget *QVProgressAlertView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVProgressBar *QVProgressAlertView::progressBar() const { return m_ui ? m_ui->progressBar : nullptr; }
QLabel *QVProgressAlertView::titleLab() const { return m_ui ? m_ui->titleLab : nullptr; }
QLabel *QVProgressAlertView::subTitleLab() const { return m_ui ? m_ui->subTitleLab : nullptr; }
QLabel *QVProgressAlertView::progressLab() const { return m_ui ? m_ui->progressLab : nullptr; }
