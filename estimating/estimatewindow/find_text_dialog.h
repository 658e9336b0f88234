#pragma once
// FindTextInMinute: the dialog of the minute's find command. It shows the
// window's text to find and the boxes of its FindOptions (the six fields
// searched on the right, match case, whole word and all tasks on the left)
// and, on OK, writes them back into the window's LineFindState.

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;

namespace kz {

struct LineFindState;

class FindTextInMinute : public QDialog
{
    Q_OBJECT
public:
    explicit FindTextInMinute(LineFindState &state, QWidget *parent = nullptr);

    QLineEdit &text() { return *m_text; }
    // The box of FindOptions bit `bit`.
    QCheckBox &box(int bit);
    // OK: the text and the ticked boxes become the window's search.
    void acceptSearch();

private:
    LineFindState &m_state;
    QLineEdit *m_text = nullptr;
    std::array<QCheckBox *, 9> m_boxes{};
};

// Shows the dialog modally over the active window; true after OK.
bool askTextToFind(LineFindState &state);

} // namespace kz
