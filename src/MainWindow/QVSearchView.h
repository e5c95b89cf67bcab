#pragma once
// The search field of the main window: a white rounded field with a search
// button and a cancel button. A search runs with the field's text through
// startSearchBlock; cancelling clears the field and runs endSearchBlock.
//
// Return re-runs the search through an application-wide key filter, but only
// while the field's window is the active window, the field has the focus
// and no dialog is presented over any controller the field lies in, so
// Return in a dialog or another window never re-runs it.
#include <QWidget>

#include <functional>

class QLineEdit;
class QVHoverImgBtn;

class QVSearchView : public QWidget
{
    Q_OBJECT

public:
    using StartSearchBlock = std::function<void(const QString &text)>;
    using EndSearchBlock = std::function<void()>;

    explicit QVSearchView(QWidget *parent = nullptr);
    ~QVSearchView() override;

    void setStartSearchBlock(StartSearchBlock block) { m_startSearchBlock = std::move(block); }
    void setEndSearchBlock(EndSearchBlock block) { m_endSearchBlock = std::move(block); }

    QLineEdit *inputView() const { return m_inputView; }
    QVHoverImgBtn *searchBtn() const { return m_searchBtn; }
    QVHoverImgBtn *cancelSearchBtn() const { return m_cancelSearchBtn; }

    // Starts a search with the field's text; an empty field does nothing.
    void searchAction();
    // Clears the field and ends the search.
    void cancelSearchAction();
    // Clears the field without ending the search (a folder change).
    void registFirstRespond();

    // Whether Return now re-runs the search (see the header comment).
    bool returnKeySearches() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clearField();

    StartSearchBlock m_startSearchBlock;
    EndSearchBlock m_endSearchBlock;
    QLineEdit *m_inputView = nullptr;
    QVHoverImgBtn *m_searchBtn = nullptr;
    QVHoverImgBtn *m_cancelSearchBtn = nullptr;
};
