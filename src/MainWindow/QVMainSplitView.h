#pragma once
// The main window's split view: the upper pane (the dock bar and the two
// areas) above the lower one, with no divider line drawn. It shows the tip
// of a hovered dock button in one bubble, reused for every tip.
#include <QPointer>
#include <QSplitter>

class QVMainSplitTipView;

class QVMainSplitView : public QSplitter
{
    Q_OBJECT

public:
    explicit QVMainSplitView(QWidget *parent = nullptr);

    // Made on first use; a child of the split view, hidden while no tip shows.
    QVMainSplitTipView *tipView();
    // The panes: the first and second widget.
    QWidget *upSubView() const { return count() > 0 ? widget(0) : nullptr; }
    QWidget *downSubView() const { return count() > 1 ? widget(1) : nullptr; }

    // Shows the bubble centred under x (the hovered button's centre, in the
    // split view's coordinates), 8 points above the upper pane's bottom;
    // replaces a tip already shown.
    void showTipViewWithString(const QString &tip, double x);
    void hideTipView();
    bool isTipShown() const;

protected:
    QSplitterHandle *createHandle() override;
    void childEvent(QChildEvent *event) override;

private:
    QPointer<QVMainSplitTipView> m_tipView;
};
