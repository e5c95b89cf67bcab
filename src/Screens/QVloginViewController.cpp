/*
 * Runs the sign-in page through its states: idle, attempting, signed in, and checking the drive
 * after a lock. The flags m_isAttempting, m_isLogin and m_isCheckingDisk hold the state, and
 * sureAction refuses to start while one of them is set. Slow calls to the disk managers go to the
 * global queue with copies of what they need; their answers return through dispatchMain, and only
 * there are flags and widgets touched. The controls have fixed places in a design-sized layout,
 * which placeControls shifts for the window's size and the open language list.
 */
#include "QVloginViewController.h"

#include "AppDelegate.h"
#include "QVChoseLanguageView.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDiskTool.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVHelloViewController.h"
#include "QVHoverButton.h"
#include "QVInputPasswordView.h"
#include "QVPresentAnimator.h"
#include "QVReminderView.h"
#include "QVSceneRegistry.h"
#include "QVScreenLook.h"
#include "QVSecureTextField.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "ui_QVMainWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>

using namespace QVScreenLook;

namespace {

// One setter shared by all pages. As a function-local static it is built on first use, so it can
// be set before any page exists.
QVloginViewController::DismissBlockSetter &dismissBlockSetter()
{
    static QVloginViewController::DismissBlockSetter setter;
    return setter;
}

const QString englishItem = QStringLiteral("English");
const QString chineseItem = QStringLiteral("简体中文版");

// Where the layout puts the controls in its 1000 x 640 design.
const QSize designSize(1000, 640);
// These are design coordinates; placeControls adds the shift for the real window size, so a
// control moved in the interface file must be changed here too.
const QPoint inputOrigin(350, 260);
const QPoint sureOrigin(350, 322);
const QPoint forgetOrigin(350, 372);

} // namespace

void QVloginViewController::setMainViewDismissBlockSetter(DismissBlockSetter setter)
{
    dismissBlockSetter() = std::move(setter);
}

QVloginViewController::QVloginViewController(QWidget *parent) : QVBaseViewController(parent) {}

QVloginViewController::~QVloginViewController()
{
    qApp->removeEventFilter(this);
}

void QVloginViewController::loadView()
{
    m_ui = std::make_unique<Ui::QVMainWindowController>();
    m_ui->setupUi(this);
    m_ui->productLab->setText(QString::fromLatin1(QVWindowController::productName));
    m_ui->inputView->awakeFromNib();
}

void QVloginViewController::viewDidLoad()
{
    m_isLogin = false;
    // The filter sits on the application, so Return is noticed whichever widget has the keyboard
    // focus.
    qApp->installEventFilter(this);
    setLayerColor(this, grey(28));
    setLayerColor(m_ui->topBarView, Qt::black);
    setLayerColor(m_ui->lineView, grey(87));

    QVHoverButton *sure = m_ui->sureBtn;
    sure->setCornerRadius(4);
    sure->setNormalBackColor(QColor(227, 9, 32));
    sure->setHoverBackColor(QColor(172, 9, 0));
    sure->setDisableBackColor(QColor(239, 155, 149));
    sure->setTitleColor(Qt::white);
    sure->setHoverTitleColor(Qt::white);
    sure->setIsEnable(true);
    sure->setTarget(this);
    sure->setAction([this](QVHoverButton *) { sureAction(); });

    QVHoverButton *forget = m_ui->forgetBtn;
    forget->setTitleColor(grey(102));
    forget->setHoverTitleColor(grey(153));
    forget->setNormalBackColor(Qt::transparent);
    forget->setHoverBackColor(Qt::transparent);
    forget->setDisableBackColor(Qt::transparent);
    forget->setIsEnable(true);
    forget->setTarget(this);
    forget->setAction([this](QVHoverButton *) { forgetAction(); });

    if (QVSecureTextField *field = m_ui->inputView->secureTextField())
        connect(field, &QVTextField::controlTextDidChange, this, [this] { controlTextDidChange(); });

    QVChoseLanguageView *list = m_ui->choseLanguageView;
    list->setCornerRadius(10);
    // The current language goes first in the list: "en" gives English, then Chinese; any other
    // name gives the reverse.
    const bool english = QVTool::shareTool().languageName() == QLatin1String("en");
    list->setAllLanguage(english ? QVariantList{englishItem, chineseItem} : QVariantList{chineseItem, englishItem}, 0);
    list->setSelectedBlock(guarded(this, [this](const QVariant &item) { chooseLanguage(item.toString()); }));
    list->setClickedBlock(
        guarded(this, [this](bool isOpen, double panelHeight) { moveControls(isOpen, panelHeight); }));
    reSetPageLanguage();
}

