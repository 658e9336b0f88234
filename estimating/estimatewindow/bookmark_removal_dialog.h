#pragma once
// RemoveBookmark: the list of the active window's bookmarks, from which the
// user removes the chosen one or all of them. The bar's list follows. The
// list is filled a moment after the dialog shows, the buttons staying
// disabled until then; with no bookmark the dialog says so and closes.

#include <QDialog>
#include <QTimer>

class QListWidget;
class QPushButton;

namespace kz {

class EstimateContext;

class RemoveBookmark : public QDialog
{
    Q_OBJECT
public:
    explicit RemoveBookmark(EstimateContext &estimate, QWidget *parent = nullptr);

private:
    void centreOnScreen();
    void Timer1_Timer();
    void removeChosen();
    void removeAll();

    EstimateContext &m_estimate;
    QListWidget *m_list = nullptr;
    QPushButton *m_remove = nullptr, *m_removeAll = nullptr, *m_cancel = nullptr;
    QTimer m_timer1;
};

// RemoveZeBookmark: shows the dialog modally, then gives the focus back to
// the view's control.
void RemoveZeBookmark(EstimateContext &estimate, QWidget *parent);

} // namespace kz
