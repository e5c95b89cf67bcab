// Shows the computer area in a real window beside a stand-in for the vault
// area, for trying drags both ways by hand or with xdotool. Not a test.
//   DISPLAY=:N computer_area_window
// Left pane: pressing it starts a drag of one vault item ("computerArea.to.
// protectArea"); items dragged onto it from the computer area are printed.
// Drops on the computer area and files it would open are printed as well.
#include "QVComputerFileController.h"
#include "QVPathItemArchive.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QTextStream>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

class VaultStandIn : public QLabel
{
public:
    VaultStandIn() : QLabel(QStringLiteral("vault stand-in"))
    {
        setAcceptDrops(true);
        setMinimumWidth(300);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: #eef"));
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("computerArea.to.protectArea"),
                      QVPathItemArchive::archive({QVPathItem{QStringLiteral("/Photos/x.png"), false}}));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("protectArea.to.computerArea")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        out() << "vault area got (formats " << event->mimeData()->formats().join(QLatin1Char(',')) << "):";
        for (const QVPathItem &item : QVPathItemArchive::unarchive(event->mimeData()->data(QStringLiteral("protectArea.to.computerArea"))))
            out() << ' ' << item.path << (item.isDir ? "/" : "");
        out() << Qt::endl;
        event->acceptProposedAction();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(new VaultStandIn);
    auto *area = new QVComputerFileController;
    area->setDidAcceptDragFileBlock([](const QVProtectItemList &items, const QVFileWrapperPtr &destination) {
        out() << "computer area got " << items.size() << " vault item(s) for "
              << (destination ? destination->filePath() : QStringLiteral("(no folder)")) << Qt::endl;
    });
    QVComputerFileController::setOpenFileAction([](const QString &path) {
        out() << "open " << path << Qt::endl;
        return true;
    });
    layout->addWidget(area, 1);
    window.resize(1100, 600);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
