#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;

// The discount context of an estimate: a project of the firm's discount
// database whose dated discounts its article prices follow (options
// "String_Discount_Context" and "Date_Discount_Context").

namespace kz {

class EstimateContext;

// Checks the context against the projects of the discount database: a
// context the database no longer holds, or one that cannot be checked, is
// dropped with its date and, unless `noMessage`, the user is told; without a
// discount database the context is dropped without a word. A blank context
// leaves the date at 0. True when the estimate keeps a context. The caller
// refreshes the command bar, which shows the context.
bool GetDiscountContext(EstimateContext &estimate, bool noMessage);

// The dialog that chooses the context of an estimate among the projects of
// the discount database, with or without a date. OK writes them into the
// estimate and marks it modified; Cancel changes nothing.
class ContextDiscounts : public QDialog
{
    Q_OBJECT

public:
    ContextDiscounts(EstimateContext &estimate, QWidget *owner = nullptr);
    QListWidget &projectList() { return *m_list; }
    QDateEdit &datePicker() { return *m_date; }
    QCheckBox &noDateBox() { return *m_noDate; }
    void accept() override;

private:
    void FillContextList();
    void ShowContextDate();

    EstimateContext &m_estimate;
    QListWidget *m_list = nullptr;
    QLabel *m_dateLabel = nullptr;
    QDateEdit *m_date = nullptr;
    QCheckBox *m_noDate = nullptr;
    double m_workingDate = 0;
    bool m_guard = false;
};

// The bar's context tool: the dialog over the estimate; when its context or
// date changed, the context is checked again and the user may have the
// estimate's lines priced again from their databases (`updateLines`).
void ContextDiscount(EstimateContext &estimate, QWidget *owner, const std::function<void()> &updateLines);

} // namespace kz
