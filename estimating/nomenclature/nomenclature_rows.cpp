/*
 * Writes the lines of an estimate as rows of a sheet, with the headers, sub totals and totals
 * around them. The caller hands the lines over one at a time through addLine, then calls finish
 * once. A change of key label closes a group and a line that m_run finds different closes a run,
 * so lines that belong together must arrive next to each other. m_row is the next row to write,
 * while m_runStart and m_groupStart mark where the open run and group began. Totals are written as
 * sheet formulas over those ranges, and their divisors hold only while the order line, run total,
 * sub total, grand total is kept.
 */
#include "nomenclature_rows.h"

#include "common/text_helpers.h"
#include "estimating/minutecolumns/formula_for_row.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz {

using namespace MinuteField;
using sheet::Area;
using sheet::CellFormat;

namespace {

constexpr int kSheet = kMinuteSheet;
constexpr int kLastSheetColumn = 256;
// Fields that get a SUM on total rows. A field left out shows nothing there, or in a merged row
// the value of the last line.
constexpr int kSummedFields[] = {Quantity, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice};
constexpr sheet::Border kThin{1, 0xff000000u};

// Kind and list numbers are held as doubles; halves round away from zero, so 2.5 gives 3.
int rounded(double value)
{
    return int(std::lround(value));
}

// A coefficient of 1 changes nothing and is shown as 0.
double shownCoefficient(double value)
{
    return value == 1 ? 0 : value;
}

// The counterpart of shownCoefficient for computing: 0 means that no coefficient was entered, so
// it must multiply by 1 and not wipe out the amount.
double appliedCoefficient(double value)
{
    return value == 0 || value == 1 ? 1 : value;
}

} // namespace

QString NomenclatureKindLabel(int number, const QString &name, bool nameFirst, int digits)
{
    return kindText(number, name, nameFirst, digits);
}

NomenclatureRows::NomenclatureRows(const NomenclatureRowInputs &inputs, InternalQuantities &quantities)
    : m_in(inputs), m_quantities(quantities), m_run(inputs.settings.NomGroupTheRows, inputs.columns)
{
}

// Gives -1 without a grid. Callers write only when the result is at least 1, which is how a field
// that has no column is passed over.
int NomenclatureRows::column(int field) const
{
    return m_in.columns.grid ? GetTheColFromField(*m_in.columns.grid, field) : -1;
}

// Kinds outside 1 to 99 return an empty name before the rate tables are indexed, so callers may
// pass a stored number unchecked.
QString NomenclatureRows::kindName(int kind, int field) const
{
    if (!m_in.rates || kind < 1 || kind > 99)
        return {};
    switch (field) {
    case LocalDouble: return m_in.rates->CurrencyCode[size_t(kind)];
    case SupplyKind: return m_in.rates->SupplyKindName[size_t(kind)];
    case TimeKind: return m_in.rates->HoursRateName[size_t(kind)];
    default: return {};
    }
}

// The lookup is offset by 4: entry 3 is read at 7. Without an environment the label is built from
// the number and an empty name.
QString NomenclatureRows::listLabel(int summarySheet, int entry) const
{
    const QString text = m_in.environment ? m_in.environment->text(summarySheet, entry + 4, 2) : QString();
    return NomenclatureKindLabel(entry, text, m_in.nameFirst, 3);
}

// No value and an empty text are different results: nullopt leaves the line in the group that is
// open, while an empty text is a label of its own and can start a group.
std::optional<QString> NomenclatureRows::NomenclatureKeyLabel(const NomenclatureLine &line) const
{
    const int key = m_in.settings.TheKeyOne;
    const int field = keyOneField(key);
    const db::Value value = line.value(field);
    if (value.isNull())
        return std::nullopt;
    if (key <= 4)
        return value.toString();
    if (key <= 6) {
        const int kind = rounded(value.toDouble());
        return NomenclatureKindLabel(kind, kindName(kind, field), m_in.nameFirst);
    }
    const MinuteColumnDescriptor *descriptor =
        m_in.columns.layout ? &(*m_in.columns.layout)[size_t(field)] : nullptr;
    // Clamping comes before rounding, so a negative value reads entry 0 and a value over 499 reads
    // entry 499.
    if (descriptor && descriptor->ListBox == -1 && descriptor->SummarySheet >= 20 && descriptor->SummarySheet <= 37)
        return listLabel(descriptor->SummarySheet, rounded(std::clamp(value.toDouble(), 0.0, 499.0)));
    // Groups are compared by label, so values that agree to two decimals fall together: 12.5 and
    // 12.501 both give "12.50".
    return QString::number(value.toDouble(), 'f', 2);
}

