#pragma once
// The agreement text again, read-only, in a window of its own opened from the
// about panel; only a close control.
//
// Main thread only.
#include "QVViewController.h"

#include <memory>

class QLabel;
class QTextEdit;
class QVCornerCustomView;
namespace Ui { class protocalWindow; }

class QVProtocalDetailView : public QVViewController
{
    Q_OBJECT

public:
    explicit QVProtocalDetailView(QWidget *parent = nullptr);
    ~QVProtocalDetailView() override;

    // Closes the window and empties the delegate's slot.
    void closeAction();

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QLabel *barTitleLab() const;
    QLabel *titleLab() const;
    QTextEdit *textView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::protocalWindow> m_ui;
};
