// A real run of the vault clipboard on an X display, with another program
// (xclip, a file move) as the receiver. Not a test: scripts/vault-clipboard-run
// runs it under Xvfb.
//
//   vault_clipboard_run copy|cut FOLDER
//       Makes a signed-in trial vault holding three files (their bytes also
//       written to FOLDER, to compare with), shows the main view, selects the
//       three files in the vault root and runs the copy or cut command. Then
//       prints "READY", and "VAULT name,name,..." with the vault root's files
//       now and whenever the vault tree changes. Quits after 60 seconds.
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "QVVaultTree.h"
#include "trial_vault.h"
#include "vault_area.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

namespace {

QTextStream out(stdout);

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->generate());
    return bytes;
}

// The vault's files, their bytes also written to expected.
bool fillVault(TrialVault &vault, const QString &expected)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {{"hello.txt", "hello from the vault\n"},
                 {"with space.bin", randomBytes(3 * 1024 * 1024 + 17)},
                 {"notes.md", "# notes\nkept encrypted\n"}};
    QDir().mkpath(expected);
    for (const auto &f : files) {
        if (!vault.putFile(("/" + QByteArray(f.name)).constData(), f.bytes))
            return false;
        QFile copy(QDir(expected).filePath(QString::fromLatin1(f.name)));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(f.bytes) != f.bytes.size())
            return false;
    }
    return true;
}

QString vaultFiles(const QVProtectFileWrapperPtr &root)
{
    QStringList names;
    for (const auto &child : root->allSubFileArray())
        names.append(child->fileName());
    names.sort();
    return names.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != QLatin1String("copy") && mode != QLatin1String("cut")) {
        QTextStream(stderr) << "usage: vault_clipboard_run copy|cut FOLDER\n";
        return 2;
    }
    TrialVault vault(TrialVault::SharedManager);
    if (!fillVault(vault, QString::fromLocal8Bit(argv[2]))) {
        out << "FAILED to make the vault: " << vault.failure() << Qt::endl;
        return 1;
    }

    QVMainViewController view;
    view.setWindowTitle(QStringLiteral("Quorvault"));
    view.resize(1200, 760);
    view.show();
    QVProtectTabViewController *tab = view.protectTabVC();
    QObject::connect(tab, &QVProtectTabViewController::treeLoaded, &view, [&](bool success) {
        if (!success) {
            out << "FAILED to load the tree" << Qt::endl;
            QCoreApplication::exit(1);
            return;
        }
        const QVProtectFileWrapperPtr root = vaultRootFolder(tab);
        enterVaultFolder(tab, root);
        QTimer::singleShot(500, &view, [&view, tab, root, mode] {
            QVProtectFileWrapperList files;
            for (const auto &child : root->allSubFileArray())
                if (!child->isDirectory())
                    files.append(child);
            tab->setSelectedFiles(files);
            mode == QLatin1String("cut") ? view.cutAction(nullptr) : view.copyAction(nullptr);
            out << "READY" << Qt::endl;
            out << "VAULT " << vaultFiles(root) << Qt::endl;
        });
    });
    QObject::connect(&vault.manager.vaultTree(), &QVVaultTree::childrenRemoved, &view,
                     [tab] { out << "VAULT " << vaultFiles(vaultRootFolder(tab)) << Qt::endl; });
    view.loadViewIfNeeded();
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}
