#pragma once
// The change-password form, shown in a child window of the main window: the
// current password, a new one, its repeat and the hint. After a successful
// change its OK closes the window and runs successBlock; cancel and close run
// cancelBlock once.
//
// Main thread only; the change runs on the global queue.
#include "QVPasswordFormViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QWidget;
namespace Ui { class QVChangePWWindowController; }

class QVChangePWViewController : public QVPasswordFormViewController
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    explicit QVChangePWViewController(QWidget *parent = nullptr);
    ~QVChangePWViewController() override;

    Block successBlock() const { return m_successBlock; }
    void setSuccessBlock(Block block) { m_successBlock = std::move(block); }
    Block cancelBlock() const { return m_cancelBlock; }
    void setCancelBlock(Block block) { m_cancelBlock = std::move(block); }

    void cancelAction() override;
    void closeAction() override;
    // Centres the window over its parent window, when it has one.
    void upDataFrame();

    QLabel *topTitleLab() const;
    QVSecureTextField *currentPWTextField() const;
    QVSecureTextField *thisPWTextField() const;
    QVSecureTextField *thisPWAgainTextField() const;
    QVTextField *pwTipStringLab() const;
    QLabel *pwWeekLab() const;
    QLabel *pwMiddleLab() const;
    QLabel *pwStrongLab() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    // The frame's own close button counts as the close control.
    void hideEvent(QHideEvent *event) override;
    // Keeps the window while a change runs: its outcome must reach the user
    // and the main view, or a changed password would go unannounced.
    bool eventFilter(QObject *watched, QEvent *event) override;

    QVRegistPWTipView *makeTipView() override;
    bool confirmCondition() const override;
    bool tipsValidityWhileTyping() const override { return true; }
    void confirm() override;

private:
    // Takes the window off its parent and closes it.
    void closeWindow();

    std::unique_ptr<Ui::QVChangePWWindowController> m_ui;
    Block m_successBlock;
    Block m_cancelBlock;
    // Set once the window is on its way out, so each block runs at most once.
    bool m_finished = false;
    // From confirm until the manager's answer.
    bool m_isChanging = false;
};
