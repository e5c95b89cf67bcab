/*
 * Runs a drop-down box that paints its own title and arrow square, while its list sits in a
 * separate panel parented to the window so that it can hang below the box. setAllLanguage fills
 * m_sourceArr, picks the current item by m_type and prepares panel and list. The arrow button
 * toggles clickedAction, which shows or hides the panel, and a pressed row goes through chooseRow,
 * which reports the choice and then calls clickedAction again to close. Types 0 and 2 hold the
 * current item outside the list, while type 1 leaves every item in it and starts from a
 * placeholder title.
 */
#include "QVChoseLanguageView.h"

#include "QVChoseLanguageCellView.h"
#include "QVLanguageMenuDeskView.h"
#include "QVNamedImage.h"
#include "QVTool.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

// The list's rows are the control's items.
class QVChoseLanguageModel : public QAbstractListModel
{
public:
    // The owner is also the QObject parent, so the model needs no delete of its own.
    explicit QVChoseLanguageModel(QVChoseLanguageView *owner) : QAbstractListModel(owner), m_owner(owner) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_owner->sourceArr().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariantList items = m_owner->sourceArr();
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= items.size())
            return {};
        return items[index.row()];
    }
    void reload()
    {
        // The owner has already changed its items when this runs. The reset makes an attached view
        // drop its current row and selection and ask for the rows again.
        beginResetModel();
        endResetModel();
    }

private:
    QVChoseLanguageView *m_owner;
};

namespace {
constexpr int kArrowSide = 16;
}

QVChoseLanguageView::QVChoseLanguageView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, mouseMoveEvent would come only while a button is held, and the arrow
    // square would not react to plain hovering.
    setMouseTracking(true);
    m_menuBtn = new QPushButton(this);
    m_menuBtn->setObjectName(QStringLiteral("menuBtn"));
    m_menuBtn->setFlat(true);
    m_menuBtn->setFocusPolicy(Qt::NoFocus);
    m_menuBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    m_menuBtn->setIconSize(QSize(kArrowSide, kArrowSide));
    m_menuBtn->installEventFilter(this);
    connect(m_menuBtn, &QPushButton::clicked, this, &QVChoseLanguageView::clickedAction);
    setArrowImage(QString::fromLatin1("main3"));
    m_model = new QVChoseLanguageModel(this);
}

QVChoseLanguageView::~QVChoseLanguageView()
{
    // The panel lives in the window, not in this control.
    delete m_menuDeskView;
}

void QVChoseLanguageView::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void QVChoseLanguageView::setTitleColor(const QColor &color)
{
    if (color == m_titleColor)
        return;
    m_titleColor = color;
    // Before the first ensureTableView there is no delegate yet. A colour set that early is not
    // lost, because ensureTableView reads m_titleColor when it creates one.
    if (m_cellView)
        m_cellView->setTextColor(color);
    update();
}

void QVChoseLanguageView::setTitleSize(double size)
{
    if (size == m_titleSize)
        return;
    m_titleSize = size;
    update();
}

void QVChoseLanguageView::setArrowImage(const QString &name)
{
    m_arrowImageName = name;
    const QString path = QVNamedImage::path(name);
    // A missing image file leaves the button without an icon, yet the name is still remembered.
    m_menuBtn->setIcon(QFile::exists(path) ? QIcon(path) : QIcon());
}

void QVChoseLanguageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Centres the icon in the square of side h at the right edge. For a 200 x 30 box, x is 200 -
    // 30 + 7 = 177 and y is 7.
    m_menuBtn->setGeometry(w - h + (h - kArrowSide) / 2, (h - kArrowSide) / 2, kArrowSide, kArrowSide);
}

QVLanguageMenuDeskView *QVChoseLanguageView::menuDeskView()
{
    if (!m_menuDeskView) {
        // Made without a parent; clickedAction moves it into the window on opening. It starts
        // fully transparent so that the first opening has something to fade in from.
        m_menuDeskView = new QVLanguageMenuDeskView;
        m_menuDeskView->setGeometry(0, 0, 0, 0); // not built until there are items to list
        auto *effect = new QGraphicsOpacityEffect(m_menuDeskView);
        effect->setOpacity(0.0);
        m_menuDeskView->setGraphicsEffect(effect);
    }
    return m_menuDeskView;
}

