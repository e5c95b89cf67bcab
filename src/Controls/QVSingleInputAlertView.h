#pragma once
// One-line text input dialog. Confirm, Return and the end of editing in the
// field (Tab or focus moving away, typed in or not) all confirm it, once;
// cancel and close cancel it.
#include "QVViewController.h"

#include <QMetaObject>

#include <functional>
#include <memory>

class QLineEdit;
class QVCornerCustomView;
class QVHoverButton;
namespace Ui { class QVSingleInputAlertView; }

class QVSingleInputAlertView : public QVViewController
{
    Q_OBJECT

public:
    using SureBlock = std::function<void(const QString &text)>;
    using CancelBlock = std::function<void()>;

    explicit QVSingleInputAlertView(QWidget *parent = nullptr);
    ~QVSingleInputAlertView() override;

    QString pleaseHolderString() const { return m_pleaseHolderString; }
    // Also put on the field at once when the view is loaded.
    void setPleaseHolderString(const QString &placeholder);
    void setSureBlock(SureBlock block) { m_sureBlock = std::move(block); }
    void setCancelBlock(CancelBlock block) { m_cancelBlock = std::move(block); }

    void sureAction();
    void cancelAction();
    void closeAction();

    QWidget *deskView() const;
    QWidget *inputDeskView() const;
    QVCornerCustomView *deskBarView() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;
    QVHoverButton *closeBtn() const;
    QLineEdit *inputLable() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The field's end of editing confirms; dropped before a callback runs.
    void clearFieldDelegate();

    QString m_pleaseHolderString;
    SureBlock m_sureBlock;
    CancelBlock m_cancelBlock;
    std::unique_ptr<Ui::QVSingleInputAlertView> m_ui;
    QMetaObject::Connection m_fieldDelegate;
};
