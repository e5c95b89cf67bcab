#include "QVChangePWViewController.h"

#include "QVChangePWTipView.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVHoverButton.h"
#include "QVReminderView.h"
#include "QVScreenLook.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "ui_QVChangePWWindowController.h"

#include <QHideEvent>
#include <QShowEvent>

using namespace QVScreenLook;

QVChangePWViewController::QVChangePWViewController(QWidget *parent) : QVPasswordFormViewController(parent) {}

QVChangePWViewController::~QVChangePWViewController()
{
    qInfo("QVChangePWViewController dealloc");
}

void QVChangePWViewController::loadView()
{
    m_ui = std::make_unique<Ui::QVChangePWWindowController>();
    m_ui->setupUi(this);
}

void QVChangePWViewController::viewDidLoad()
{
    m_ui->topTitleLab->setText(QVTool::localized("String_158"));
    m_ui->leftTitleLab->setText(QVTool::localized("String_158"));
    m_ui->currentPWTitleLab->setText(QVTool::localized("String_35"));
    m_ui->thisPWTitleLab->setText(QVTool::localized("String_36"));
    m_ui->thisPWRiminderLab->setText(QVTool::localized("String_37"));
    m_ui->thisPWAgainTitleLab->setText(QVTool::localized("String_38"));
    m_ui->pwTipTitleLab->setText(QVTool::localized("String_39"));
    m_ui->pwStrongTitleLab->setText(QVTool::localized("String_40"));
    m_ui->pwWeekLab->setText(QVTool::localized("String_41"));
    m_ui->pwMiddleLab->setText(QVTool::localized("String_42"));
    m_ui->pwStrongLab->setText(QVTool::localized("String_43"));
    setLayerColor(this, QColor(245, 246, 248));
    setLayerColor(m_ui->topDeskView, Qt::black);
    setUpForm({m_ui->currentPWTextField, m_ui->thisPWTextField, m_ui->thisPWAgainTextField, m_ui->pwTipStringLab,
               m_ui->pwWeekLab, m_ui->pwMiddleLab, m_ui->pwStrongLab, m_ui->sureBtn, m_ui->cancelBtn,
               m_ui->thisPWRiminderLab});
}

void QVChangePWViewController::showEvent(QShowEvent *event)
{
    QVPasswordFormViewController::showEvent(event);
    // Skips showing again after minimising, so a dialog the user has moved is not centred anew.
    // The filter is installed here because window() is the real dialog only once the view sits in
    // it; installing it again does not add a second one.
    if (!event->spontaneous()) {
        window()->installEventFilter(this);
        upDataFrame();
    }
}

bool QVChangePWViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Swallows the close request while the change runs. Ignoring the event keeps the window open,
    // and returning true keeps the window itself from handling it.
    if (m_isChanging && watched == window() && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    return QVPasswordFormViewController::eventFilter(watched, event);
}

void QVChangePWViewController::upDataFrame()
{
    QWidget *w = window();
    QWidget *parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // Without a parent window the dialog stays where it is.
    if (!parent)
        return;
    const QRect p = parent->frameGeometry();
    // Centres on the parent, frames included: a parent at x 100 and 800 wide with a dialog 400
    // wide gives 100 + 400 - 200 = 300.
    w->move(p.x() + p.width() / 2 - w->frameGeometry().width() / 2,
            p.y() + p.height() / 2 - w->frameGeometry().height() / 2);
}

QVRegistPWTipView *QVChangePWViewController::makeTipView()
{
    return new QVChangePWTipView;
}

bool QVChangePWViewController::confirmCondition() const
{
    // The new password must be judged 0 and match its repetition. The current one only has to be
    // non-empty here; whether it is right shows in the result of the change.
    const QString fresh = m_ui->thisPWTextField->text();
    return QVTool::judgePasswordIsEffective(fresh) == 0 && !m_ui->currentPWTextField->text().isEmpty()
        && fresh == m_ui->thisPWAgainTextField->text();
}

void QVChangePWViewController::confirm()
{
    if (m_isChanging)
        return;
    m_isChanging = true;
    showActivityIndicatorOnView(this);
    const QString current = m_ui->currentPWTextField->text();
    const QString fresh = m_ui->thisPWTextField->text();
    const QString hint = m_ui->pwTipStringLab->text();
    const auto finish = guarded(this, [this](bool ok, const QString &message) {
        m_isChanging = false;
        stopActivityIndicator();
        if (!ok) {
            presentReminder(this, message, QVReminderView::Failure);
            return;
        }
        QVReminderView *done = presentReminder(this, QVTool::localized("String_45"), QVReminderView::Success);
        done->setSureBlock(guarded(this, [this] {
            if (m_finished)
                return;
            m_finished = true;
            closeWindow();
            if (m_successBlock)
                m_successBlock();
        }));
    });
    dispatchAfter(1.0, QVQueue::Global, [finish, current, fresh, hint] {
        QVDiskFileManager::shareDiskFileManager().changePasswordWithOld(
            current, fresh, hint, [finish](const QVDiskResultObjct &result) {
                const bool ok = result.isSuccess();
                const QString message = result.errorDic().value(DiskErrorTipsKey).toString();
                dispatchMain([finish, ok, message] { finish(ok, message); });
            });
    });
}

void QVChangePWViewController::closeWindow()
{
    QWidget *w = window();
    // An attached dialog is detached from its parent window before it closes.
    if (auto *controller = qobject_cast<QVWindowController *>(w); controller && controller->parentWindow())
        controller->setParentWindow(nullptr);
    w->close();
}

void QVChangePWViewController::cancelAction()
{
    closeAction();
}

void QVChangePWViewController::hideEvent(QHideEvent *event)
{
    QVPasswordFormViewController::hideEvent(event);
    // Closing by the title bar arrives here without Cancel having been pressed and counts as a
    // cancel; minimising does not.
    if (!event->spontaneous() && !m_finished)
        closeAction();
}

void QVChangePWViewController::closeAction()
{
    if (m_finished)
        return;
    // Set first, because closeWindow leads back here through hideEvent; the check above then stops
    // a second close and a second m_cancelBlock.
    m_finished = true;
    closeWindow();
    if (m_cancelBlock)
        m_cancelBlock();
}

// Like the accessors below, valid only after loadView has made m_ui.
QLabel *QVChangePWViewController::topTitleLab() const { return m_ui->topTitleLab; }
QVSecureTextField *QVChangePWViewController::currentPWTextField() const { return m_ui->currentPWTextField; }
QVSecureTextField *QVChangePWViewController::thisPWTextField() const { return m_ui->thisPWTextField; }
QVSecureTextField *QVChangePWViewController::thisPWAgainTextField() const { return m_ui->thisPWAgainTextField; }
QVTextField *QVChangePWViewController::pwTipStringLab() const { return m_ui->pwTipStringLab; }
QLabel *QVChangePWViewController::pwWeekLab() const { return m_ui->pwWeekLab; }
QLabel *QVChangePWViewController::pwMiddleLab() const { return m_ui->pwMiddleLab; }
QLabel *QVChangePWViewController::pwStrongLab() const { return m_ui->pwStrongLab; }
QVHoverButton *QVChangePWViewController::sureBtn() const { return m_ui->sureBtn; }
QVHoverButton *QVChangePWViewController::cancelBtn() const { return m_ui->cancelBtn; }
