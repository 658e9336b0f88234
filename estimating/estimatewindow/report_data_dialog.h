#pragma once
// ReportData: the user chooses which fields make minute lines alike and
// which fields of the cursor's line are carried to every line like it over
// the whole estimate (carryToLikeLines). A field that makes lines alike is
// carried by definition: its carry box is ticked and locked. While the lines
// are written the dialog shows its progress and cannot be closed; it tells
// how many other lines were written and closes a second later.

#include "estimating/minute/like_lines_carry.h"
#include "estimating/minute/minute_cursor.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kz {

class EstimateContext;

class ReportData : public QDialog
{
    Q_OBJECT
public:
    ReportData(EstimateContext &estimate, MinuteLineKey source, QWidget *parent = nullptr);

    // The identifying boxes 0..4 and the exact-case box 5; the carry boxes 0..16.
    QCheckBox &alikeBox(int box) { return *m_alike[size_t(box)]; }
    QCheckBox &carryBox(int box) { return *m_carry[size_t(box)]; }
    // Command1: carries the ticked fields (after its checks and question).
    void carry();
    QString resultText() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void alikeToggled(int box, bool ticked);
    LikeLinesChoice choice() const;

    EstimateContext &m_estimate;
    MinuteLineKey m_source;
    bool m_busy = false;
    std::array<QCheckBox *, 6> m_alike{};
    std::array<QCheckBox *, kLikeLineCarriedFieldCount> m_carry{};
    QGroupBox *m_alikeFrame = nullptr;
    QGroupBox *m_carryFrame = nullptr;
    QPushButton *m_carryButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_working = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_result = nullptr;
};

// Shows ReportData modally over the active window for line `source`.
void showReportData(EstimateContext &estimate, const MinuteLineKey &source);

} // namespace kz
