#pragma once
// The first-run agreement page: the agreement text, an acceptance box and
// Next, which opens the create-account window in place of this one.
//
// Main thread only.
#include "QVBaseViewController.h"

#include <memory>

class QAbstractButton;
class QLabel;
class QTextEdit;
class QVHoverButton;
namespace Ui { class QVAgreeProtocalWindow; }

class QVAgreeProtocalController : public QVBaseViewController
{
    Q_OBJECT

public:
    explicit QVAgreeProtocalController(QWidget *parent = nullptr);
    ~QVAgreeProtocalController() override;

    // sender: the acceptance box; its state switches Next.
    void agreeAction(QAbstractButton *sender);
    void nextAction();

    // Fills a text view with the agreement ("String_127") in the current
    // language, from its first line, read-only. In "zh-Hans" the text is one
    // paragraph style (line spacing 6); otherwise each piece between "|_|"
    // separators gets the head indent of headIndentForPiece and line spacing 10.
    static void layOutAgreementText(QTextEdit *textView);
    // 20 for a piece whose first four characters hold two dots, 10 for one,
    // 0 otherwise; a piece shorter than four characters counts as "1.".
    static int headIndentForPiece(const QString &piece);

    QWidget *topBarView() const;
    QWidget *lineView() const;
    QWidget *downDesk() const;
    QWidget *downContentDesk() const;
    QLabel *titleLab() const;
    QTextEdit *textView() const;
    QVHoverButton *nextBtn() const;
    QLabel *acceptLab() const;
    QAbstractButton *acceptBox() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewDidDisappear();

    std::unique_ptr<Ui::QVAgreeProtocalWindow> m_ui;
};
