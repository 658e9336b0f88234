/*
 * Fills the article template from the browser's database, one row per article, and hands the
 * finished workbook to the spreadsheet program. The dialog runs ExportArticles, which loads the
 * template and lets fillArticleSheet choose the articles by option: 2 takes the selection, 1 the
 * current filter, another value the whole table. Each branch settles the article count and any
 * question to the user first, then makes room in the sheet, then passes records one by one to a
 * shared row writer. Database errors end here and leave what was already written, so the outcome
 * reports only whether the dialog may close.
 */
#include "article_sheet_export.h"

#include "common/pricedb/article_browser_core.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/exchange_templates.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <cmath>

namespace kz {

namespace {

// Ordinals of table Articles.
enum Field {
    // Fields are read by position, so these numbers must follow the table's column order. Numbers
    // from 24 on may lie past the last field of a smaller table, which the readers below check
    // for.
    kDescription = 0, kReference = 1, kFamilly = 2, kUserKey = 3, kSupplier = 4, kUnit = 5, kCurrencies = 6,
    kSupplyKind = 7, kWorkTime = 8, kKindOfWork = 9, kHardPrice = 10, kPriceOff = 11,
    kForcedPrice = 24,     // SellingPriceForced, or BatiPrixPrice in a price library
    kSecondField = 25,     // BatiPrixTime in a price library, CoeffMT in an extended one
    kCoeffWF = 26, kComment = 27, kFirstExtended = 28, kLastExtended = 87,
};

constexpr int kFirstRow = exchange::kFirstDataRow;
namespace col = exchange::article;

// Copies the current record of a recordset into one row of sheet 1. The flags are set before the
// first row and hold for the entire export; moving through the records is the caller's task.
struct RowWriter
{
    sheet::Workbook &book;
    bool extended = false;
    bool forcedPrice = false;
    bool currencyText = false;
    bool libraryPrices = false; // a price library in a filter or selection export

    static QString text(const db::Recordset &set, int field)
    {
        // A field the table doesn't have reads the same as a null one: empty text.
        if (field >= set.fieldCount())
            return {};
        const db::Value value = set.value(field);
        return value.isNull() ? QString() : value.toString();
    }
    void number(const db::Recordset &set, int row, int column, int field)
    {
        if (field >= set.fieldCount())
            return;
        const db::Value value = set.value(field);
        // A null leaves the cell untouched instead of entering 0, which would read as a real price
        // or time.
        if (!value.isNull())
            book.setNumber(1, row, column, value.toDouble());
    }
    void entry(const db::Recordset &set, int row, int column, int field)
    {
        const QString value = text(set, field);
        if (!value.isEmpty())
            enterText(book, 1, row, column, value);
    }