/* The line step */

void NomenclatureRows::addLine(const NomenclatureLine &line)
{
    const std::optional<QString> label = NomenclatureKeyLabel(line);
    const bool headings = m_in.totals && m_in.headingRows;
    if (!m_groupOpen) {
        // The first line opens the first group (in line mode under its header).
        m_groupOpen = true;
        // Row 1 is left free above the first group, and the ranges start at row 2 so that no sum
        // takes it in.
        if (headings) {
            m_row = m_groupStart = m_runStart = 2;
            m_headingRowsLeft = 1;
        }
        m_groupLabel = label;
        if (!m_in.totals && label && !label->isEmpty())
            WriteGroupHeaderRow(*label);
    }
    // A line without a label never breaks a group. In line mode the first label after unlabelled
    // lines does open a new group, because those lines stand under no header.
    bool groupBreak = false;
    if (label && label != m_groupLabel) {
        if (!m_groupLabel && m_in.totals)
            m_groupLabel = label; // the lines without label before join this group
        else
            groupBreak = true;
    }
    // A new run, or a group break, closes the run before.
    if (!m_run.IsSameNomenclatureLine(line) || groupBreak) {
        // The run total has to be written before the sub total further down, since the sub total
        // sums the run totals with the lines and halves the result.
        if (m_row >= 2) {
            if (m_in.totals && m_runOpen)
                WriteRunTotalRow();
            else if (!m_in.totals)
                bottomBorder(m_row - 1);
        }
        // Also restarted on a group break with an unchanged line, so that a run does not reach
        // across two groups.
        m_run.StartNomenclatureRun(line);
    }
    if (groupBreak) {
        if (m_in.totals)
            WriteGroupSubTotalRow(m_groupLabel.value_or(QString()));
        else
            WriteGroupHeaderRow(*label);
        // Two rows are left free between groups. With a sub total on row 7, m_row has become 8 and
        // the next group starts on row 10. Both range starts move along, or the next sums would
        // begin in the gap.
        if (headings) {
            m_row += 2;
            m_groupStart += 2;
            m_runStart += 2;
            m_headingRowsLeft += 2;
        }
        m_groupLabel = label;
    }
    WriteNomenclatureLine(line);
    m_runOpen = true;
    ++m_row;
    ++m_lines;
}

// m_row does not advance, so the mark stays only if the next thing written there leaves column 2
// alone; a following line replaces it with its task.
void NomenclatureRows::markSkipped()
{
    if (m_in.settings.NomGroupTheRows == 2)
        m_in.book->setText(kSheet, m_row, 2, QStringLiteral("H"));
}

void NomenclatureRows::finish(const std::function<bool()> &beforeGrandTotal)
{
    if (!m_in.totals) {
        if (m_row >= 2)
            bottomBorder(m_row - 1);
        m_lastUsedRow = m_row - 1;
        return;
    }
    if (m_row >= 2 && m_runOpen)
        WriteRunTotalRow();
    if (m_lines > 0)
        WriteGroupSubTotalRow(m_groupLabel.value_or(QString()));
    // When the callback returns false the grand total is left out and m_lastUsedRow is not updated
    // here. Run and sub totals are already in place by then.
    if (beforeGrandTotal && !beforeGrandTotal())
        return;
    WriteGrandTotalRow();
    m_lastUsedRow = m_row - 1;
}

/* One line */