void QVloginViewController::reSetPageLanguage()
{
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->inputView->setPleaseHolderString(QVTool::localized("String_2"));
    m_ui->forgetBtn->setTitle(QVTool::localized("String_3"));
}

// Any item other than the Chinese one selects English. The language is stored before the texts are
// fetched again, otherwise the page would be relabelled in the old one.
void QVloginViewController::chooseLanguage(const QString &item)
{
    QVTool::shareTool().setLanguageName(item == chineseItem ? QStringLiteral("zh-Hans") : QStringLiteral("en"));
    reSetPageLanguage();
    if (AppDelegate *delegate = AppDelegate::sharedDelegate())
        delegate->reSetPageLanguage();
}

void QVloginViewController::moveControls(bool listOpen, double panelHeight)
{
    // A closed list resets the offset to 0, whatever height is passed with it.
    m_listOffset = listOpen ? qRound(panelHeight) : 0;
    placeControls(true);
}

void QVloginViewController::placeControls(bool animated)
{
    if (!m_ui)
        return;
    // Centres the design in the window, then adds the list's offset downwards. A 1200 x 800 window
    // gives a shift of (100, 80), so the password box goes from (350, 260) to (450, 340); an open
    // panel 120 high puts it at (450, 460).
    const QPoint shift((width() - designSize.width()) / 2, (height() - designSize.height()) / 2 + m_listOffset);
    const std::pair<QWidget *, QPoint> controls[] = {
        {m_ui->inputView, inputOrigin + shift}, {m_ui->sureBtn, sureOrigin + shift}, {m_ui->forgetBtn, forgetOrigin + shift}};
    for (const auto &[control, to] : controls) {
        if (!animated) {
            control->move(to);
            continue;
        }
        // Without a start value the animation begins wherever the control is now. It belongs to
        // the control and deletes itself when it stops.
        auto *move = new QPropertyAnimation(control, "pos", control);
        move->setDuration(200);
        move->setEndValue(to);
        move->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void QVloginViewController::resizeEvent(QResizeEvent *event)
{
    QVBaseViewController::resizeEvent(event);
    // A resize can arrive before loadView has made the widgets.
    if (!m_ui)
        return;
    m_ui->topBarView->resize(width(), m_ui->topBarView->height());
    m_ui->lineView->resize(width(), m_ui->lineView->height());
    // Keeps the list at a constant distance from the right edge: x is 836 at the design width of
    // 1000 and 1036 at 1200.
    m_ui->choseLanguageView->move(width() - designSize.width() + 836, m_ui->choseLanguageView->y());
    // Resizing moves the controls at once, since an animation would trail behind the window's
    // edge.
    placeControls(false);
}

void QVloginViewController::controlTextDidChange()
{
    QVSecureTextField *field = m_ui->inputView->secureTextField();
    // Setting the shortened text may report another change; that call finds 32 characters and
    // stops, so there is no endless loop.
    if (field && field->text().size() > maxPasswordLength)
        field->setText(field->text().left(maxPasswordLength));
}

// The key press is not consumed: it still goes on to the widget it was meant for. An application
// filter can see one press more than once, as it passes from object to object; m_isAttempting, set
// at once by sureAction, keeps that from starting a second attempt.
bool QVloginViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
        && !m_isLogin && !m_isAttempting && isVisible() && QApplication::activeWindow() == window()
        && presentedViewControllers().isEmpty()) {
        sureAction();
    }
    return QVBaseViewController::eventFilter(watched, event);
}

void QVloginViewController::sureAction()
{
    if (m_isAttempting || m_isLogin || m_isCheckingDisk)
        return;
    m_isAttempting = true;
    setIndicatorColor(Qt::white);
    showActivityIndicatorOnView(this);
    QVSecureTextField *field = m_ui->inputView->secureTextField();
    const QString password = field ? field->text() : QString();
    // Runs on the main queue with the outcome. The attempt ends before the result is shown, so
    // after a failure the user can try again.
    const auto finish = guarded(this, [this](bool ok, const QString &message) {
        m_isAttempting = false;
        stopActivityIndicator();
        if (!ok) {
            presentReminder(this, message, QVReminderView::Failure);
            return;
        }
        auto *mainView = QVSceneRegistry::instantiate<QVViewController>(QStringLiteral("QVMainViewController"));
        // The main view gets its way back to this page before it is presented.
        if (mainView && dismissBlockSetter())
            dismissBlockSetter()(mainView, guarded(this, [this] { dismissMainView(); }));
        m_isLogin = true;
        m_ui->choseLanguageView->hide();
        m_ui->sureBtn->hide();
        m_ui->forgetBtn->hide();
        // Empties the field so that the password is not there when the page comes back after a
        // lock.
        if (QVSecureTextField *field = m_ui->inputView->secureTextField())
            field->setText(QString());
        m_ui->inputView->hide();
        if (mainView)
            presentViewController(mainView, new QVPresentAnimator);
    });
    // The wait keeps the activity indicator on screen for at least 0.75 seconds. The password is
    // read from the field beforehand, because widgets may be used on the main thread only.
    dispatchAfter(0.75, QVQueue::Global, [finish, password] {
        QVDiskFileManager::shareDiskFileManager().loginWithPassword(password, [finish](const QVDiskResultObjct &result) {
            // The outcome is copied out of the result here, since the result is only a reference
            // and the main queue runs later.
            const bool ok = result.isSuccess();
            const QString message = result.errorDic().value(DiskErrorTipsKey).toString();
            dispatchMain([finish, ok, message] { finish(ok, message); });
        });
    });
}