    void write(const db::Recordset &set, int row)
    {
        // One try spans the row: after a db::Error the cells already filled stay, the remaining
        // ones are not reached, and the caller goes on with the next article.
        try {
            entry(set, row, col::kDescription, kDescription);
            entry(set, row, col::kReference, kReference);
            entry(set, row, col::kUnit, kUnit);
            // With libraryPrices set, price and time come from fields 24 and 25 in place of 10 and
            // 8.
            number(set, row, col::kCostPrice, libraryPrices ? kForcedPrice : kHardPrice);
            number(set, row, col::kDiscount, kPriceOff);
            if (kCurrencies < set.fieldCount() && !set.value(kCurrencies).isNull()) {
                const db::Value currency = set.value(kCurrencies);
                book.setText(1, row, col::kCurrency,
                             currencyText ? currency.toString().trimmed()
                                          : NumberTextNoTrailingZeros(currency.toDouble()).trimmed());
            }
            number(set, row, col::kSupplyKind, kSupplyKind);
            number(set, row, col::kLabourTime, libraryPrices ? kSecondField : kWorkTime);
            number(set, row, col::kLabourKind, kKindOfWork);
            if (forcedPrice)
                number(set, row, col::kForcedPrice, kForcedPrice);
            entry(set, row, col::kFamily, kFamilly);
            entry(set, row, col::kSupplier, kSupplier);
            entry(set, row, col::kUserField, kUserKey);
            if (extended) {
                entry(set, row, col::kCoeffMT, kSecondField);
                entry(set, row, col::kCoeffWF, kCoeffWF);
                entry(set, row, col::kComment, kComment);
                // Fields 28 to 87 go to 60 adjoining columns in the same order; field 30 lands two
                // columns right of the first.
                for (int field = kFirstExtended; field <= kLastExtended; ++field)
                    number(set, row, col::kFirstExtended + field - kFirstExtended, field);
            }
        } catch (const db::Error &) {
            // A field that cannot be read leaves its cell as it was.
        }
    }
};

// The template's rows from row 6 on move below the `count` rows written.
void insertRows(sheet::Workbook &book, int count)
{
    // Must run before any row is written, since a later insertion would push the second article
    // down. The template already has row 5, so three articles need two new rows and fill 5 to 7;
    // for 0 or 1 nothing is inserted.
    if (count > 1)
        book.insertRows(1, kFirstRow + 1, count - 1);
}

// Callers ask before busy() and insertRows, so that a refusal leaves both dialog and workbook as
// they were.
bool askBeyondLimit(int first, int second)
{
    return showMessage(msg(first) + QLatin1Char('\r') + msg(second) + QStringLiteral("\r\r") + msg(6072),
                       MessageIcon::Question, msg(6429), MessageButtons::YesNo)
           == MessageAnswer::Yes;
}

// Lists the families on sheet 2 from row 6, code in column 2 and text in column 1. A template with
// a single sheet is left alone.
void writeFamilyTree(sheet::Workbook &book, db::Database &database)
{
    if (book.sheetCount() < 2)
        return;
    // Clears the four marks of column 5 before the table is opened, so they are blank even when it
    // can't be read.
    for (int row = 6; row <= 9; ++row)
        book.setText(2, row, 5, QString());
    try {
        db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
        table.setIndex(QStringLiteral("TreeIndex"));
        int row = 6;
        for (table.moveFirst(); !table.eof(); table.moveNext()) {
            const db::Value code = table.value(QStringLiteral("FamilyValue"));
            if (code.isNull())
                continue;
            const QString value = code.toString().trimmed();
            if (value.compare(QLatin1String("ADDEDFORHANDLING"), Qt::CaseInsensitive) == 0) {
                // Such a record is a setting, not a family: a marker of 2 puts the X in row 8, and
                // the list row does not advance. Values outside 0 to 3 are ignored.
                const int marker = table.value(QStringLiteral("MarkerField")).toInt();
                if (marker >= 0 && marker <= 3)
                    book.setText(2, 6 + marker, 5, QStringLiteral("X"));
                continue;
            }
            const db::Value text = table.value(QStringLiteral("FamilyText"));
            if (!text.isNull())
                enterText(book, 2, row, 1, text.toString().trimmed());
            enterText(book, 2, row, 2, value);
            ++row;
        }
    } catch (const db::Error &) {
        // No tree table, or an unreadable one: what was written stays.
    }
}

} // namespace

SheetExportDialog::Outcome fillArticleSheet(sheet::Workbook &book, ArticleBrowserCore &core, int option,
                                            SheetExportDialog *dialog)
{
    RowWriter writer{book, core.isExtended(), core.hasForcedPrice(), core.currencyIsText(), false};
    // Called only once the export is certain to go on. It copes with a null dialog, as do the
    // gauge updates.
    auto busy = [dialog] {
        if (dialog)
            dialog->DisableExportOptions();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    if (option == 2) {
        QStringList bookmarks;
        // Slots without a bookmark are skipped, so the exported rows follow slot order without
        // gaps.
        for (int k = 0; k < kArticleSelectionSize; ++k)
            if (const QString bookmark = core.selection().at(k).bookmark; !bookmark.isEmpty())
                bookmarks << bookmark;
        if (bookmarks.isEmpty()) {
            showMessage(msg(5938), MessageIcon::Exclamation, msg(2726));
            return SheetExportDialog::Outcome::Finished;
        }
        busy();
        writer.libraryPrices = core.isPriceLibrary();
        insertRows(book, int(bookmarks.size()));
        int row = kFirstRow;
        try {
            db::Recordset set = core.recordset().clone();
            for (const QString &bookmark : bookmarks) {
                try {
                    set.setBookmark(bookmark);
                    // The row advances only after setBookmark has succeeded. If the second of
                    // three articles is gone, the others fill rows 5 and 6 and the inserted row 7
                    // stays blank.
                    writer.write(set, row++);
                } catch (const db::Error &) {
                    // An article gone since it was selected is left out.
                }
            }
        } catch (const db::Error &) {
        }
        return SheetExportDialog::Outcome::Finished;
    }
    if (option == 1) {
        if (core.pattern().isEmpty()) {
            showMessage(msg(5944), MessageIcon::Exclamation, msg(5261));
            return SheetExportDialog::Outcome::Finished;
        }
        try {
            db::Recordset set = core.recordset().clone();
            set.moveLast();
            int count = set.recordCount();
            if (count > kMaxExportedArticles) {
                if (!askBeyondLimit(4177, 5378))
                    return SheetExportDialog::Outcome::KeptOpen;
                count = kMaxExportedArticles;
            }
            busy();
            writer.libraryPrices = core.isPriceLibrary();
            insertRows(book, count);
            int written = 0;
            // The walk stops at count as well as at the end, because only that many rows were
            // made: 60000 filtered articles, once accepted, give the first 50000.
            for (set.moveFirst(); !set.eof() && written < count; set.moveNext())
                writer.write(set, kFirstRow + written++);
        } catch (const db::Error &) {
        }
        return SheetExportDialog::Outcome::Finished;
    }
    // The whole database, read in description order from its own table.
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(core.path(), {false, true, {}});
        int count = 0;
        {
            // This block ends the Articles recordset before the tree table is opened from the same
            // database.
            db::Recordset table = database.openTable(QStringLiteral("Articles"));
            count = table.recordCount();
            if (count > kMaxExportedArticles) {
                if (!askBeyondLimit(3753, 5377))
                    return SheetExportDialog::Outcome::KeptOpen;
                count = kMaxExportedArticles;
            }
            busy();
            table.setIndex(QStringLiteral("IndexOnDescription"));
            if (dialog)
                dialog->setGauge(2);
            insertRows(book, count);
            int i = 0;
            for (table.moveFirst(); !table.eof() && i < count; table.moveNext(), ++i) {
                // The gauge starts at 2 and is redrawn only when the rounded step changes. With
                // 200 articles, i = 1 gives 0.5, rounded to 1, so step 3; i = 2 gives 3 again and
                // skips processEvents.
                const int step = int(std::lround(i * (100.0 / count))) + 2;
                if (dialog && step != dialog->gauge()) {
                    dialog->setGauge(step);
                    QApplication::processEvents();
                }
                writer.write(table, kFirstRow + i);
            }
        }
        // Only a whole export renames these headings; the other two options return earlier and
        // keep the template's.
        if (core.isExtended())
            for (int field = kFirstExtended; field <= kLastExtended; ++field)
                book.setText(1, exchange::kHeadingRow, col::kFirstExtended + field - kFirstExtended, core.extendedColumnName(field));
        if (core.hasTreeTable())
            writeFamilyTree(book, database);
    } catch (const db::Error &) {
        // A database that cannot be opened gives a workbook without articles.
        if (dialog && !dialog->busy())
            busy();
    }
    return SheetExportDialog::Outcome::Finished;
}

SheetExportDialog::Outcome ExportArticles(SheetExportDialog &dialog, ArticleBrowserCore &core)
{
    sheet::Workbook book;
    if (book.read(ProgramPath + kArticleSheetTemplateName) != sheet::SheetError::None) {
        showMessage(msg(3366) + QLatin1Char(' ') + kArticleSheetTemplateName, MessageIcon::Critical);
        return SheetExportDialog::Outcome::KeptOpen;
    }
    const SheetExportDialog::Outcome outcome = fillArticleSheet(book, core, dialog.chosenOption(), &dialog);
    // Finished is also returned when there was no selection or filter to export. Those paths never
    // call busy(), so this test keeps an unfilled template from being opened.
    if (outcome == SheetExportDialog::Outcome::Finished && dialog.busy()) {
        book.setCurrentSheet(1);
        OpenHeaderSheetInExcel(book, &dialog);
    }
    return outcome;
}

void ShowArticleSheetExport(ArticleBrowserCore &core, QWidget *owner)
{
    // The callback holds core by reference, so core must outlive the dialog; exec() returns only
    // after the dialog has closed.
    SheetExportDialog dialog(SheetExportDialog::Kind::Articles,
                             [&core](SheetExportDialog &self) { return ExportArticles(self, core); }, owner);
    dialog.exec();
}

} // namespace kz
