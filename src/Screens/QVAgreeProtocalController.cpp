#include "QVAgreeProtocalController.h"

#include "AppDelegate.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVSceneRegistry.h"
#include "QVScreenLook.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "ui_QVAgreeProtocalWindow.h"

#include <QHideEvent>
#include <QIcon>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

using namespace QVScreenLook;

namespace {

// Formats the block at the cursor, then inserts the text there; line breaks inside the text start
// new blocks with the same format. No break is added at the end, so a piece must end in one for
// the next piece to get a block of its own. Otherwise the next piece's format also replaces that
// of the paragraph before it.
void insertPiece(QTextCursor &cursor, const QString &text, int headIndent, int lineSpacing)
{
    QTextBlockFormat block;
    // Lines after the first start at the head indent; the first at 0.
    block.setLeftMargin(headIndent);
    block.setTextIndent(-headIndent);
    // LineDistanceHeight adds the spacing between lines and leaves the height of the text itself
    // alone.
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat chars;
    chars.setForeground(grey(102));
    cursor.setBlockFormat(block);
    cursor.insertText(text, chars);
}

} // namespace

QVAgreeProtocalController::QVAgreeProtocalController(QWidget *parent) : QVBaseViewController(parent) {}

QVAgreeProtocalController::~QVAgreeProtocalController()
{
    qInfo("QVAgreeProtocalController dealloc");
}

int QVAgreeProtocalController::headIndentForPiece(const QString &piece)
{
    // "1.2." splits into "1", "2" and an empty part, three in all, and gives 20; "1. A" gives two
    // parts and 10; "Term" gives one part and 0. Three or more dots, as in "1...", also give 0. An
    // empty piece is taken as "1." and gives 10.
    const QString head = piece.size() < 4 ? QStringLiteral("1.") : piece.left(4);
    const qsizetype parts = head.split(QLatin1Char('.')).size();
    return parts == 3 ? 20 : parts == 2 ? 10 : 0;
}

void QVAgreeProtocalController::layOutAgreementText(QTextEdit *textView)
{
    textView->clear();
    QTextDocument *document = textView->document();
    QTextOption option = document->defaultTextOption();
    // Lines break between characters where the script allows it (between
    // Chinese characters), never inside an English word unless the word
    // alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);

    const QString text = QVTool::localized("String_127");
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (QVTool::shareTool().languageName() == QLatin1String("zh-Hans")) {
        insertPiece(cursor, text, 0, 6);
    } else {
        for (const QString &piece : text.split(QStringLiteral("|_|")))
            insertPiece(cursor, piece, headIndentForPiece(piece), 10);
    }
    textView->moveCursor(QTextCursor::Start);
    textView->verticalScrollBar()->setValue(0);
    textView->horizontalScrollBar()->setValue(0);
    textView->setReadOnly(true);
}

void QVAgreeProtocalController::loadView()
{
    m_ui = std::make_unique<Ui::QVAgreeProtocalWindow>();
    m_ui->setupUi(this);
}

void QVAgreeProtocalController::viewDidLoad()
{
    setLayerColor(this, grey(28));
    setLayerColor(m_ui->topBarView, Qt::black);
    setLayerColor(m_ui->lineView, grey(87));
    setLayerColor(m_ui->downDesk, QColor(245, 246, 248));
    setLayerColor(m_ui->downContentDesk, Qt::white);
    m_ui->acceptLab->setText(QVTool::localized("String_169"));
    m_ui->titleLab->setText(QVTool::localized("String_161"));

    QVHoverButton *next = m_ui->nextBtn;
    next->setCornerRadius(3);
    next->setTitle(QVTool::localized("String_116"));
    next->setTitleColor(Qt::white);
    next->setHoverTitleColor(Qt::white);
    next->setNormalBackColor(grey(153));
    next->setHoverBackColor(grey(102));
    next->setDisableBackColor(grey(221));
    next->setTarget(this);
    next->setAction([this](QVHoverButton *) { nextAction(); });
    next->setIsEnable(false);

    QAbstractButton *box = m_ui->acceptBox;
    box->setIcon(QIcon(QVDialogLook::namedImage(QStringLiteral("main40"), 24)));
    box->setIconSize(QSize(20, 20));
    connect(box, &QAbstractButton::clicked, this, [this, box] { agreeAction(box); });

    layOutAgreementText(m_ui->textView);
}

void QVAgreeProtocalController::agreeAction(QAbstractButton *sender)
{
    const bool on = sender->isChecked();
    sender->setIcon(QIcon(QVDialogLook::namedImage(QString::fromLatin1(on ? "main41" : "main40"), 24)));
    m_ui->nextBtn->setIsEnable(on);
}

void QVAgreeProtocalController::nextAction()
{
    // The new window is stored and shown before this one closes. Closing the last visible window
    // ends the program, so the reverse order could quit it between the two.
    auto *regist = QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVRegistWindowController"));
    if (AppDelegate *delegate = AppDelegate::sharedDelegate())
        delegate->setRegistVindow(regist);
    if (regist)
        regist->makeKeyAndOrderFront();
    window()->close();
}

void QVAgreeProtocalController::hideEvent(QHideEvent *event)
{
    QVBaseViewController::hideEvent(event);
    // Spontaneous hides come from the window system, for example when the window is minimised; the
    // page is still in use then and must keep its slot.
    if (!event->spontaneous())
        viewDidDisappear();
}

void QVAgreeProtocalController::viewDidDisappear()
{
    // The slot is emptied only if it still holds this very window, so a newer agreement window is
    // not dropped. Deletion waits for the event loop, which lets the current hide finish.
    if (AppDelegate *delegate = AppDelegate::sharedDelegate(); delegate && delegate->agreeProtocalWindow() == window())
        delegate->setAgreeProtocalWindow(nullptr);
}

// The accessors read m_ui directly, so they may be called only after loadView.
QWidget *QVAgreeProtocalController::topBarView() const { return m_ui->topBarView; }
QWidget *QVAgreeProtocalController::lineView() const { return m_ui->lineView; }
QWidget *QVAgreeProtocalController::downDesk() const { return m_ui->downDesk; }
QWidget *QVAgreeProtocalController::downContentDesk() const { return m_ui->downContentDesk; }
QLabel *QVAgreeProtocalController::titleLab() const { return m_ui->titleLab; }
QTextEdit *QVAgreeProtocalController::textView() const { return m_ui->textView; }
QVHoverButton *QVAgreeProtocalController::nextBtn() const { return m_ui->nextBtn; }
QLabel *QVAgreeProtocalController::acceptLab() const { return m_ui->acceptLab; }
QAbstractButton *QVAgreeProtocalController::acceptBox() const { return m_ui->acceptBox; }
