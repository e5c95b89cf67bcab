#pragma once
// The sign-in page, first content of the main window: the password box, the
// sign-in and forgotten-password buttons and the interface-language list.
// A successful sign-in presents the main view over the page; locking hands
// control back through the dismiss callback, after which the page checks the
// drive again.
//
// One attempt runs at a time. The Return key (not the keypad's Enter) signs
// in only while the page's window is the active window, nothing is presented
// over the page and no one is signed in.
//
// Main thread; the sign-in, hint read and drive check run on the global queue.
#include "QVBaseViewController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QVChoseLanguageView;
class QVHoverButton;
class QVInputPasswordView;
namespace Ui { class QVMainWindowController; }

class QVloginViewController : public QVBaseViewController
{
    Q_OBJECT

public:
    using DismissBlock = std::function<void()>;
    // Hands the main view made after a sign-in the page's dismiss callback.
    // The program sets it, since the screens do not link the main view.
    using DismissBlockSetter = std::function<void(QWidget *mainView, DismissBlock dismissBlock)>;
    static void setMainViewDismissBlockSetter(DismissBlockSetter setter);

    static constexpr int maxPasswordLength = 32;

    explicit QVloginViewController(QWidget *parent = nullptr);
    ~QVloginViewController() override;

    // Starts one sign-in attempt unless one is running.
    void sureAction();
    // Shows the password hint.
    void forgetAction();
    // The sign-in button, the placeholder and the forgotten-password button
    // in the current language.
    void reSetPageLanguage();
    // Keeps at most 32 characters in the password field.
    void controlTextDidChange();
    // The drive check after a lock, one second later.
    void checkDisk();
    // What the main view runs when the user locks, before it goes.
    void dismissMainView();

    bool isLogin() const { return m_isLogin; }
    void setIsLogin(bool isLogin) { m_isLogin = isLogin; }
    bool isAttempting() const { return m_isAttempting; }
    bool isCheckingDisk() const { return m_isCheckingDisk; }

    QWidget *topBarView() const;
    QWidget *lineView() const;
    QVChoseLanguageView *choseLanguageView() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *forgetBtn() const;
    QVInputPasswordView *inputView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseLanguage(const QString &item);
    void moveControls(bool listOpen, double panelHeight);
    void placeControls(bool animated);

    std::unique_ptr<Ui::QVMainWindowController> m_ui;
    bool m_isLogin = false;
    bool m_isAttempting = false;
    // From a lock until the drive check has answered: the vault is detached
    // until then, so a sign-in would only fail.
    bool m_isCheckingDisk = false;
    // How far the list's panel pushes the controls down while it is open.
    int m_listOffset = 0;
};
