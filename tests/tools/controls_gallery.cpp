// Renders each dialog and drawn control of the interface kit offscreen to a
// PNG file. Not a test: a person runs it and looks at the pictures.
//   controls_gallery [output folder]   (default: ./controls_gallery)
#include "QVActivityIndicator.h"
#include "QVBaseViewController.h"
#include "QVChoseLanguageView.h"
#include "QVCornerCustomView.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"
#include "QVLanguageMenuDeskView.h"
#include "QVPresentAnimator.h"
#include "QVProgressAlertView.h"
#include "QVProgressBar.h"
#include "QVRegistPWTipView.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTableRowView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTextStream>

#include <memory>
#include <QTimer>
#include <QEventLoop>

namespace {

// Output folder used by save() and panels(). main() fills it in and creates the folder before the
// first picture, because saving an image does not create missing folders.
QString g_out;

// Handles pending events first so that queued layout work is done before grab() renders the
// widget. grab() also works on a widget that was never shown, which buttons() and panels() rely
// on. A failed write goes to stderr and the run continues.
void save(QWidget *w, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        QTextStream(stderr) << "could not write " << path << "\n";
    else
        QTextStream(stdout) << path << "\n";
}

// A light screen for a dialog to cover, with something on it to be covered.
std::unique_ptr<QVViewController> screen()
{
    auto vc = std::make_unique<QVViewController>();
    vc->resize(560, 360);
    vc->setAutoFillBackground(true);
    // palette() returns a const reference, so a copy is changed and set back.
    QPalette pal = vc->palette();
    pal.setColor(QPalette::Window, QColor(210, 214, 220));
    vc->setPalette(pal);
    // The label's parent owns it, so it goes away with the screen.
    auto *label = new QLabel(QStringLiteral("Screen below the dialog"), vc.get());
    label->move(16, 12);
    label->adjustSize();
    return vc;
}

// Takes a dialog made with new; callers do not touch it after this call. The picture is of the
// whole screen with the dialog laid over it, not of the dialog alone.
void presentAndSave(QVViewController *dialog, const QString &name)
{
    // A shown window, as in the program: effects draw only into visible widgets.
    std::unique_ptr<QVViewController> vc = screen();
    vc->show();
    // The real path: laid over the screen and faded in.
    auto *animator = new QVPresentAnimator;
    // Keep this well below the 150 ms wait further down, or the picture catches the dialog half
    // faded in.
    animator->setDuration(50);
    vc->presentViewController(dialog, animator);
    // A nested event loop, not a sleep: the fade advances only while events are being handled.
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    save(vc.get(), name);
}

// Fakes the pointer moving onto a widget, since nobody moves a mouse here. sendEvent() delivers at
// once and does not take ownership, so the event can live on the stack.
void sendEnter(QWidget *w)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &enter);
}

void dialogs()
{
    const char *messages[] = {"The files were added to the vault.", "Please insert the drive again.",
                              "The password is wrong.", "Plain message without an icon, long enough to wrap."};
    // The type is also the index into messages, so a further type needs its own text as well as a
    // higher bound. The files are reminder_type0 to reminder_type3.
    for (int type = 0; type <= 3; ++type)
        presentAndSave(new QVReminderView(QString::fromLatin1(messages[type]), type),
                       QStringLiteral("reminder_type%1").arg(type));

    auto *question = new QVTwoBtnReminderView;
    question->setTitleString(QStringLiteral("Delete the 3 selected items?"));
    presentAndSave(question, QStringLiteral("two_button_reminder"));

    auto *input = new QVSingleInputAlertView;
    input->setPleaseHolderString(QStringLiteral("New folder name"));
    presentAndSave(input, QStringLiteral("single_input_empty"));
    auto *typed = new QVSingleInputAlertView;
    // The text field is needed before the dialog is presented, so the view is loaded by hand
    // first.
    typed->loadViewIfNeeded();
    typed->inputLable()->setText(QStringLiteral("Holiday photos"));
    presentAndSave(typed, QStringLiteral("single_input_typed"));

    auto *progress = new QVProgressAlertView;
    progress->setMainTitle(QStringLiteral("Adding files to the vault"));
    // Titles are set before the view is loaded and the progress after it; the second dialog below
    // keeps the same order.
    progress->loadViewIfNeeded();
    progress->setProgress(0.42);
    presentAndSave(progress, QStringLiteral("progress"));
    auto *noCancel = new QVProgressAlertView;
    noCancel->setMainTitle(QStringLiteral("Restoring the backup"));
    noCancel->setSubTitle(QStringLiteral("vault/photos/2024"));
    noCancel->setHiddenCancelBtn(true);
    noCancel->loadViewIfNeeded();
    noCancel->setProgress(0.8);
    presentAndSave(noCancel, QStringLiteral("progress_no_cancel"));
}

