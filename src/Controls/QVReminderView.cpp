/*
 * Shows a message with an icon chosen by type and fits the text into its box at load time. The
 * constructor only stores the message and the type; loadView builds the form, and viewDidLoad
 * styles it, wires both buttons and does the layout once. Both buttons end in closeAction, which
 * dismisses first and then runs the caller's block.
 */
#include "QVReminderView.h"

#include "QVDialogLook.h"
#include "QVTool.h"
#include "ui_QVReminderView.h"

#include <QFontMetrics>

QVReminderView::QVReminderView(const QString &title, qint64 type, QWidget *parent)
    : QVViewController(parent), m_privateTitle(title), m_privateType(type)
{
}

QVReminderView::~QVReminderView() = default;

void QVReminderView::loadView()
{
    m_ui = std::make_unique<Ui::QVReminderView>();
    m_ui->setupUi(this);
    m_reminderImgView = m_ui->reminderImgView;
}

void QVReminderView::viewDidLoad()
{
    QLabel *label = m_ui->titleLabView;
    // Indexed by type, so the order must match the Type enum: Failure, 2, picks "main39".
    static const char *const icons[] = {"main37", "main38", "main39"};
    if (m_privateType >= 0 && m_privateType <= 2) {
        m_reminderImgView->setPixmap(QVDialogLook::namedImage(QString::fromLatin1(icons[m_privateType]), 64));
    } else if (m_privateType == PlainText) {
        // Without an icon the text box starts 32 further left and is 32 wider, 222 instead of 190.
        // This has to happen before the centring below, which adds to the label's current x.
        label->move(label->x() - 32, label->y());
        delete m_reminderImgView;
        m_reminderImgView = nullptr;
    }

    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });

    label->setText(m_privateTitle);

    // Centre the text in its box, and move the icon along with it.
    label->ensurePolished();
    const int boxWidth = m_privateType == PlainText ? 222 : 190;
    // Measures the message wrapped at the label's present width. The label must be polished by
    // now, or the metrics could come from a font that its style has yet to replace.
    const QRect natural = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), label->height()),
                                                            Qt::TextWordWrap | Qt::AlignLeft, m_privateTitle);
    const int cw = natural.width();
    const int ch = natural.height();
    // Half of the unused space goes on each side: text 100 wide and 20 high in the 190 by 66 box
    // gives dx 45 and dy 23. Text 86 high gives dy -10, so the label grows equally above and below
    // the box.
    const int dx = (boxWidth - cw) / 2;
    const int dy = (66 - ch) / 2;
    if (m_privateType != PlainText && m_reminderImgView)
        m_reminderImgView->move(m_reminderImgView->x() + dx, m_reminderImgView->y());
    label->setGeometry(label->x() + dx, label->y() + dy, cw, ch);
}

void QVReminderView::sureAction()
{
    closeAction();
}

void QVReminderView::closeAction()
{
    // A refused dismissal ends here, so m_sureBlock runs only for the call that really closes the
    // dialog. The block is read after dismissSelf, which relies on this object outliving that
    // call.
    if (!dismissSelf())
        return;
    if (m_sureBlock)
        m_sureBlock();
}

QWidget *QVReminderView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVReminderView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QVHoverButton *QVReminderView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVReminderView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
QLabel *QVReminderView::titleLabView() const { return m_ui ? m_ui->titleLabView : nullptr; }