void NomenclatureRows::WriteNomenclatureLine(const NomenclatureLine &line)
{
    sheet::Workbook &book = *m_in.book;
    const int row = m_row;
    auto number = [&](int field, double value) {
        const int c = column(field);
        if (c >= 1)
            book.setNumber(kSheet, row, c, value);
    };
    auto text = [&](int field, const QString &value) {
        const int c = column(field);
        if (c >= 1)
            book.setText(kSheet, row, c, value);
    };
    // Three outcomes: a named kind from 1 to 99 shows its label, another nonzero value stays
    // visible as a bare number, and 0 empties the cell.
    auto kindCell = [&](int field) {
        const int c = column(field);
        if (c < 1)
            return;
        const double value = line.number(field);
        const int kind = rounded(value);
        const QString name = kindName(kind, field);
        if (kind >= 1 && kind <= 99 && !name.trimmed().isEmpty())
            book.setText(kSheet, row, c, NomenclatureKindLabel(kind, name, m_in.nameFirst));
        else if (value != 0)
            book.setNumber(kSheet, row, c, value);
        else // no kind: nothing shown
            book.clearRange(kSheet, Area{row, c, row, c}, sheet::ClearKind::Contents);
    };

    const QString task = line.text(TaskIndex);
    // The quantity, for the whole estimate in totals mode.
    bool failed = false;
    // In totals mode the line's quantity is multiplied by the one looked up for its task: 3 in the
    // line and 4 for the task give 12. The amounts computed below start from this product.
    double q = line.number(Quantity);
    if (m_in.totals) {
        const double internal = m_quantities.lookUp(task, failed);
        q *= internal;
    }
    // A failed lookup is written as NA(), which spreads through the SUM formulas, so the totals
    // show an error and not a plausible wrong figure.
    if (failed) {
        if (const int c = column(Quantity); c >= 1)
            book.setFormula(kSheet, row, c, QStringLiteral("NA()"));
    } else {
        number(Quantity, q);
    }
    // Columns 2 and 3 hold the task and line number whatever columns the grid shows; borders and
    // total styles start at column 4.
    book.setText(kSheet, row, 2, task);
    book.setNumber(kSheet, row, 3, line.number(LineNumber));

    const int currency = rounded(line.number(LocalDouble));
    const double rate = currency == 0 || !m_in.rates || currency < 0 || currency > 99
                            ? 1
                            : m_in.rates->CurrencyRate[size_t(currency)];
    // Supply before the price coefficient: quantity 10, rate 1, price 20 and 25 percent off give
    // 150. An unknown currency counts with rate 1. The value is kept apart in mode 2 so that total
    // rows can work out their own coefficient.
    const double net = q * rate * line.number(PricePerUnit) * (1 - line.number(PriceOff) / 100);
    if (m_in.settings.NomGroupTheRows == 2 && column(CoeffOnPrice) >= 1 && column(TotalSupply) >= 1)
        book.setNumber(kSheet, row, kNetSupplyColumn, net);

    number(LineNumber, line.number(LineNumber));
    text(Description, line.text(Description));
    text(Unit, line.text(Unit));
    number(PricePerUnit, line.number(PricePerUnit));
    kindCell(LocalDouble);
    kindCell(SupplyKind);
    number(PriceOff, line.number(PriceOff));
    number(CoeffOnPrice, shownCoefficient(line.number(CoeffOnPrice)));
    number(TimePerUnit, line.number(TimePerUnit));
    const int hoursKind = rounded(line.number(TimeKind));
    {
        QString unit;
        const QString name = kindName(hoursKind, TimeKind);
        const int close = int(name.indexOf(QLatin1Char(']')));
        // The unit is the text between the first character and the first "]", so "[h] Fitting"
        // gives "h". A position of at least 2 ensures there is something between them.
        if (hoursKind > 0 && close >= 2)
            unit = name.mid(1, close - 1).trimmed();
        text(TimeUnit, unit);
    }
    kindCell(TimeKind);
    number(CoeffOnTime, shownCoefficient(line.number(CoeffOnTime)));
    // Line mode shows the stored totals. In totals mode they no longer match the multiplied
    // quantity and are computed further down.
    if (!m_in.totals) {
        for (int field : {TotalTime, TotalAmountForTime, TotalCost, TotalSupply, LineSellingPrice})
            number(field, line.number(field));
    }
    for (int field : {Supplier, Reference, Familly, UserDefinedField})
        text(field, line.text(field));
    number(ArticleDate, line.number(ArticleDate));
    number(AlterDate, line.number(AlterDate));
    text(DatabaseSource, line.text(DatabaseSource));
    text(FreeField, line.text(FreeField));
    for (int field : {KSPForSupply, KSPForTime, FreeDouble1})
        number(field, line.number(field));
    const db::Value forced = line.value(FreeDouble2);
    if (!forced.isNull()) {
        // -1 stands for a forced price of zero and is shown as text, ". 0" plus the decimals of
        // the rounding setting. A stored 0 has another meaning: no forced price, as the selling
        // price below shows.
        if (forced.toDouble() == -1) {
            QString zero = QStringLiteral(". 0");
            if (m_in.sharedRoundedMinute == 0)
                zero += m_in.decimalSeparator + QStringLiteral("00");
            else if (m_in.sharedRoundedMinute == 1)
                zero += m_in.decimalSeparator + QStringLiteral("0");
            text(FreeDouble2, zero);
        } else {
            number(FreeDouble2, forced.toDouble());
        }
    }
    if (const db::Value free = line.value(FreeUSERTextField); !free.isNull())
        text(FreeUSERTextField, free.toString());
    // The cell tells only that there is a text, not what it says.
    if (!line.text(DataTextString).isEmpty())
        text(DataTextString, QStringLiteral("X"));

    // The user's numeric columns.
    if (m_in.columns.addedColumns() && m_in.columns.layout) {
        for (int field = FirstAddedField; field <= LastAddedField; ++field) {
            const int c = column(field);
            if (c < 1)
                continue;
            const MinuteColumnDescriptor &descriptor = (*m_in.columns.layout)[size_t(field)];
            const db::Value value = line.value(field);
            if (descriptor.ListBox == -1 && descriptor.SummarySheet >= 20 && descriptor.SummarySheet <= 37) {
                if (value.isNull() || value.toDouble() < 1)
                    book.setNumber(kSheet, row, c, 0);
                else
                    book.setText(kSheet, row, c,
                                 listLabel(descriptor.SummarySheet, std::min(499, rounded(value.toDouble()))));
            } else if (!descriptor.ColumnFormula.trimmed().isEmpty()) {
                // The leading "@" or "#" is no part of the formula; it tells sumColumns how to
                // fill this column on total rows.
                QString formula = descriptor.ColumnFormula.trimmed();
                if (formula.startsWith(QLatin1Char('@')) || formula.startsWith(QLatin1Char('#')))
                    formula.remove(0, 1);
                const QString moved = FormulaForRow(book, formula, row, c);
                if (!moved.isEmpty())
                    book.setFormula(kSheet, row, c, moved);
            } else if (value.toDouble() != 0) {
                book.setNumber(kSheet, row, c, value.toDouble());
            }
        }
    }

    // The totals for the whole estimate.
    if (m_in.totals) {
        const double supply = net * appliedCoefficient(line.number(CoeffOnPrice));
        // Kind 0 is accepted here although it has no name in kindName. An unknown kind or missing
        // rates give no hours and no labour, so the total cost is then the supply alone.
        const bool knownKind = hoursKind >= 0 && hoursKind <= 99 && m_in.rates;
        const double hours = knownKind ? q * line.number(TimePerUnit)
                                             * hoursInOneUnit(m_in.rates->HoursRateUnitPerHour[size_t(hoursKind)])
                                             * appliedCoefficient(line.number(CoeffOnTime))
                                       : 0;
        const double labour = knownKind ? hours * m_in.rates->HoursRateInBasis[size_t(hoursKind)] : 0;
        const db::Value forcedPrice = line.value(FreeDouble2);
        // Without a forced price, null or 0, the selling price is quantity times FreeDouble1; -1
        // sells for nothing, and another value replaces the unit price. For quantity 10 and
        // FreeDouble1 8, a forced 7 gives 70 in place of 80.
        const double selling = forcedPrice.isNull() || forcedPrice.toDouble() == 0 ? q * line.number(FreeDouble1)
                               : forcedPrice.toDouble() == -1                    ? 0
                                                                                 : q * forcedPrice.toDouble();
        const std::pair<int, double> totals[] = {{TotalSupply, supply},
                                                 {TotalTime, hours},
                                                 {TotalAmountForTime, labour},
                                                 {TotalCost, supply + labour},
                                                 {LineSellingPrice, selling}};
        for (const auto &[field, value] : totals) {
            const int c = column(field);
            if (c < 1)
                continue;
            if (failed)
                book.setFormula(kSheet, row, c, QStringLiteral("NA()"));
            else
                book.setNumber(kSheet, row, c, value);
        }
    }

    // Protected values in their colours.
    const QString flags = line.text(FreeField).leftJustified(10, QLatin1Char(' '), true);
    const QChar lock = flags.at(3);
    auto fontColour = [&](const Area &area, QRgb colour) {
        book.changeFormat(kSheet, area, [colour](CellFormat &f) { f.fontColor = colour; });
    };
    auto fieldColour = [&](int field, QRgb colour) {
        if (const int c = column(field); c >= 1)
            fontColour(Area{row, c, row, c}, colour);
    };
    if (lock == QLatin1Char('S') || lock == QLatin1Char('T') || lock == QLatin1Char('R')) {
        // The whole row is coloured first and some fields are set back to black after it; in the
        // other order the row colour would cover them.
        fontColour(Area{row, 1, row, kLastSheetColumn}, m_in.lockColour1);
        for (int field : {SupplyKind, PriceOff, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime, FreeDouble2})
            fieldColour(field, 0xff000000u);
        if (lock == QLatin1Char('R'))
            fieldColour(PricePerUnit, 0xff000000u);
    } else if ((lock == QLatin1Char('U') || lock == QLatin1Char('V')) && m_in.groupChangeLocked) {
        fontColour(Area{row, 1, row, kLastSheetColumn}, m_in.lockColour2);
    }
    // Runs after the row colours, so for these three fields it wins over the black set above.
    if (flags.at(8) == QLatin1Char('V') || flags.at(8) == QLatin1Char('Y')) {
        for (int field : {PricePerUnit, PriceOff, TimePerUnit})
            fieldColour(field, m_in.lockColour1);
    }
    // Marks the row below in advance. If a line comes next its task replaces the "H"; if a merged
    // row comes next the mark stays, as that row writes nothing in column 2.
    if (m_in.settings.NomGroupTheRows == 2)
        book.setText(kSheet, row + 1, 2, QStringLiteral("H"));
}