// Brings back what the sign-in hid. m_isLogin is cleared and checkDisk sets m_isCheckingDisk in
// the same turn of the main thread, so no sign-in can slip in between.
void QVloginViewController::dismissMainView()
{
    m_ui->choseLanguageView->show();
    m_ui->sureBtn->show();
    m_ui->forgetBtn->show();
    m_ui->inputView->show();
    m_isLogin = false;
    checkDisk();
}

void QVloginViewController::forgetAction()
{
    // An empty hint is replaced by a standard text, so the dialog is never blank.
    const auto show = guarded(this, [this](const QString &tip) {
        presentReminder(this, tip.isEmpty() ? QVTool::localized("String_167") : tip, QVReminderView::PlainText);
    });
    dispatchGlobal([show] {
        const QString tip = QVDiskFileManager::shareDiskFileManager().acquirePasswordTip();
        dispatchMain([show, tip] { show(tip); });
    });
}

void QVloginViewController::checkDisk()
{
    m_isCheckingDisk = true;
    // Clears the flag before the follow-up runs. Each path of the check below has to end here
    // through finish or notice; one that returned without it would leave sign-in blocked.
    const auto end = guarded(this, [this](const std::function<void(QVloginViewController *)> &then) {
        m_isCheckingDisk = false;
        if (then)
            then(this);
    });
    dispatchAfter(1.0, QVQueue::Global, [end] {
        // Every outcome ends the check on the main queue, then shows what it found.
        auto finish = [end](std::function<void(QVloginViewController *)> then) {
            dispatchMain([end, then = std::move(then)] { end(then); });
        };
        auto notice = [finish](const QString &text, qint64 type) {
            finish([text, type](QVloginViewController *page) { presentReminder(page, text, type); });
        };
        const QString drive =
            QVHelloViewController::findRunDrive(QVDiskTool::shareDiskTool().loadedDisk(), QVDiskTool::getAppRunPath(), false);
        if (drive.isEmpty())
            return notice(QVTool::localized("String_4"), QVReminderView::Notice);
        QVDiskFileManager::shareDiskFileManager().startManagerWithDiskPath(drive, [finish, notice](const QVDiskResultObjct &result) {
            if (!result.isSuccess())
                return notice(result.errorDic().value(DiskErrorTipsKey).toString(), QVReminderView::Failure);
            // A success code other than 0 ends the check silently and leaves the page ready for
            // sign-in. Code 0, which is also what an absent value converts to, opens the
            // registration window instead.
            if (result.successDic().value(DiskSuccessCodeKey).toInt() != 0)
                return finish({});
            finish([](QVloginViewController *page) {
                auto *regist = QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVRegistWindowController"));
                // Held like the start-up route's, so it lives while its window is open.
                if (AppDelegate *delegate = AppDelegate::sharedDelegate())
                    delegate->setRegistVindow(regist);
                // The new window is shown before this one closes, because Qt by default quits the
                // program when its last visible window is closed.
                if (regist)
                    regist->makeKeyAndOrderFront();
                page->window()->close();
            });
        });
    });
}

// These getters use m_ui unchecked, so they may be called only after loadView.
QWidget *QVloginViewController::topBarView() const { return m_ui->topBarView; }
QWidget *QVloginViewController::lineView() const { return m_ui->lineView; }
QVChoseLanguageView *QVloginViewController::choseLanguageView() const { return m_ui->choseLanguageView; }
QVHoverButton *QVloginViewController::sureBtn() const { return m_ui->sureBtn; }
QVHoverButton *QVloginViewController::forgetBtn() const { return m_ui->forgetBtn; }
QVInputPasswordView *QVloginViewController::inputView() const { return m_ui->inputView; }
