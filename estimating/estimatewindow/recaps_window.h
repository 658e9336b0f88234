#pragma once
// Recaps: the estimate's statistics window. For now it shows what the
// minute's statistics hand over: the task, the range of lines it covers
// (the whole minute when none was selected) and, while the minute grid shows
// selling prices, the selling-price total of those lines in the estimate's
// basis currency.

#include <QDialog>

class QLabel;

namespace kz {

class EstimateContext;
struct RecapRange;

class Recaps : public QDialog
{
    Q_OBJECT
public:
    Recaps(EstimateContext &estimate, const RecapRange &range, QWidget *parent = nullptr);

    QString titleText() const;
    // Empty while the selling total is not shown.
    QString sellingTotalText() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_sellingCaption = nullptr;
    QLabel *m_sellingTotal = nullptr;
};

// StatMeUp for the minute: the window shown modally with the range handed over.
void StatMeUp(EstimateContext &estimate, const RecapRange &range);

} // namespace kz