/* Rows around the lines */

void NomenclatureRows::outline(int firstRow, int lastRow)
{
    // Each call sets a single side, so borders already on the cells are kept. The rows may come in
    // either order.
    sheet::Workbook &book = *m_in.book;
    const int last = std::max(4, m_in.lastColumn);
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    book.changeFormat(kSheet, Area{firstRow, 4, firstRow, last}, [](CellFormat &f) { f.top = kThin; });
    book.changeFormat(kSheet, Area{lastRow, 4, lastRow, last}, [](CellFormat &f) { f.bottom = kThin; });
    book.changeFormat(kSheet, Area{firstRow, 4, lastRow, 4}, [](CellFormat &f) { f.left = kThin; });
    book.changeFormat(kSheet, Area{firstRow, last, lastRow, last}, [](CellFormat &f) { f.right = kThin; });
}

void NomenclatureRows::bottomBorder(int row)
{
    if (row < 1)
        return;
    m_in.book->changeFormat(kSheet, Area{row, 4, row, std::max(4, m_in.lastColumn)},
                            [](CellFormat &f) { f.bottom = kThin; });
}

void NomenclatureRows::styleTotalRow(int row, QRgb fill, bool rightAligned)
{
    sheet::Workbook &book = *m_in.book;
    book.changeFormat(kSheet, Area{row, 4, row, std::max(4, m_in.lastColumn)}, [fill](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = fill;
        f.bold = true;
        f.fontColor = 0xff000000u;
        f.locked = true;
    });
    if (const int c = column(Description); c >= 1) {
        book.changeFormat(kSheet, Area{row, c, row, c}, [rightAligned](CellFormat &f) {
            f.horizontal = rightAligned ? sheet::HorizontalAlignment::Right : sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = true;
        });
    }
}

