#pragma once
// The list sheets 20 to 37 of the environment: a user numeric column of the
// minute that is shown, has an in-cell list and names one of them is bound
// to it. The bound sheet lists the 500 entries of the column's list (rows 4
// to 503: entry 0 to 499, the text in B) and the global calculation sums two
// chosen fields of the lines per entry into C and D (and, with
// FourthEnvirWord 0x2, their supplies and hours per kind into E to GV).

#include <QString>

#include <vector>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

struct ListBinding
{
    int ordinal = 0;           // the bound minute column (36 to 95)
    int sheet = 0;             // 20 to 37
    QString field, fieldOne, fieldTwo; // the bound field and the two summed ones ("" none)
    bool sellingOne = false, sellingTwo = false; // a summed field is the line's selling price
};

// The bindings of the estimate's current minute layout, in column order.
std::vector<ListBinding> listBindings(EstimateContext &estimate);

// FormatEnvironmentListSheet: lays out list sheet `sheet` for a column
// titled `title` summing the columns titled `titleOne` and `titleTwo`.
void FormatEnvironmentListSheet(EstimateContext &estimate, int sheet, const QString &title, const QString &titleOne,
                                const QString &titleTwo);
// Every bound list sheet laid out.
void formatBoundListSheets(EstimateContext &estimate);

} // namespace kz
