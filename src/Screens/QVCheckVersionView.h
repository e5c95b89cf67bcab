#pragma once
// The version panel: a spinner for two seconds, then a fixed message. It asks
// nothing of the network and compares no versions.
#include "QVBaseViewController.h"

#include <memory>

class QLabel;
class QVCornerCustomView;
class QVHoverButton;
namespace Ui { class checkVersion; }

class QVCheckVersionView : public QVBaseViewController
{
    Q_OBJECT

public:
    explicit QVCheckVersionView(QWidget *parent = nullptr);
    ~QVCheckVersionView() override;

    // Seconds the spinner turns before the message shows.
    static constexpr double kWaitSeconds = 2.0;

    // Both close the window.
    void sureAction();
    void closeAction();

    // True from load until the wait has passed.
    bool isWaiting() const { return m_waiting; }

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QVHoverButton *sureBtn() const;
    QLabel *reminderImgView() const;
    QLabel *titleLabView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::unique_ptr<Ui::checkVersion> m_ui;
    bool m_waiting = false;
};