// Sums of the summed fields and "@" user fields over `firstRow` to
// `lastRow`, divided by `divisor` when not empty; "#" user fields get their
// formula for this row.
void NomenclatureRows::sumColumns(int row, int firstRow, int lastRow, const QString &divisor)
{
    sheet::Workbook &book = *m_in.book;
    // For column 7, rows 2 to 6 and divisor 2 this writes SUM(G2:G6)/2.
    auto sum = [&](int c) {
        const QString letters = ColumnLetters(c);
        QString formula = QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(firstRow).arg(lastRow);
        if (!divisor.isEmpty())
            formula += QLatin1Char('/') + divisor;
        book.setFormula(kSheet, row, c, formula);
    };
    for (int field : kSummedFields) {
        if (const int c = column(field); c >= 1)
            sum(c);
    }
    if (!m_in.columns.addedColumns() || !m_in.columns.layout)
        return;
    for (int field = FirstAddedField; field <= LastAddedField; ++field) {
        const int c = column(field);
        if (c < 1)
            continue;
        const QString formula = (*m_in.columns.layout)[size_t(field)].ColumnFormula.trimmed();
        if (formula.startsWith(QLatin1Char('@'))) {
            sum(c);
        } else if (formula.startsWith(QLatin1Char('#'))) {
            const QString moved = FormulaForRow(book, formula.mid(1), row, c);
            if (!moved.isEmpty())
                book.setFormula(kSheet, row, c, moved);
        } else {
            // A column without a mark has no meaningful total. Clearing also removes the reference
            // that a merged row has just copied from the line above.
            book.clearRange(kSheet, Area{row, c, row, c}, sheet::ClearKind::Contents);
        }
    }
}

