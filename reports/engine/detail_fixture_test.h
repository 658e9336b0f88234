#pragma once
// Test support of the detail builders: an estimate database written as the
// main program leaves it (task records, minute lines) and the hand-off
// workbook of its bill, from which the report's source sheet is built.

#include "reports/engine/bill_sheet.h"
#include "reports/engine/detail_settings.h"
#include "reports/engine/estimate_lines.h"
#include "reports/engine/hand_off.h"

#include "platform/sheet/workbook.h"

#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace kz::report::testing {

// One minute line as a test writes it.
struct Line
{
    Line(int number, QString description, QString unit, double quantity, double unitCost, double unitSelling,
         QString freeField = {}, QString reference = {}, QString family = {}, QString source = {})
        : number(number), description(std::move(description)), unit(std::move(unit)), quantity(quantity),
          unitCost(unitCost), unitSelling(unitSelling), freeField(std::move(freeField)),
          reference(std::move(reference)), family(std::move(family)), source(std::move(source))
    {
    }
    int number = 1;
    QString description;
    QString unit;
    double quantity = 0;
    double unitCost = 0;     // TotalCost = quantity x unitCost
    double unitSelling = 0;  // FreeDouble1; LineSellingPrice = quantity x unitSelling
    QString freeField;
    QString reference;
    QString family;
    QString source;          // DatabaseSource
    double forced = 0;       // FreeDouble2
};

// One task of the bill: its code, number, text, quantity and unit selling
// price (the bill's figures), with its lines.
struct Task
{
    Task(QString code, QString number, QString text, double quantity, double price, std::vector<Line> lines,
         bool recalculationPending = false, bool byTotal = false, bool branch = false)
        : code(std::move(code)), number(std::move(number)), text(std::move(text)), quantity(quantity), price(price),
          lines(std::move(lines)), recalculationPending(recalculationPending), byTotal(byTotal), branch(branch)
    {
    }
    QString code, number, text;
    double quantity = 1;
    double price = 0;
    std::vector<Line> lines;
    bool recalculationPending = false;
    bool byTotal = false;
    // A branch of the tree: no minute of its own.
    bool branch = false;
};

class DetailFixture
{
public:
    // `tasks` hang under one branch "1 Gros œuvre"; the bill's totals follow.
    explicit DetailFixture(const std::vector<Task> &tasks);

    QString databasePath() const { return m_path; }
    // Builds the bill sheet then reads the lines.
    void buildBill();
    sheet::Workbook &report() { return books[1]; }
    // The row of sheet 1 whose column 2 is `text`; 0 when none.
    int rowOf(const QString &text);
    // The texts of columns 1 to 9 of a row, joined by "|".
    QString rowText(int row);

    sheet::Workbook books[5];
    ReportHandOff handOff;
    ReportSettings settings;
    DetailSettings detail;
    BillSheetState state;
    EstimateLines lines;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace kz::report::testing