void QVChoseLanguageView::ensureTableView()
{
    if (m_tableView)
        return;
    // The list is a child of the panel, so deleting the panel in the destructor takes the list and
    // its delegate along.
    m_tableView = new QListView(menuDeskView());
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_cellView = new QVChoseLanguageCellView(m_tableView);
    m_cellView->setTextColor(m_titleColor);
    m_cellView->setRowHeight(listRowHeight());
    m_tableView->setItemDelegate(m_cellView);
    m_tableView->setModel(m_model);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // A slim scroller in the 10 points the column leaves free.
    m_tableView->setStyleSheet(QStringLiteral(
        "QListView { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgb(190, 190, 190); border-radius: 3px; min-height: 12px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_tableView->viewport()->setAutoFillBackground(false);
    // The row pressed is the choice, even when it is the row still selected.
    connect(m_tableView, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { chooseRow(index.row()); });
}

int QVChoseLanguageView::panelHeight() const
{
    // The panel is as high as the box for a single row and one and a half times that otherwise: 30
    // gives 30 or 45.
    const int h = height();
    return m_sourceArr.size() == 1 ? h : static_cast<int>(h * 1.5);
}

int QVChoseLanguageView::listRowHeight() const
{
    // The panel's list is 5 points shorter than the panel: rows of the box's
    // height would show one row cut with a scroller, or a second row cut in
    // half. Two whole rows show instead (one when there is one); more scroll.
    const int shown = m_sourceArr.size() == 1 ? 1 : 2;
    // For a box 30 high, several items give (45 - 5) / 2 = 20 per row and one item gives 30 - 5 =
    // 25. The lower bound of 1 keeps the height positive for a very flat box.
    return std::max(1, std::min(height(), (panelHeight() - 5) / shown));
}

QRect QVChoseLanguageView::panelFrame() const
{
    // Directly below the box, in the window's coordinates.
    const QWidget *host = window();
    const QPoint below = host == this ? QPoint(0, height()) : mapTo(host, QPoint(0, height()));
    return QRect(below, QSize(width(), panelHeight()));
}

void QVChoseLanguageView::placePanel()
{
    // Called for every move or resize seen along the container chain, so it leaves a closed panel
    // alone.
    if (!m_isOpen || !m_menuDeskView || !m_menuDeskView->isVisible())
        return;
    const QRect frame = panelFrame();
    m_menuDeskView->setGeometry(frame);
    if (m_tableView)
        m_tableView->setGeometry(0, 0, frame.width(), frame.height() - 5);
}

void QVChoseLanguageView::followContainers(bool follow)
{
    // The panel lies in the window's coordinates: any move of the box or of
    // a container between it and the window leaves it behind.
    for (QWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // The walk starts at the box and ends after its window. It goes upwards only, so the arrow
        // button's own filter survives when following ends.
        if (follow)
            w->installEventFilter(this);
        else
            w->removeEventFilter(this);
    }
}

void QVChoseLanguageView::setAllLanguage(const QVariantList &items, int currentSelectedIndex)
{
    // An empty list is ignored and the previous items stay.
    if (items.isEmpty())
        return;
    m_sourceArr = items;
    // An index outside the list falls back to the first item.
    const int i = (currentSelectedIndex >= 0 && currentSelectedIndex < items.size()) ? currentSelectedIndex : 0;
    switch (m_type) {
    case 0:
        // The current item leaves the list, so the panel offers just the alternatives: A, B, C
        // with index 1 gives the title B and the rows A and C.
        m_currentSelectedObj = m_sourceArr.takeAt(i);
        setTitle(m_currentSelectedObj.toString());
        m_cornerRadius = 10;
        menuDeskView()->setCornerRadius(10);
        break;
    case 1:
        // Nothing is chosen yet, so all items stay in the list and the placeholder serves as
        // title.
        setTitle(m_pleaseHolderString);
        m_currentSelectedObj = QVariant();
        m_cornerRadius = 0;
        break;
    case 2:
        m_currentSelectedObj = m_sourceArr.takeAt(i);
        setTitle(m_currentSelectedObj.toString());
        break;
    default:
        // Other types get their rows refreshed but no title, panel or list view.
        m_model->reload();
        return;
    }
    m_model->reload();
    // Taking out the sole item of type 0 or 2 leaves nothing to list, so no list view is prepared.
    if (m_sourceArr.isEmpty())
        return;

    const QRect frame = panelFrame();
    QVLanguageMenuDeskView *panel = menuDeskView();
    panel->upDataFrame(frame);
    ensureTableView();
    m_tableView->setGeometry(0, 0, frame.width(), frame.height() - 5);
    // The row height depends on the number of items, which may have just changed.
    m_cellView->setRowHeight(listRowHeight());
    update();
}

void QVChoseLanguageView::clickedAction()
{
    m_isOpen = !m_isOpen;
    QVLanguageMenuDeskView *panel = menuDeskView();
    if (m_isOpen) {
        setArrowImage(QString::fromLatin1(m_isHoverOnBtn ? "main54" : "main4"));
        if (m_type >= 0 && m_type <= 2) {
            if (m_sourceArr.isEmpty())
                return;
            const QRect frame = panelFrame();
            panel->setGeometry(frame);
            if (m_tableView)
                m_tableView->setGeometry(0, 0, frame.width(), frame.height() - 5);
        }
        // A box without a parent is its own window and has nowhere below itself to place the
        // panel, so none is shown.
        if (!panel->isVisible() && window() != this) {
            panel->setParent(window());
            // setParent hides a widget and resets its position, so the frame has to be set again
            // and show called after it.
            panel->setGeometry(panelFrame());
            panel->show();
            panel->raise();
            followContainers(true);
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
            auto *fade = new QPropertyAnimation(effect, "opacity", panel);
            fade->setDuration(250);
            // Starts from the effect's present opacity, which closing puts back to 0.
            fade->setStartValue(effect->opacity());
            fade->setEndValue(1.0);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    } else {
        setArrowImage(QString::fromLatin1(m_isHoverOnBtn ? "main53" : "main3"));
        if (panel->isVisible()) {
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect()))
                effect->setOpacity(0.0);
            // Closing does not fade; the panel disappears at once.
            panel->hide();
        }
        followContainers(false);
    }
    update();
    // Runs on opening and on closing, with the new state and the panel's height.
    if (m_clickedBlock)
        m_clickedBlock(m_isOpen, panel->height());
}

void QVChoseLanguageView::chooseRow(int row)
{
    if (row < 0 || row >= m_sourceArr.size())
        return;
    QVariant chosen;
    if (m_type == 0 || m_type == 2) {
        // Swaps the pressed item with the current one. With B current and the rows A and C,
        // pressing C makes C current and leaves A and B. The row count stays the same, so panel
        // and row heights remain valid.
        chosen = m_sourceArr[row];
        m_sourceArr[row] = m_currentSelectedObj;
        m_currentSelectedObj = chosen;
        m_model->reload();
    } else if (m_type == 1) {
        // The item stays in the list and can be picked again.
        chosen = m_sourceArr[row];
    } else {
        return;
    }
    setTitle(chosen.toString());
    // The callback runs while the panel is still open, with the title already changed. It gets a
    // local copy, which does not depend on the row staying in m_sourceArr.
    if (m_selectedBlock)
        m_selectedBlock(chosen);
    clickedAction();
}

void QVChoseLanguageView::setHoverOnBtn(bool hover)
{
    // Mouse moves arrive in quick succession; without this check each one would load the arrow
    // image again.
    if (hover == m_isHoverOnBtn)
        return;
    m_isHoverOnBtn = hover;
    if (hover)
        setArrowImage(QString::fromLatin1(m_isOpen ? "main54" : "main53"));
    else
        setArrowImage(QString::fromLatin1(m_isOpen ? "main4" : "main3"));
}

void QVChoseLanguageView::mouseMoveEvent(QMouseEvent *event)
{
    const int h = height();
    // The hover area is the whole square, not just the 16-pixel icon: x from 170 to 199 in a 200 x
    // 30 box.
    setHoverOnBtn(QRect(width() - h, 0, h, h).contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void QVChoseLanguageView::leaveEvent(QEvent *event)
{
    setHoverOnBtn(false);
    QWidget::leaveEvent(event);
}

bool QVChoseLanguageView::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow button lies inside the square, so being on it is hovering.
    if (watched == m_menuBtn && event->type() == QEvent::Enter)
        setHoverOnBtn(true);
    else if (watched != m_menuBtn && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placePanel();
    // The filter merely observes; the watched widgets still receive their events.
    return QWidget::eventFilter(watched, event);
}

QFont QVChoseLanguageView::textFont() const
{
    QFont font = this->font();
    // A size of zero or less means 12. The result is kept at 1 or more because Qt rejects a pixel
    // size of 0, which 0.3 would round to.
    font.setPixelSize(qMax(1, qRound(m_titleSize > 0 ? m_titleSize : 12.0)));
    return font;
}

void QVChoseLanguageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    // Open, the box loses its lower corners so that it joins the panel.
    p.fillPath(QVTool::setCornerWithType(m_isOpen ? 5 : 15, m_cornerRadius, QRectF(rect())),
               m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white));
    // Painted after the box, since the square lies on top of its right end.
    p.fillPath(QVTool::setCornerWithType(m_isOpen ? 4 : 12, m_cornerRadius, QRectF(w - h, 0, h, h)),
               m_btnColor.isValid() ? m_btnColor : QColor(229, 229, 229));

    if (m_title.isEmpty())
        return;
    p.setFont(textFont());
    p.setPen(m_titleColor.isValid() ? m_titleColor : QColor(51, 51, 51));
    const QFontMetrics fm = p.fontMetrics();
    const QRect t = fm.boundingRect(QRect(0, 0, w, h), Qt::AlignLeft, m_title);
    const int tw = t.width();
    const int th = t.height();
    if (m_type == 0 || m_type == 1) {
        // The title runs from 20 points in up to the arrow square, 150 wide in a 200 x 30 box.
        p.drawText(QRect(20, (h - th) / 2, w - 20 - h, th), Qt::AlignLeft, m_title);
    } else if (m_type == 2) {
        QSize key;
        if (!m_keyString.isEmpty())
            key = fm.boundingRect(QRect(0, 0, w, h), Qt::AlignLeft, m_keyString).size();
        if (!m_keyString.isEmpty())
            p.drawText(QRect(20, (h - key.height()) / 2, key.width() + 6, key.height()), Qt::AlignLeft, m_keyString);
        // The title ends where the square begins: 40 wide in a 200 x 30 box, it starts at 130 and
        // ends at 170. The extra 10 is slack against clipping and does not move the left-aligned
        // text.
        p.drawText(QRect(w - h - tw, (h - th) / 2, tw + 10, th), Qt::AlignLeft, m_title);
    }
}
