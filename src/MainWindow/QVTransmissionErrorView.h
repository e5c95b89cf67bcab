#pragma once
// The conflict prompt of a paused transfer: the message, an "apply to all"
// check box, confirm and cancel. Each button dismisses the prompt first and
// then runs its callback with the check box's state; the close control runs
// closeBlock instead.
#include "QVViewController.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QVCornerCustomView;
class QVHoverButton;
namespace Ui { class QVTransmissionErrorView; }

class QVTransmissionErrorView : public QVViewController
{
    Q_OBJECT

public:
    using ChoiceBlock = std::function<void(bool applyToAll)>;
    using CloseBlock = std::function<void()>;

    explicit QVTransmissionErrorView(QWidget *parent = nullptr);
    ~QVTransmissionErrorView() override;

    // Read when the view loads: set them before presenting.
    QString riminderString() const { return m_riminderString; }
    void setRiminderString(const QString &text) { m_riminderString = text; }
    QString comfirmTitle() const { return m_comfirmTitle; }
    void setComfirmTitle(const QString &title) { m_comfirmTitle = title; }
    QString cancelTitle() const { return m_cancelTitle; }
    void setCancelTitle(const QString &title) { m_cancelTitle = title; }
    void setSureBlock(ChoiceBlock block) { m_sureBlock = std::move(block); }
    void setCancelBlock(ChoiceBlock block) { m_cancelBlock = std::move(block); }
    void setCloseBlock(CloseBlock block) { m_closeBlock = std::move(block); }

    // The confirm button in the grey of the cancel button.
    void changeSureBtnColorLikeCancelBtn();

    void sureAction();
    // The cancel button as sender runs cancelBlock; any other sender (the
    // close control) runs closeBlock.
    void cancelAction(QObject *sender);

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QLabel *reminderTextView() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;
    QVHoverButton *closeBtn() const;
    QCheckBox *checkBoxBtn() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    bool applyToAll() const;

    QString m_riminderString;
    QString m_comfirmTitle;
    QString m_cancelTitle;
    ChoiceBlock m_sureBlock;
    ChoiceBlock m_cancelBlock;
    CloseBlock m_closeBlock;
    bool m_greySure = false;
    std::unique_ptr<Ui::QVTransmissionErrorView> m_ui;
};
