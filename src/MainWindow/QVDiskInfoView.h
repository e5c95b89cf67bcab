#pragma once
// The drive information panel at the bottom of the main window: a rounded
// white panel with a separator after its first 100 points, and three labels
// the main view fills (the drive's name, the protection type, the used space).
#include <QStringList>
#include <QWidget>

class QFontMetrics;
class QLabel;

class QVDiskInfoView : public QWidget
{
    Q_OBJECT

public:
    // The height that holds the drive's name on two lines.
    static constexpr int kPreferredHeight = 52;

    explicit QVDiskInfoView(QWidget *parent = nullptr);

    // The lines the drive's name is drawn on in a label of that width:
    // broken only at spaces, so a word (or a run of Chinese) stays whole.
    static QStringList nameLines(const QString &name, const QFontMetrics &fm, int width);

    QLabel *diskNameLab() const { return m_diskNameLab; }
    QLabel *protectTypeLab() const { return m_protectTypeLab; }
    QLabel *usedStateLab() const { return m_usedStateLab; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_diskNameLab = nullptr;
    QLabel *m_protectTypeLab = nullptr;
    QLabel *m_usedStateLab = nullptr;
};
