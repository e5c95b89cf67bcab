#pragma once
// The drop-down list used for every choice list: a rounded box with the
// current text and an arrow square at its right end; the arrow opens a list
// panel directly below the box, and pressing a row chooses it.
//   type 0: the current item is in the box and left out of the list;
//   type 1: a fixed placeholder title above all items;
//   type 2: a fixed key at the left, the current item at the right.
// The panel is a child of the window laid over it, not a popup; while open it
// follows the box as the window and the box's containers move or resize.
#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QListView;
class QPushButton;
class QVChoseLanguageCellView;
class QVLanguageMenuDeskView;
class QVChoseLanguageModel;

class QVChoseLanguageView : public QWidget
{
    Q_OBJECT

public:
    using SelectedBlock = std::function<void(const QVariant &item)>;
    using ClickedBlock = std::function<void(bool isOpen, double panelHeight)>;

    explicit QVChoseLanguageView(QWidget *parent = nullptr);
    ~QVChoseLanguageView() override;

    // Fills the control; set the type, texts and colours first.
    void setAllLanguage(const QVariantList &items, int currentSelectedIndex);

    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    double titleSize() const { return m_titleSize; }
    void setTitleSize(double size);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor btnColor() const { return m_btnColor; }
    void setBtnColor(const QColor &color) { m_btnColor = color; }
    QString keyString() const { return m_keyString; }
    void setKeyString(const QString &key) { m_keyString = key; }
    QString pleaseHolderString() const { return m_pleaseHolderString; }
    void setPleaseHolderString(const QString &placeholder) { m_pleaseHolderString = placeholder; }
    void setSelectedBlock(SelectedBlock block) { m_selectedBlock = std::move(block); }
    void setClickedBlock(ClickedBlock block) { m_clickedBlock = std::move(block); }

    QVariantList sourceArr() const { return m_sourceArr; }
    QVariant currentSelectedObj() const { return m_currentSelectedObj; }
    bool isOpen() const { return m_isOpen; }
    bool isHoverOnBtn() const { return m_isHoverOnBtn; }
    // Name of the image the arrow shows ("main3", "main4", "main53", "main54").
    QString arrowImageName() const { return m_arrowImageName; }

    // The arrow's action; a choice calls it too, to close the panel.
    void clickedAction();
    // A row of the list pressed.
    void chooseRow(int row);

    QVLanguageMenuDeskView *menuDeskView();
    QPushButton *menuBtn() const { return m_menuBtn; }
    QListView *tableView() const { return m_tableView; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setArrowImage(const QString &name);
    void setHoverOnBtn(bool hover);
    void ensureTableView();
    int panelHeight() const;
    int listRowHeight() const;
    QRect panelFrame() const;
    // Puts the open panel below the box again.
    void placePanel();
    // Watches (or stops watching) the box's containers up to the window.
    void followContainers(bool follow);
    QFont textFont() const;

    qint64 m_type = 0;
    QString m_title;
    QColor m_titleColor;
    double m_titleSize = 0;
    double m_cornerRadius = 0;
    QColor m_backgroundColor;
    QColor m_btnColor;
    QString m_keyString;
    QString m_pleaseHolderString;
    SelectedBlock m_selectedBlock;
    ClickedBlock m_clickedBlock;
    QVariantList m_sourceArr;
    QVariant m_currentSelectedObj;
    bool m_isOpen = false;
    bool m_isHoverOnBtn = false;
    QString m_arrowImageName;

    QPointer<QVLanguageMenuDeskView> m_menuDeskView;
    QPushButton *m_menuBtn = nullptr;
    QListView *m_tableView = nullptr;
    QVChoseLanguageModel *m_model = nullptr;
    QVChoseLanguageCellView *m_cellView = nullptr;
};