// Mode 2: the coefficient of a total row is its supply over its net supply.
void NomenclatureRows::netSupplyCoefficient(int row, const QString &formula)
{
    const int coefficient = column(CoeffOnPrice), supply = column(TotalSupply);
    if (m_in.settings.NomGroupTheRows != 2 || coefficient < 1 || supply < 1)
        return;
    sheet::Workbook &book = *m_in.book;
    // The formulas passed in name column GR literally, so kNetSupplyColumn must stay that column.
    // With net supply 150 and supply 180 the row shows 1.2, the coefficient weighted over its
    // lines.
    book.setFormula(kSheet, row, kNetSupplyColumn, formula);
    // The rows are written before anything is computed: a group without net
    // supply shows 0 by the formula itself.
    const QString net = ColumnLetters(kNetSupplyColumn) + QString::number(row);
    book.setFormula(kSheet, row, coefficient,
                    QStringLiteral("IF(%1=0,0,%2%3/%1)").arg(net, ColumnLetters(supply)).arg(row));
}

void NomenclatureRows::WriteGroupHeaderRow(const QString &label)
{
    sheet::Workbook &book = *m_in.book;
    const int row = m_row;
    const int description = column(Description);
    if (description >= 1)
        book.setText(kSheet, row, description, label);
    styleTotalRow(row, m_in.buttonFace, false);
    outline(m_runStart, row);
    m_breakLimit = row;
    ++m_row;
}

