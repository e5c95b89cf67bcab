#pragma once
// The lock-timeout dialog: two rows with up and down buttons. It reads and
// stores nothing (the program has no automatic lock); OK and Cancel only
// close it.
#include "QVViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QVCornerCustomView;
class QVHoverButton;
class QVHoverImgBtn;
namespace Ui { class QVTimeoutSettingView; }

class QVTimeoutSettingView : public QVViewController
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    explicit QVTimeoutSettingView(QWidget *parent = nullptr);
    ~QVTimeoutSettingView() override;

    void setSureBlock(Block block) { m_sureBlock = std::move(block); }
    void setCancelBlock(Block block) { m_cancelBlock = std::move(block); }

    // The four steppers change nothing.
    void turnUpTimeout() {}
    void turnDownTimeout() {}
    void turnUpSecretTimeout() {}
    void turnDownSecretTimeout() {}
    void sureAction();
    void cancelAction();
    void closeAction();

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QLabel *titleLab() const;
    QLabel *timeoutValueLab() const;
    QLabel *secretTimeoutValueLab() const;
    QVHoverImgBtn *turnUpTimeoutBtn() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;
    QVHoverButton *closeBtn() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    Block m_sureBlock;
    Block m_cancelBlock;
    std::unique_ptr<Ui::QVTimeoutSettingView> m_ui;
};
