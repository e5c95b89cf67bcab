#pragma once
// Question dialog with confirm and cancel; each button dismisses the dialog
// and then runs its callback.
#include "QVViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QVCornerCustomView;
class QVHoverButton;
namespace Ui { class QVTwoBtnReminderView; }

class QVTwoBtnReminderView : public QVViewController
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    explicit QVTwoBtnReminderView(QWidget *parent = nullptr);
    ~QVTwoBtnReminderView() override;

    QString titleString() const { return m_titleString; }
    // Shown at once when the view is loaded.
    void setTitleString(const QString &title);
    // Read when the view loads: set them before presenting.
    QString sureTitle() const { return m_sureTitle; }
    void setSureTitle(const QString &title) { m_sureTitle = title; }
    QString cancelTitle() const { return m_cancelTitle; }
    void setCancelTitle(const QString &title) { m_cancelTitle = title; }
    void setSureBlock(Block block) { m_sureBlock = std::move(block); }
    void setCancelBlock(Block block) { m_cancelBlock = std::move(block); }

    void sureAction();
    void cancelAction();

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;
    QLabel *titleLabView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QString m_titleString;
    QString m_sureTitle;
    QString m_cancelTitle;
    Block m_sureBlock;
    Block m_cancelBlock;
    std::unique_ptr<Ui::QVTwoBtnReminderView> m_ui;
};
