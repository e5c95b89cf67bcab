#pragma once
// The start-up page: a second after it loads it looks for the USB drive the
// program runs from, attaches the vault manager to it and routes on: to the
// agreement window when the drive has no vault yet, to the main window when
// it has one, to a notice when no such drive is found.
//
// Main thread, except the search and attach, which run as one task on the
// global queue.
#include "QVViewController.h"

#include <QMap>
#include <QVariantMap>

#include <memory>

class QLabel;
namespace Ui { class QVHelloWindowController; }

class QVHelloViewController : public QVViewController
{
    Q_OBJECT

public:
    // Routes: 0 no accepted volume, 1 none holds the program, 2 no vault yet,
    // 3 vault present; any other number does nothing.
    enum Route : qint64 { NoDisk = 0, NotOnDisk = 1, NewVault = 2, VaultPresent = 3 };

    explicit QVHelloViewController(QWidget *parent = nullptr);
    ~QVHelloViewController() override;

    void showNextWindowWithType(qint64 type);

    // The volume path of the drive the program runs from: among the volumes
    // whose path is the run path or one of its parent folders (whole path
    // components), the deepest; "" when none or the run path is empty.
    // logPaths writes "volumePath__<path>" for each volume looked at.
    static QString findRunDrive(const QMap<QString, QVariantMap> &disks, const QString &runPath, bool logPaths);

    QWidget *lineView() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewDidDisappear();

    std::unique_ptr<Ui::QVHelloWindowController> m_ui;
};
