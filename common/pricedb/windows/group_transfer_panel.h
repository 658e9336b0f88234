#pragma once
// The progress panel of the group browser: it covers the window while a
// group goes into the estimate and shows what each line asks for, what was
// found for it, how far the transfer is and the step or problem it is at.

#include "common/pricedb/group_transfer.h"

#include <QElapsedTimer>
#include <QFrame>

#include <array>

class QBoxLayout;
class QLabel;

namespace kz {

class GroupTransferPanel : public QFrame, public GroupTransferProgress
{
public:
    explicit GroupTransferPanel(QWidget *parent);

    // Shown over the whole of its parent, emptied; hidden again.
    void cover();
    void uncover();

    void expanding(const QString &file, int slot, const QString &name, const QString &reference, int row) override;
    void line(int number, int expected, const std::array<QString, 7> &asked) override;
    void found(const std::array<QString, 9> &values) override;
    void status(const QString &text, bool problem) override;

    // For the windows' own checks: the texts shown.
    QString asked(int index) const;
    QString foundText(int index) const;
    QString progressText() const;
    QString statusText() const;
    bool statusIsProblem() const { return m_problem; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Painted at once when `now`, else at most a few times a second: a long
    // group is not slowed down by its own display.
    void refresh(bool now);
    // Over the whole of its parent, its two parts side by side when there is room.
    void fitParent();

    std::array<QLabel *, 7> m_asked{};
    std::array<QLabel *, 9> m_found{};
    QBoxLayout *m_columns = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_status = nullptr;
    bool m_problem = false;
    QElapsedTimer m_painted;
};

} // namespace kz