// The host widgets live on the stack and own the buttons made with new, so everything is freed on
// return.
void buttons()
{
    QWidget row;
    row.resize(460, 60);
    row.setAutoFillBackground(true);
    const char *titles[] = {"Normal", "Hovered", "Disabled", ""};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QVHoverButton(&row);
        // Each button is 100 wide with a gap of 12, hence the step of 112. The last one starts at
        // 10 + 3 * 112 = 346 and ends at 446, inside the row's 460; a fifth would need a wider
        // row.
        b->setGeometry(10 + i * 112, 14, 100, 32);
        b->setTitle(QString::fromLatin1(titles[i]));
        b->setCornerRadius(3);
        b->setNormalBackColor(QColor(227, 9, 32));
        b->setHoverBackColor(QColor(172, 9, 0));
        b->setDisableBackColor(QColor(239, 155, 149));
        // Sent once the colours are set. Buttons 0 and 3 stay in the normal state, the latter to
        // show a button with no title.
        if (i == 1)
            sendEnter(b);
        if (i == 2)
            b->setIsEnable(false);
    }
    save(&row, QStringLiteral("hover_buttons"));

    QWidget images;
    images.resize(200, 60);
    images.setAutoFillBackground(true);
    const char *names[] = {"main3", "main4", "main53"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QVHoverImgBtn(&images);
        b->setGeometry(20 + i * 60, 14, 32, 32);
        // The ":/" prefix reads from the resources built into the program, so the pictures do not
        // depend on the working folder.
        b->setNormalImg(QIcon(QStringLiteral(":/images/%1.svg").arg(QString::fromLatin1(names[i]))));
    }
    save(&images, QStringLiteral("image_buttons"));
}

