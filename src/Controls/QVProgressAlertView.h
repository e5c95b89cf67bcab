#pragma once
// Progress dialog: title, subtitle, bar with percentage and an optional
// cancel button that empties the bar, dismisses and runs cancelBlock.
#include "QVViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QVHoverButton;
class QVProgressBar;
namespace Ui { class QVProgressAlertView; }

class QVProgressAlertView : public QVViewController
{
    Q_OBJECT

public:
    using CancelBlock = std::function<void()>;

    explicit QVProgressAlertView(QWidget *parent = nullptr);
    ~QVProgressAlertView() override;

    // The texts and the progress show at once when the view is loaded.
    QString mainTitle() const { return m_mainTitle; }
    void setMainTitle(const QString &title);
    QString subTitle() const { return m_subTitle; }
    void setSubTitle(const QString &title);
    double progress() const { return m_progress; }
    // 0 to 1: the bar, and the label as a whole percentage.
    void setProgress(double progress);
    bool hiddenCancelBtn() const { return m_hiddenCancelBtn; }
    void setHiddenCancelBtn(bool hidden);
    void setCancelBlock(CancelBlock block) { m_cancelBlock = std::move(block); }

    void cancelAction();

    QWidget *deskView() const;
    QVProgressBar *progressBar() const;
    QLabel *titleLab() const;
    QLabel *subTitleLab() const;
    QLabel *progressLab() const;
    QVHoverButton *cancelBtn() const { return m_cancelBtn; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void removeCancelBtn();

    QString m_mainTitle;
    QString m_subTitle;
    double m_progress = 0;
    bool m_hiddenCancelBtn = false;
    CancelBlock m_cancelBlock;
    std::unique_ptr<Ui::QVProgressAlertView> m_ui;
    QVHoverButton *m_cancelBtn = nullptr;
};
