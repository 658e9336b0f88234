#pragma once
// TroubleShootings: the choice of the consistency checks that the minute's
// search for anomalies applies (LineCheckOptions, shared by every window for
// the whole run). One button searches the open task only, the other (the
// default) the whole estimate; both rebuild the mask from the ticked boxes.

#include <QDialog>
#include <array>
#include <span>

class QCheckBox;
class QVBoxLayout;

namespace kz {

// The body both check dialogs share: the title and bold heading of the
// anomaly search, one box per caption (box n ticked when bit 2^n of
// `options` is set) and the closing hint. Returns the layout, for the
// dialog's own buttons.
QVBoxLayout *buildCheckList(QDialog &dialog, std::span<QCheckBox *> boxes, std::span<const int> captions, int options);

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
