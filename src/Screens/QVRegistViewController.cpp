#include "QVRegistViewController.h"

#include "AppDelegate.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVHoverButton.h"
#include "QVRegistPWTipView.h"
#include "QVReminderView.h"
#include "QVSceneRegistry.h"
#include "QVScreenLook.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "ui_QVRegistWindowController.h"

#include <QHideEvent>
#include <QShowEvent>

using namespace QVScreenLook;

QVRegistViewController::QVRegistViewController(QWidget *parent) : QVPasswordFormViewController(parent) {}

// Stands here because deleting m_ui needs the complete Ui type, which the header only declares.
QVRegistViewController::~QVRegistViewController() = default;

void QVRegistViewController::loadView()
{
    m_ui = std::make_unique<Ui::QVRegistWindowController>();
    m_ui->setupUi(this);
}

void QVRegistViewController::viewDidLoad()
{
    m_ui->topTitleLab->setText(QVTool::localized("String_50"));
    m_ui->leftTitleLab->setText(QVTool::localized("String_50"));
    m_ui->createPWTitleLab->setText(QVTool::localized("String_51"));
    m_ui->reminderPWTitleLab->setText(QVTool::localized("String_37"));
    m_ui->createPWAgainTitleLab->setText(QVTool::localized("String_52"));
    m_ui->PWTipLab->setText(QVTool::localized("String_39"));
    m_ui->PWStrongTitleLab->setText(QVTool::localized("String_40"));
    m_ui->PWWeekLab->setText(QVTool::localized("String_41"));
    m_ui->PWMiddleLab->setText(QVTool::localized("String_42"));
    m_ui->PWStrongLab->setText(QVTool::localized("String_43"));
    setUpForm({nullptr, m_ui->secuTextFieldOne, m_ui->secuTextFieldTwo, m_ui->helpGetPWTipTextField,
               m_ui->PWWeekLab, m_ui->PWMiddleLab, m_ui->PWStrongLab, m_ui->sureBtn, m_ui->cancelBtn,
               m_ui->reminderPWTitleLab});
    viewWillAppear();
}

void QVRegistViewController::showEvent(QShowEvent *event)
{
    QVPasswordFormViewController::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising, and do
    // not count as a new appearance.
    if (!event->spontaneous())
        viewWillAppear();
}

void QVRegistViewController::viewWillAppear()
{
    setLayerColor(this, QColor(245, 246, 248));
    setLayerColor(m_ui->topDeskView, Qt::black);
}

void QVRegistViewController::hideEvent(QHideEvent *event)
{
    QVPasswordFormViewController::hideEvent(event);
    if (!event->spontaneous())
        viewDidDisappear();
}

void QVRegistViewController::viewDidDisappear()
{
    // The slot is cleared only while it still holds this window, so another window put there since
    // is left alone.
    if (AppDelegate *delegate = AppDelegate::sharedDelegate(); delegate && delegate->registVindow() == window())
        delegate->setRegistVindow(nullptr);
}

QVRegistPWTipView *QVRegistViewController::makeTipView()
{
    // Made without a parent: showTip gives it the form as parent, and the base class's destructor
    // deletes it.
    return new QVRegistPWTipView;
}

bool QVRegistViewController::confirmCondition() const
{
    const QString fresh = m_ui->secuTextFieldOne->text();
    return QVTool::judgePasswordIsEffective(fresh) == 0 && fresh == m_ui->secuTextFieldTwo->text();
}

void QVRegistViewController::confirm()
{
    if (!confirmCondition())
        return;
    setIndicatorColor(Qt::darkGray);
    showActivityIndicatorOnView(this);
    const QString password = m_ui->secuTextFieldOne->text();
    const QString tip = m_ui->helpGetPWTipTextField->text();
    const auto finish = guarded(this, [this](bool ok, const QString &message) {
        stopActivityIndicator();
        if (!ok) {
            presentReminder(this, message, QVReminderView::Failure);
            return;
        }
        auto *main = QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVMainWindowController"));
        if (AppDelegate *delegate = AppDelegate::sharedDelegate())
            delegate->setMainVindow(main);
        if (main)
            main->makeKeyAndOrderFront();
        window()->close();
    });
    dispatchAfter(1.0, QVQueue::Global, [finish, password, tip] {
        QVDiskFileManager::shareDiskFileManager().createAccountWithPassword(
            password, tip, [finish](const QVDiskResultObjct &result) {
                const bool ok = result.isSuccess();
                const QString message = result.errorDic().value(DiskErrorTipsKey).toString();
                dispatchMain([finish, ok, message] { finish(ok, message); });
            });
    });
}

void QVRegistViewController::cancelAction()
{
    window()->close();
}

void QVRegistViewController::closeAction()
{
    window()->close();
}

QWidget *QVRegistViewController::topDeskView() const { return m_ui->topDeskView; }
QLabel *QVRegistViewController::topTitleLab() const { return m_ui->topTitleLab; }
QLabel *QVRegistViewController::leftTitleLab() const { return m_ui->leftTitleLab; }
QLabel *QVRegistViewController::createPWTitleLab() const { return m_ui->createPWTitleLab; }
QVSecureTextField *QVRegistViewController::secuTextFieldOne() const { return m_ui->secuTextFieldOne; }
QLabel *QVRegistViewController::reminderPWTitleLab() const { return m_ui->reminderPWTitleLab; }
QLabel *QVRegistViewController::createPWAgainTitleLab() const { return m_ui->createPWAgainTitleLab; }
QVSecureTextField *QVRegistViewController::secuTextFieldTwo() const { return m_ui->secuTextFieldTwo; }
QLabel *QVRegistViewController::PWTipLab() const { return m_ui->PWTipLab; }
QVTextField *QVRegistViewController::helpGetPWTipTextField() const { return m_ui->helpGetPWTipTextField; }
QLabel *QVRegistViewController::PWStrongTitleLab() const { return m_ui->PWStrongTitleLab; }
QLabel *QVRegistViewController::PWWeekLab() const { return m_ui->PWWeekLab; }
QLabel *QVRegistViewController::PWMiddleLab() const { return m_ui->PWMiddleLab; }
QLabel *QVRegistViewController::PWStrongLab() const { return m_ui->PWStrongLab; }
QVHoverButton *QVRegistViewController::sureBtn() const { return m_ui->sureBtn; }
QVHoverButton *QVRegistViewController::cancelBtn() const { return m_ui->cancelBtn; }
