#pragma once
// TroubleShootings: the choice of the consistency checks that the minute's
// search for anomalies applies (LineCheckOptions, shared by every window for
// the whole run). One button searches the open task only, the other (the
// default) the whole estimate; both rebuild the mask from the ticked boxes.

#include <QDialog>
#include <array>

class QCheckBox;

namespace kz {

class TroubleShootings : public QDialog
{
    Q_OBJECT
public:
    explicit TroubleShootings(QWidget *parent = nullptr);

    // The box of check `bit` (1 to 1024).
    QCheckBox &box(int bit);
    // The buttons: the open task only, or the whole estimate.
    void confirm(bool openTaskOnly);

private:
    std::array<QCheckBox *, 11> m_boxes{};
};

// Shows the dialog modally; true when the user confirmed.
bool askLineChecks();

} // namespace kz
