/*
 * Builds a file dialog around one tree view on one file-system model. The model covers the whole
 * file system, and setDirectory chooses what is seen by moving the tree's root index; the up
 * button and makeNewFolder read the shown folder back from that index. The selection is not stored
 * but read from the tree when URLs is called, so the result must be fetched while the dialog
 * object still exists.
 */
#include "QVOpenPanel.h"

#include "QVTool.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

QVOpenPanel::QVOpenPanel(const QString &startFolder, const QString &prompt, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QVOpenPanel"));
    setWindowModality(Qt::WindowModal);
    resize(680, 440);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    m_model->setReadOnly(false);
    m_model->setRootPath(QDir::rootPath());

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *up = new QPushButton(QStringLiteral(".."), this);
    up->setObjectName(QStringLiteral("upButton"));
    m_pathField = new QLineEdit(this);
    m_pathField->setReadOnly(true);
    auto *newFolder = new QPushButton(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_7")), this);
    newFolder->setObjectName(QStringLiteral("newFolderButton"));
    top->addWidget(up);
    top->addWidget(m_pathField, 1);
    top->addWidget(newFolder);
    layout->addLayout(top);

    m_treeView = new QTreeView(this);
    m_treeView->setModel(m_model);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_treeView->setSortingEnabled(true);
    m_treeView->sortByColumn(0, Qt::AscendingOrder);
    m_treeView->header()->resizeSection(0, 320);
    layout->addWidget(m_treeView, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_promptButton = buttons->addButton(prompt, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    // With nothing selected the prompt button leaves the panel open, so a panel accepted this way
    // has at least one URL to report.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!URLs().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] {
        // At the root of the file system cdUp fails and the view stays where it is.
        QDir dir(m_model->filePath(m_treeView->rootIndex()));
        if (dir.cdUp())
            setDirectory(dir.path());
    });
    connect(newFolder, &QPushButton::clicked, this, [this] { makeNewFolder(); });
    // A double-click on a folder opens it; on a file it chooses it.
    connect(m_treeView, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_model->isDir(index))
            setDirectory(m_model->filePath(index));
        else
            accept();
    });
    // Comes last, because it needs the tree, its model and the path field to exist.
    setDirectory(startFolder);
}

void QVOpenPanel::setDirectory(const QString &path)
{
    m_treeView->setRootIndex(m_model->index(path));
    m_pathField->setText(path);
}

QString QVOpenPanel::makeNewFolder()
{
    const QModelIndex parent = m_treeView->rootIndex();
    const QDir dir(m_model->filePath(parent));
    const QString base = QStringLiteral("untitled folder");
    QString name = base;
    // The first name has no number and the next starts at 2: with "untitled folder" and "untitled
    // folder 2" taken, the loop stops at "untitled folder 3".
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    const QModelIndex made = m_model->mkdir(parent, name);
    return made.isValid() ? m_model->filePath(made) : QString();
}

QList<QUrl> QVOpenPanel::URLs() const
{
    // Column 0 alone gives one index per selected row. The selection model promises no display
    // order, so the rows are sorted by their vertical place in the view.
    QModelIndexList rows = m_treeView->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        return m_treeView->visualRect(a).top() < m_treeView->visualRect(b).top();
    });
    QList<QUrl> urls;
    for (const QModelIndex &row : rows)
        urls.append(QUrl::fromLocalFile(m_model->filePath(row)));
    return urls;
}
