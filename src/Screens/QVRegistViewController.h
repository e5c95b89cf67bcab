#pragma once
// The create-account form: a new password, its repeat and an optional hint.
// Confirm creates the vault on the drive a second later and opens the main
// window in place of this one.
//
// Main thread only; the creation runs on the global queue.
#include "QVPasswordFormViewController.h"

#include <memory>

class QLabel;
class QWidget;
namespace Ui { class QVRegistWindowController; }

class QVRegistViewController : public QVPasswordFormViewController
{
    Q_OBJECT

public:
    explicit QVRegistViewController(QWidget *parent = nullptr);
    ~QVRegistViewController() override;

    void cancelAction() override;
    void closeAction() override;

    QWidget *topDeskView() const;
    QLabel *topTitleLab() const;
    QLabel *leftTitleLab() const;
    QLabel *createPWTitleLab() const;
    QVSecureTextField *secuTextFieldOne() const;
    QLabel *reminderPWTitleLab() const;
    QLabel *createPWAgainTitleLab() const;
    QVSecureTextField *secuTextFieldTwo() const;
    QLabel *PWTipLab() const;
    QVTextField *helpGetPWTipTextField() const;
    QLabel *PWStrongTitleLab() const;
    QLabel *PWWeekLab() const;
    QLabel *PWMiddleLab() const;
    QLabel *PWStrongLab() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    QVRegistPWTipView *makeTipView() override;
    bool confirmCondition() const override;
    void confirm() override;

private:
    void viewWillAppear();
    void viewDidDisappear();

    std::unique_ptr<Ui::QVRegistWindowController> m_ui;
};
