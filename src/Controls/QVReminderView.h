#pragma once
// Message dialog: an icon by type, the message and OK. OK and the title
// bar's close button both dismiss the dialog and then run sureBlock.
#include "QVViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QVCornerCustomView;
class QVHoverButton;
namespace Ui { class QVReminderView; }

class QVReminderView : public QVViewController
{
    Q_OBJECT

public:
    using SureBlock = std::function<void()>;
    enum Type : qint64 { Success = 0, Notice = 1, Failure = 2, PlainText = 3 };

    QVReminderView(const QString &title, qint64 type, QWidget *parent = nullptr);
    ~QVReminderView() override;

    QString privateTitle() const { return m_privateTitle; }
    qint64 privateType() const { return m_privateType; }
    void setSureBlock(SureBlock block) { m_sureBlock = std::move(block); }

    void sureAction();
    void closeAction();

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *closeBtn() const;
    QLabel *reminderImgView() const { return m_reminderImgView; }
    QLabel *titleLabView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QString m_privateTitle;
    qint64 m_privateType = 0;
    SureBlock m_sureBlock;
    std::unique_ptr<Ui::QVReminderView> m_ui;
    QLabel *m_reminderImgView = nullptr;
};