void panels()
{
    QWidget corners;
    corners.resize(430, 70);
    // The file name below repeats these values in drawing order, left to right, so change both
    // together.
    const qint64 types[] = {15, 5, 10, 0};
    for (int i = 0; i < 4; ++i) {
        auto *v = new QVCornerCustomView(&corners);
        v->setGeometry(10 + i * 105, 10, 95, 50);
        v->setCornerValue(12, QColor(40, 40, 40), types[i]);
    }
    save(&corners, QStringLiteral("corner_views_15_5_10_0"));

    QWidget bars;
    bars.resize(240, 80);
    // The last value goes past 1 on purpose, to show how the bar draws it.
    const double values[] = {0.0, 0.5, 1.2};
    for (int i = 0; i < 3; ++i) {
        auto *bar = new QVProgressBar(&bars);
        bar->setGeometry(20, 12 + i * 22, 200, 8);
        bar->setProgress(values[i]);
    }
    save(&bars, QStringLiteral("progress_bars"));

    QWidget tipHost;
    tipHost.resize(260, 60);
    tipHost.setAutoFillBackground(true);
    auto *tip = new QVRegistPWTipView(&tipHost);
    tip->setTipString(QStringLiteral("6 to 32 letters, digits or marks"));
    // Only the position is set here; the bubble is drawn at whatever size it has itself.
    tip->move(20, 18);
    save(&tipHost, QStringLiteral("tip_bubble"));

    // The row views are plain values that draw through a painter, so they go into an image and not
    // a widget. The height of 5 * 24 must match the row count and row height in the loop.
    QImage rows(240, 5 * 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    rows.fill(Qt::transparent);
    QPainter p(&rows);
    for (int r = 0; r < 5; ++r) {
        QVTableRowView row = QVTableRowView::forRow(r, true);
        const QRect rect(0, r * 24, 240, 24);
        row.drawBackgroundInRect(&p, rect);
        // Row 2 alone is drawn selected. The order matters: background, then selection, then text,
        // or the later layer would cover the text.
        if (r == 2)
            row.drawSelectionInRect(&p, rect);
        p.drawText(rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Row %1").arg(r));
    }
    // Painting is closed before the image is written, as the painter itself lives until the
    // function returns.
    p.end();
    // Written directly because save() takes a widget; this path is therefore not printed.
    rows.save(QDir(g_out).filePath(QStringLiteral("table_rows.png")));
}

void busy()
{
    QVBaseViewController vc;
    vc.resize(300, 200);
    vc.setAutoFillBackground(true);
    auto *label = new QLabel(QStringLiteral("Working on the drive…"), &vc);
    label->move(12, 10);
    vc.show();
    vc.showActivityIndicatorOnView(&vc);
    // Steps the spinner by hand to a frame past its start, without waiting for time to pass.
    for (int i = 0; i < 6; ++i)
        vc.activityIndicator()->updateFrame();
    save(&vc, QStringLiteral("busy_overlay"));

    QVActivityIndicator big;
    big.resize(120, 120);
    big.setColor(QColor(40, 40, 40));
    big.startAnimation();
    for (int i = 0; i < 6; ++i)
        big.updateFrame();
    save(&big, QStringLiteral("spinner_large"));
}

// Three kinds, each closed and open, give six pictures. Every pass builds a new window, so an
// opened list cannot carry over into the next picture.
void dropDowns()
{
    struct Kind {
        qint64 type;
        const char *name;
    };
    for (const Kind &k : {Kind{0, "plain"}, Kind{1, "placeholder"}, Kind{2, "key_value"}}) {
        for (bool open : {false, true}) {
            QWidget window;
            window.resize(300, 140);
            window.setAutoFillBackground(true);
            QPalette pal = window.palette();
            pal.setColor(QPalette::Window, QColor(245, 246, 248));
            window.setPalette(pal);
            auto *control = new QVChoseLanguageView(&window);
            control->setGeometry(40, 20, 220, 30);
            control->setType(k.type);
            control->setPleaseHolderString(QStringLiteral("Choose a backup"));
            control->setKeyString(QStringLiteral("Location"));
            control->setCornerRadius(k.type == 2 ? 4 : 0);
            control->setAllLanguage({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Français")}, 0);
            window.show();
            // Stands in for a mouse click on the control, once the window is on show.
            if (open)
                control->clickedAction();
            QCoreApplication::processEvents();
            // Let the panel's fade finish.
            QEventLoop loop;
            // The closed control waits as well, so both states are taken under the same
            // conditions.
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            // For example drop_down_key_value_open.png.
            save(&window, QStringLiteral("drop_down_%1_%2").arg(QString::fromLatin1(k.name),
                                                                   open ? QStringLiteral("open") : QStringLiteral("closed")));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication loads its platform plugin when it is constructed, so this has to come first. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("controls_gallery");
    // mkpath() also succeeds when the folder exists, so a second run overwrites the earlier
    // pictures.
    if (!QDir().mkpath(g_out)) {
        QTextStream(stderr) << "cannot make " << g_out << "\n";
        return 1;
    }
    // These share nothing but g_out, so they can be reordered or run singly.
    dialogs();
    buttons();
    panels();
    busy();
    dropDowns();
    return 0;
}
