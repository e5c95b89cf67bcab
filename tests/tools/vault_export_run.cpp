// A real run of the drag out of the vault on an X display, with a second
// process as the receiver. Not a test: a person (or the script in the
// README) runs it under Xvfb.
//
//   vault_export_run source [clipboard]
//       Makes a signed-in trial vault holding "hello.txt" and "notes.md",
//       shows the detail-list page of its root at the top left of the screen
//       and prints "READY x y" with the screen centre of the first row.
//       With "clipboard" it also puts the drag data of both rows on the X
//       clipboard. It prints every file the export decoded and quits after
//       60 seconds.
//   vault_export_run receiver FOLDER
//       Shows a drop window at (700, 0); on a drop of file URLs it copies the
//       files into FOLDER, prints "RECEIVED name" for each and quits.
#include "QVProtectDetailListViewController.h"
#include "QVProtectDragData.h"
#include "QVVaultTree.h"
#include "trial_vault.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

namespace {

QTextStream out(stdout);

class Receiver : public QLabel
{
public:
    explicit Receiver(const QString &folder) : m_folder(folder)
    {
        setText(QStringLiteral("drop here"));
        setAlignment(Qt::AlignCenter);
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Asking for the URLs is what makes the source decode.
        for (const QUrl &url : event->mimeData()->urls()) {
            const QString name = QFileInfo(url.toLocalFile()).fileName();
            if (QFile::copy(url.toLocalFile(), QDir(m_folder).filePath(name)))
                out << "RECEIVED " << name << Qt::endl;
        }
        event->acceptProposedAction();
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    }

private:
    QString m_folder;
};

int source(bool clipboard)
{
    TrialVault vault(TrialVault::SharedManager);
    if (!vault.putFile("/hello.txt", "hello from the vault\n") || !vault.putFile("/notes.md", "# notes\nkept encrypted\n")) {
        out << "FAILED to make the vault: " << vault.failure() << Qt::endl;
        return 1;
    }
    QVDiskFileManager &manager = vault.manager;
    QVProtectFileWrapperPtr container;
    manager.acquireProtectFileWithComplate(
        [&container](const QVDiskResultObjct &r) { container = r.successValue(); });
    manager.vaultTree().resetTree(container);
    const QVProtectFileWrapperPtr root = container->allSubFileArray().first();
    root->sortFilesWithType(0);

    QVProtectDetailListViewController page;
    page.setVaultTree(&manager.vaultTree());
    page.setHistoryShowWrappers(std::make_shared<QVProtectFileWrapperList>(QVProtectFileWrapperList{container, root}));
    page.setCurrentshowWrapperContainer(std::make_shared<QVProtectFileWrapperList>(QVProtectFileWrapperList{root}));
    page.setSearchResultWrapperContainer(std::make_shared<QVProtectFileWrapperList>());
    page.setRootFileWrapper(container);
    page.setWindowFlag(Qt::FramelessWindowHint);
    page.setGeometry(0, 0, 600, 300);
    page.show();
    page.loadData();

    if (clipboard) {
        QVProtectFileModel *model = page.model();
        QApplication::clipboard()->setMimeData(model->mimeData({model->index(0, 0), model->index(1, 0)}));
    }
    QTimer::singleShot(300, &page, [&page] {
        QTableView *table = page.tableView();
        const QPoint centre = table->viewport()->mapToGlobal(table->visualRect(page.model()->index(0, 0)).center());
        out << "READY " << centre.x() << ' ' << centre.y() << Qt::endl;
    });
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    const int code = QApplication::exec();
    for (const QFileInfo &copy : QDir(QVPasteProtectFileOutAppModel::pasteCacheFolderPath())
                                     .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        out << "CACHE " << copy.fileName() << Qt::endl;
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("source"))
        return source(argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("clipboard"));
    if (mode == QLatin1String("receiver") && argc > 2) {
        Receiver receiver(QString::fromLocal8Bit(argv[2]));
        receiver.setWindowFlag(Qt::FramelessWindowHint);
        receiver.setGeometry(700, 0, 300, 300);
        receiver.show();
        QTimer::singleShot(300, &receiver, [] { out << "READY" << Qt::endl; });
        QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
        return QApplication::exec();
    }
    QTextStream(stderr) << "usage: vault_export_run source [clipboard] | receiver FOLDER\n";
    return 2;
}