void NomenclatureRows::WriteGroupSubTotalRow(const QString &label)
{
    sheet::Workbook &book = *m_in.book;
    const int row = m_row;
    const bool plain = m_in.settings.NomGroupTheRows == 2;
    if (const int description = column(Description); description >= 1) {
        book.setText(kSheet, row, description,
                     plain ? QLatin1Char(' ') + label
                           : m_in.subTotalText + QLatin1Char(' ') + m_in.keyCaption + QLatin1Char(' ') + label);
    }
    book.setRowHeading(kSheet, row, QStringLiteral("."));
    if (plain)
        book.changeFormat(kSheet, Area{row, 4, row, std::max(4, m_in.lastColumn)},
                          [](CellFormat &f) { f.locked = true; });
    else
        styleTotalRow(row, m_in.buttonFace, true);
    // The range holds each amount twice, once in its line and once in its run total. Lines of 10
    // and 20 with total 30, then a line of 5 with total 5, add up to 70, and half of it is 35.
    if (row - 1 >= m_groupStart) {
        sumColumns(row, m_groupStart, row - 1, QStringLiteral("2"));
        netSupplyCoefficient(row, QStringLiteral("SUM(GR%1:GR%2)/2").arg(m_groupStart).arg(row - 1));
    }
    // The run total before has already moved m_runStart to this row, so the box surrounds the sub
    // total alone. The start then steps past it for the next run.
    outline(m_runStart, row);
    m_groupStart = row + 1;
    ++m_runStart;
    m_breakLimit = row;
    ++m_row;
}

void NomenclatureRows::WriteRunTotalRow()
{
    sheet::Workbook &book = *m_in.book;
    const int row = m_row;
    const int above = row - 1;
    const int description = column(Description);
    if (m_in.settings.NomGroupTheRows == 0) {
        if (description >= 1)
            book.setText(kSheet, row, description, m_in.runTotalText);
        styleTotalRow(row, m_in.extensionColour, true);
        sumColumns(row, m_runStart, above, QString());
        outline(m_runStart, row);
        // A run of one line needs no visible total, but the row is still written: the divisors 2
        // and 3 count on a total for every run.
        if (m_runStart == above) {
            book.setRowsHidden(kSheet, row, row, true);
            book.setText(kSheet, row, 2, QStringLiteral("HIDEME"));
        }
    } else {
        // The merged row: the line above's cells, the sums of the run.
        const int lastData = std::max(4, m_in.lastColumn);
        // Empty cells are skipped because a reference to an empty cell would show 0. The other
        // cells refer to the last line of the run, and sumColumns then replaces those that must be
        // added up, so it has to come after this loop.
        for (int c = 4; c <= lastData; ++c) {
            if (book.cellType(kSheet, above, c) == sheet::CellType::Empty && !book.hasFormula(kSheet, above, c))
                continue;
            CellFormat format = book.format(kSheet, above, c);
            format.locked = true; // a merged row holds no line of its own
            book.setFormat(kSheet, Area{row, c, row, c}, format);
            book.setFormula(kSheet, row, c, ColumnLetters(c) + QString::number(above));
        }
        if (const int line = column(LineNumber); line >= 1)
            book.clearRange(kSheet, Area{row, line, row, line}, sheet::ClearKind::Contents);
        sumColumns(row, m_runStart, above, QString());
        netSupplyCoefficient(row, QStringLiteral("SUM(GR%1:GR%2)").arg(m_runStart).arg(above));
    }
    // Closing the run keeps finish from totalling it a second time.
    m_runOpen = false;
    ++m_row;
    m_runStart = m_row;
}

void NomenclatureRows::WriteGrandTotalRow()
{
    sheet::Workbook &book = *m_in.book;
    const int row = m_row;
    if (const int description = column(Description); description >= 1)
        book.setText(kSheet, row, description, m_in.grandTotalText);
    styleTotalRow(row, m_in.extensionColour, true);
    // Without any line the total stays empty: a sum of its own row would refer to itself.
    const int first = m_headingRowsLeft > 0 ? 2 : 1;
    // By now each amount stands in the range three times, in its line, its run total and its sub
    // total, hence the division by 3. Continuing the example of 35, the rows add up to 70 + 35 =
    // 105, which gives 35 again.
    if (row > first) {
        sumColumns(row, first, row - 1, QStringLiteral("3"));
        netSupplyCoefficient(row, QStringLiteral("SUM(GR%1:GR%2)/3").arg(first).arg(row - 1));
    }
    outline(m_runStart, row);
    ++m_row;
}

} // namespace kz
