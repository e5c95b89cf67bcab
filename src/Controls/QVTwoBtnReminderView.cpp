/*
 * Builds the question panel from its interface file, styles it, and turns a click into a dismissal
 * followed by the matching callback. Texts are kept in members because the widgets exist only
 * after loadView; viewDidLoad then puts them on. Both actions pass through dismissSelf first, so
 * whichever comes first shuts out the other.
 */
#include "QVTwoBtnReminderView.h"

#include "QVDialogLook.h"
#include "QVTool.h"
#include "ui_QVTwoBtnReminderView.h"

QVTwoBtnReminderView::QVTwoBtnReminderView(QWidget *parent) : QVViewController(parent) {}

QVTwoBtnReminderView::~QVTwoBtnReminderView() = default;

void QVTwoBtnReminderView::setTitleString(const QString &title)
{
    m_titleString = title;
    // Before loading there is no label yet; the stored title waits for viewDidLoad.
    if (m_ui)
        m_ui->titleLabView->setText(m_titleString);
}

void QVTwoBtnReminderView::loadView()
{
    m_ui = std::make_unique<Ui::QVTwoBtnReminderView>();
    m_ui->setupUi(this);
}

void QVTwoBtnReminderView::viewDidLoad()
{
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    QVDialogLook::applyCancelButtonLook(m_ui->cancelBtn);
    // Only an unset title falls back; a caller may ask for an empty one.
    m_ui->sureBtn->setTitle(m_sureTitle.isNull() ? QVTool::localized("String_1") : m_sureTitle);
    m_ui->cancelBtn->setTitle(m_cancelTitle.isNull() ? QVTool::localized("String_44") : m_cancelTitle);
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    m_ui->cancelBtn->setTarget(this);
    m_ui->cancelBtn->setAction([this](QVHoverButton *) { cancelAction(); });
    m_ui->titleLabView->setText(m_titleString);
}

void QVTwoBtnReminderView::sureAction()
{
    // False once a dismissal has begun, so a double click runs the callback a single time.
    if (!dismissSelf())
        return;
    // By now a presenter has dropped this dialog from its list, and the callback may present the
    // next one.
    if (m_sureBlock)
        m_sureBlock();
}

void QVTwoBtnReminderView::cancelAction()
{
    if (!dismissSelf())
        return;
    if (m_cancelBlock)
        m_cancelBlock();
}

// These accessors give null until the view is loaded.
QWidget *QVTwoBtnReminderView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVTwoBtnReminderView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QVHoverButton *QVTwoBtnReminderView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVTwoBtnReminderView::cancelBtn() const { return m_ui ? m_ui->cancelBtn : nullptr; }
QLabel *QVTwoBtnReminderView::titleLabView() const { return m_ui ? m_ui->titleLabView : nullptr; }
