#pragma once
// The add-files picker: a window-modal dialog over the computer's folders
// that picks files and folders together (several at once), can make a new
// folder in the shown one, and reports the chosen items on its prompt
// button. QFileDialog offers one kind at a time, so this is our own.
#include <QDialog>
#include <QList>
#include <QUrl>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class QVOpenPanel : public QDialog
{
    Q_OBJECT

public:
    // Shows the children of startFolder; prompt is the text of the OK button.
    QVOpenPanel(const QString &startFolder, const QString &prompt, QWidget *parent = nullptr);

    // The chosen items, in the order they appear.
    QList<QUrl> URLs() const;
    QTreeView *treeView() const { return m_treeView; }
    QPushButton *promptButton() const { return m_promptButton; }

    // Opens the folder at path in the panel.
    void setDirectory(const QString &path);
    // Makes a folder named "untitled folder" (a number added while taken)
    // in the shown folder and returns its path; empty on failure.
    QString makeNewFolder();

private:
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_treeView = nullptr;
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_promptButton = nullptr;
};
