/*
 * Writes the rows of an article worksheet into the Articles table of a database, editing the
 * record whose five key texts match or adding a new one. Each row is cut to the field lengths,
 * checked, looked up and written inside a transaction that may span many rows; a row that is
 * refused or fails gets a message in the status column and the run goes on. Extended values are
 * written with their row, while the extended field names and the family table follow once the rows
 * are committed and the table is closed. The workbook changes too, through messages and corrected
 * cells.
 */
#include "article_sheet_transfer.h"

#include "common/databases/family_tree.h"
#include "common/message_table.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/text_helpers.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <algorithm>
#include <cmath>

namespace kz::maint {

namespace {

namespace col = exchange::article;
constexpr int kFirstRow = exchange::kFirstDataRow;

QString cutText(const sheet::Workbook &book, int row, int column, int length)
{
    // Trimmed before it is cut, so blanks in front do not use up the length.
    return book.text(1, row, column).trimmed().left(length);
}

// A number of the sheet inside [low, high]; nothing otherwise.
std::optional<double> numberIn(const sheet::Workbook &book, int row, int column, double low, double high)
{
    const std::optional<double> value = exchange::cellNumber(book, 1, row, column);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

// Filled check by check, so the values are complete only when checkRow returns 0.
struct RowValues
{
    QString currency;
    int supplyKind = 0, labourKind = 0;
    double cost = 0, time = 0, discount = 0, forced = 0;
};

// The checks of a row in their order: the first failing gives its message.
int checkRow(const sheet::Workbook &book, int row, bool forcedPrice, RowValues &values)
{
    const QString currency = book.text(1, row, col::kCurrency).trimmed();
    // Any three characters pass once the blanks around them are gone: " eur " becomes "EUR".
    if (currency.size() != 3)
        return 4765;
    values.currency = currency.toUpper();
    const std::optional<double> supply = numberIn(book, row, col::kSupplyKind, 0, 99);
    if (!supply)
        return 6449;
    // The range is tested before rounding, so 99.4 is refused rather than taken as 99. Halves go
    // to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    values.supplyKind = int(std::nearbyint(*supply));
    const std::optional<double> labour = numberIn(book, row, col::kLabourKind, 0, 99);
    if (!labour)
        return 6459;
    values.labourKind = int(std::nearbyint(*labour));
    const std::optional<double> cost = numberIn(book, row, col::kCostPrice, 0, HUGE_VAL);
    if (!cost)
        return 5484;
    values.cost = *cost;
    const std::optional<double> time = numberIn(book, row, col::kLabourTime, 0, HUGE_VAL);
    if (!time)
        return 6272;
    values.time = *time;
    const std::optional<double> discount = numberIn(book, row, col::kDiscount, 0, 99.99);
    if (!discount)
        return 5760;
    values.discount = *discount;
    if (forcedPrice) {
        const std::optional<double> forced = exchange::cellNumber(book, 1, row, col::kForcedPrice);
        // -1 is the one negative value let through, which a plain range cannot express; -0.5 is
        // refused. Without the field in the target the cell is not read and the value stays 0.
        if (!forced || (*forced < 0 && *forced != -1))
            return 5526;
        values.forced = *forced;
    }
    return 0;
}

void setIfPresent(db::Recordset &set, const char *field, const db::Value &value)
{
    // A field the table lacks is passed over; an error while setting one that exists still reaches
    // the caller.
    const int ordinal = set.fieldIndex(QString::fromLatin1(field));
    if (ordinal >= 0)
        set.setValue(ordinal, value);
}

double clampedCoefficient(sheet::Workbook &book, int row, int column)
{
    const double value = exchange::cellNumber(book, 1, row, column).value_or(0);
    const double clamped = std::clamp(value, 0.0, 5.0);
    // The cell is corrected along with the record, so the sheet shows what was stored: 7.5 becomes
    // 5 in both. A cell without a number counts as 0 and is left as it is.
    if (clamped != value)
        book.setNumber(1, row, column, clamped);
    return clamped;
}

void writeExtendedValues(sheet::Workbook &book, int row, db::Recordset &set)
{
    // Needs a record already in edit or add mode, and leaves the update to the caller. Each field
    // has its own try block, so one that fails costs neither the others nor the row.
    try {
        QString comment = book.text(1, row, col::kComment);
        if (comment.size() > 250) {
            comment = comment.left(250);
            book.setText(1, row, col::kComment, comment);
        }
        // An empty cell leaves no comment, as a database without one holds.
        setIfPresent(set, "Comment", comment.isEmpty() ? db::Value() : db::Value(comment));
    } catch (const db::Error &) {
    }
    for (int n = 1; n <= col::kExtendedCount; ++n) {
        try {
            const std::optional<double> value = exchange::cellNumber(book, 1, row, col::kFirstExtended + n - 1);
            // Column and field run together: n = 7 reads kFirstExtended + 6 and sets "Extended07".
            // A cell without a number sets an empty value, so an edited record does not keep its
            // former one.
            setIfPresent(set, QStringLiteral("Extended%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                         value ? db::Value(*value) : db::Value());
        } catch (const db::Error &) {
        }
    }
    try {
        setIfPresent(set, "CoeffMT", clampedCoefficient(book, row, col::kCoeffMT));
    } catch (const db::Error &) {
    }
    try {
        setIfPresent(set, "CoeffWF", clampedCoefficient(book, row, col::kCoeffWF));
    } catch (const db::Error &) {
    }
}

// The headings of the extended columns name the extended fields of a
// database just created with them.
void nameExtendedFields(const sheet::Workbook &book, db::Database &database)
{
    try {
        db::Recordset names = database.openTable(QStringLiteral("XtendedFields"));
        names.setIndex(QStringLiteral("IndexOnPosition"));
        for (int n = 1; n <= col::kExtendedCount; ++n) {
            try {
                // The first extended field stands at position 28. Only names already in the table
                // are changed; a missing position is skipped, not added.
                if (!names.seek(db::SeekComparison::Equal, {n + 27}))
                    continue;
                QString name = QuotesToApostrophes(book.text(1, exchange::kHeadingRow, col::kFirstExtended + n - 1));
                name.replace(QLatin1Char('\r'), QLatin1Char('-')).replace(QLatin1Char('\n'), QLatin1Char('-'));
                // A blank heading leaves the field's present name alone.
                if (name.trimmed().isEmpty())
                    continue;
                names.edit();
                names.setValue(QStringLiteral("FieldName"), name.left(100));
                names.update();
            } catch (const db::Error &) {
                // An edit left open by the error is dropped before the next position is sought.
                if (names.editMode() != db::EditMode::None)
                    names.cancelUpdate();
            }
        }
    } catch (const db::Error &) {
    }
}

// The family table from the workbook's second sheet: the tree marker from
// E6, E7, E8 (the first filled one; none gives 3), then one row per family
// whose text and code are both filled. A code met twice keeps its first row.
void buildFamilyTable(const sheet::Workbook &book, db::Database &database)
{
    if (book.sheetCount() < 2)
        return;
    try {
        if (!database.hasTable(QStringLiteral("TreeTable")))
            createTreeTable(database);
    } catch (const db::Error &) {
        return;
    }
    try {
        db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
        int marker = 3;
        for (int row = 6; row <= 8; ++row)
            if (!book.text(2, row, col::kTreeMarkColumn).trimmed().isEmpty()) {
                // The first filled row wins: E6 gives 0, E7 gives 1 and E8 gives 2.
                marker = row - 6;
                break;
            }
        auto add = [&table](const QString &code, const QString &text, const db::Value &mark) {
            try {
                table.addNew();
                table.setValue(QStringLiteral("FamilyValue"), code);
                table.setValue(QStringLiteral("FamilyText"), text);
                if (!mark.isNull())
                    table.setValue(QStringLiteral("MarkerField"), mark);
                table.update();
            } catch (const db::Error &) {
                // Only the failed record is given up, and the table is free again for the next
                // addNew.
                if (table.editMode() != db::EditMode::None)
                    table.cancelUpdate();
            }
        };
        // The marker takes a record of its own, under a reserved code and without text; family
        // records leave MarkerField unset.
        add(kTreeFieldMarker, QString(), marker);
        const int last = book.lastRow(2);
        for (int row = exchange::kFirstTreeRow; row <= last; ++row) {
            const QString text = book.text(2, row, col::kFamilyText).trimmed();
            const QString code = book.text(2, row, col::kFamilyCode).trimmed();
            if (!text.isEmpty() && !code.isEmpty())
                add(code, text, db::Value());
        }
    } catch (const db::Error &) {
    }
}

} // namespace

// Gives the message number the transfer would show for the row, or 0, without touching the book or
// a database. It does not skip rows with empty key texts as the transfer does: a wholly empty row
// fails on its currency.
int articleRowCheck(const sheet::Workbook &book, int row, bool forcedPrice)
{
    RowValues values;
    return checkRow(book, row, forcedPrice, values);
}

TransferOutcome transferArticleSheet(sheet::Workbook &book, const ArticleTransfer &transfer,
                                     TransferObserver &observer)
{
    TransferOutcome outcome;
    // Taken once, so the rows of one run carry the same date.
    const double stamp = db::dateSerial(transfer.stamp.isValid() ? transfer.stamp : QDateTime::currentDateTime());
    db::Workspace workspace;
    db::Database database;
    db::Recordset set;
    try {
        database = workspace.openDatabase(transfer.targetPath);
        set = database.openTable(QStringLiteral("Articles"));
        set.setIndex(QStringLiteral("IndexOnReference"));
    } catch (const db::Error &) {
        // The target is opened before the book is touched, so a failure here leaves the sheet as
        // it was, with opened still false.
        return outcome;
    }
    outcome.opened = true;
    // The forced selling price is written when the target has the field.
    const bool forcedPrice = set.fieldIndex(u"SellingPriceForced") >= 0;
    book.setCurrentSheet(1);
    // Messages of an earlier run must go first, since a new row written without trouble sets none
    // of its own.
    book.clearRange(1, sheet::Area{1, col::kStatus, 65536, col::kStatus}, sheet::ClearKind::Contents);

    const int last = exchange::lastListRow(book);
    int pending = 0;
    auto commitPending = [&] {
        // No transaction is open when no row has been handled since the last commit.
        if (workspace.transactionLevel() > 0)
            workspace.commitTrans();
        pending = 0;
    };
    for (int row = kFirstRow; row <= last; ++row) {
        observer.rowReached(row, last);
        const QString description = cutText(book, row, col::kDescription, 254);
        const QString reference = cutText(book, row, col::kReference, 50);
        const QString family = cutText(book, row, col::kFamily, 20);
        const QString supplier = cutText(book, row, col::kSupplier, 20);
        const QString userField = cutText(book, row, col::kUserField, 20);
        // The five key texts alone decide whether a row counts; one that holds only a price is
        // passed over without a message.
        if (description.isEmpty() && reference.isEmpty() && family.isEmpty() && supplier.isEmpty()
            && userField.isEmpty()) {
            // The continue below bypasses the stop test at the end of the loop, so a long run of
            // empty rows needs its own.
            if (observer.stopRequested()) {
                outcome.stopped = true;
                break;
            }
            continue;
        }
        RowValues values;
        const int refusal = checkRow(book, row, forcedPrice, values);
        try {
            if (workspace.transactionLevel() == 0)
                workspace.beginTrans();
            // The values must follow the field order of IndexOnReference, which starts with the
            // reference, not the order in which the texts were read.
            const bool exists =
                set.seek(db::SeekComparison::Equal, {reference, description, supplier, family, userField});
            if (exists)
                book.setText(1, row, col::kStatus, msg(3707));
            if (refusal != 0) {
                // Replaces the message for an existing article set just above, so the reason for
                // the refusal is what remains visible.
                book.setText(1, row, col::kStatus, msg(refusal));
                outcome.refusedRows = true;
            } else {
                if (exists)
                    set.edit();
                else
                    set.addNew();
                set.setValue(QStringLiteral("Description"), description);
                set.setValue(QStringLiteral("Reference"), reference);
                set.setValue(QStringLiteral("Familly"), family);
                set.setValue(QStringLiteral("Supplier"), supplier);
                set.setValue(QStringLiteral("UserDefinedField"), userField);
                set.setValue(QStringLiteral("Unit"), cutText(book, row, col::kUnit, 10));
                set.setValue(QStringLiteral("Currencies"), values.currency);
                set.setValue(QStringLiteral("SupplyKind"), values.supplyKind);
                set.setValue(QStringLiteral("KindOfWork"), values.labourKind);
                set.setValue(QStringLiteral("HardPrice"), values.cost);
                set.setValue(QStringLiteral("WorkTime"), values.time);
                set.setValue(QStringLiteral("PriceOff"), values.discount);
                bool forcedRefused = false;
                if (forcedPrice) {
                    try {
                        set.setValue(QStringLiteral("SellingPriceForced"), values.forced);
                    } catch (const db::Error &) {
                        // Caught here to give the row the forced price's own message instead of
                        // the general one below.
                        forcedRefused = true;
                    }
                }
                if (forcedRefused) {
                    // Drops the whole record, including the fields set before the price.
                    set.cancelUpdate();
                    book.setText(1, row, col::kStatus, msg(5526));
                    outcome.refusedRows = true;
                } else {
                    set.setValue(QStringLiteral("BaseDate"), stamp);
                    set.setValue(QStringLiteral("AlterDate"), stamp);
                    // An existing record is reset here as well, not only a new one.
                    for (const char *field : {"NbCol", "NbRow", "RealDotWidth", "RealDotHeight", "PrintedWidth",
                                              "GraphicFormat"})
                        setIfPresent(set, field, 0);
                    setIfPresent(set, "LastUserInformation", QString());
                    if (transfer.createdExtended)
                        writeExtendedValues(book, row, set);
                    set.update();
                    ++outcome.rowsWritten;
                    // With rowsPerCommit at 100, 250 written rows are committed after 100 and 200,
                    // and the last 50 after the loop. A new database gets a single commit at the
                    // end.
                    if (++pending >= transfer.rowsPerCommit && !transfer.newDatabase)
                        commitPending();
                }
            }
        } catch (const db::Error &) {
            // Ends the half-filled record so that the next row can start its own; the rows already
            // written in this transaction stay in it.
            if (set.editMode() != db::EditMode::None)
                set.cancelUpdate();
            book.setText(1, row, col::kStatus, msg(3336));
            outcome.refusedRows = true;
        }
        // Asked only once the row is finished, so a stop never leaves a record half written.
        if (observer.stopRequested()) {
            outcome.stopped = true;
            break;
        }
    }
    try {
        // Reached after a stop as well, so the rows written until then are kept.
        commitPending();
    } catch (const db::Error &) {
        outcome.refusedRows = true;
    }
    set.close();
    // These steps also run after a stop, and their own errors do not change the outcome.
    if (transfer.createdExtended)
        nameExtendedFields(book, database);
    if (transfer.buildFamilyTable)
        buildFamilyTable(book, database);
    database.close();
    return outcome;
}

} // namespace kz::maint
