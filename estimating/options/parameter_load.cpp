/*
 * Copies chosen groups of settings from another estimate into the one in the active window.
 * LoadDataEffective drives the load: it reads options by label in a fixed order, then takes parts
 * of the stored quotation workbook, the rate tables and the environment workbook, and closes the
 * source. Only then does it bring the window in line, roll up prices, rebuild if needed and finish
 * the special columns from the quotation workbook kept in memory. Options and variables are copied
 * beforehand, so that changes can be detected. refusalOfSource is a separate check on the file the
 * user picked.
 */
#include "parameter_load.h"

#include "option_choices.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "estimating/documents/column_layouts.h"
#include "estimating/documents/discount_context.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/documents/estimate_opening.h"
#include "estimating/documents/estimate_options.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/loading_upgrades.h"
#include "common/estimatefile/option_rows.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "estimating/quotation/environment_coefficients.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/quotation/vat_rows.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace kz {

namespace {

constexpr int kBillSheet = 2;
constexpr int kEnvironmentWorkbook = 1;
constexpr int kLastSpecialColumn = 256;
// Column 27 is AA and 256 is IV, so the special columns run from AA to IV.
constexpr int kFirstSpecialColumn = 27;

// Numbers start at 0 and are padded with zeros: prefix "NameENV", count 100 and width 2 give
// NameENV00 to NameENV99.
QStringList numbered(const char *prefix, int count, int width)
{
    QStringList labels;
    for (int n = 0; n < count; ++n)
        labels << QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    return labels;
}

// The option labels each box takes, in the order the load applies them.
QStringList labelsOf(int box)
{
    // A box without a case here has no options to read by label; the hour rates, the supply kinds,
    // the special columns and the environment workbook are copied by functions of their own
    // further down. A new case has an effect only if its box is also listed in kOptionOrder.
    switch (box) {
    case LoadGroup::ColumnLayouts:
        // The grid options that go with a stored layout come with it (layoutOptionLabels).
        return {QStringLiteral("Surlined_PV_Lines"), QStringLiteral("NMFontName"), QStringLiteral("NNFontName")};
    case LoadGroup::EnvironmentSwitches:
        return {QStringLiteral("Envir_Word"), QStringLiteral("ThirdEnvir_Word"), QStringLiteral("SecondEnvir_Word"),
                QStringLiteral("FourthEnvir_Word"), QStringLiteral("NewData_Options"),
                QStringLiteral("FCATBCompensated"), QStringLiteral("Path_One_Database"),
                QStringLiteral("Path_One_GroupBase"), QStringLiteral("IWNPriceOff"), QStringLiteral("Write_The_PVs"),
                QStringLiteral("SheetOneToFreeze"), QStringLiteral("SheetTwoToFreeze"),
                QStringLiteral("SheetThreeToFreeze"), QStringLiteral("LockAreaOne"), QStringLiteral("LockAreaTwo"),
                QStringLiteral("LockAreaThree"), QStringLiteral("Not_PrecisionDisplayed"),
                QStringLiteral("MIATBCompensated"), QStringLiteral("AreaOneToFreeze"),
                QStringLiteral("AreaTwoToFreeze"), QStringLiteral("AreaThreeToFreeze"),
                QStringLiteral("Name_One_Database")};
    case LoadGroup::PriceRounding:
        return {QStringLiteral("Arrondi_Word"), QStringLiteral("Shared_Rounded_Minute"),
                QStringLiteral("Shared_NbDecPrice"), QStringLiteral("Shared_AlignThePrices")};
    case LoadGroup::QuantityRounding:
        return {QStringLiteral("Shared_RQtyInBord"), QStringLiteral("Shared_RQtyInMin"),
                QStringLiteral("Shared_NbDecQty"), QStringLiteral("Shared_AlignTheQuantity")};
    case LoadGroup::Nomenclature:
        return {QStringLiteral("NOMKeyOne"), QStringLiteral("NOMKeyTwo"), QStringLiteral("NOMHideNVRows"),
                QStringLiteral("NOMRowMode"), QStringLiteral("NOMGroupTheRows")};
    case LoadGroup::Presentation: {
        // Three labels for each of the levels 0 to 7, 24 in all, sit between the fixed ones.
        QStringList labels{QStringLiteral("GlobalInterligne"), QStringLiteral("THEArbore")};
        for (int level = 0; level < 8; ++level)
            labels << QStringLiteral("Shared_SizeLevel_%1").arg(level) << QStringLiteral("Shared_TypeLevel_%1").arg(level)
                   << QStringLiteral("Shared_FontLevel_%1").arg(level);
        labels << QStringLiteral("Shared_FontFlag") << QStringLiteral("Gen_Header_Color")
               << QStringLiteral("Forced_Cells_Color") << QStringLiteral("UnForced_Cells_Color")
               << QStringLiteral("Free_Bottom_Lines") << QStringLiteral("PageBreak_After_Total")
               << QStringLiteral("PageBreak_Before_Options") << QStringLiteral("ProhibitsQtyDiffOne")
               << QStringLiteral("TVA_Euro_String");
        return labels;
    }
    case LoadGroup::DiscountContext:
        return {QStringLiteral("Date_Discount_Context"), QStringLiteral("String_Discount_Context")};
    case LoadGroup::DefaultKinds:
        return {QStringLiteral("TheDefaultCurrency"), QStringLiteral("TheDefaultMaterialKind"),
                QStringLiteral("TheDefaultWorkForceKind")};
    case LoadGroup::Currencies:
        return {QStringLiteral("EHPrint_Word"), QStringLiteral("Genre_Word"), QStringLiteral("MasterMoneyIn"),
                QStringLiteral("Double_Cur"), QStringLiteral("Multiple_Cur"), QStringLiteral("Double_Cent"),
                QStringLiteral("Multiple_Cent"), QStringLiteral("Language_Of_Letters")};
    case LoadGroup::VatRate:
        return {QStringLiteral("TVA_Double")};
    case LoadGroup::Variables:
        return numbered("NameENV", 100, 2) + numbered("ValueENV", 100, 2);
    default:
        return {};
    }
}

// The grid options taken only from a source that stored its column layouts.
QStringList layoutOptionLabels()
{
    return {QStringLiteral("NMExtendedColor"), QStringLiteral("NMFontSize"),      QStringLiteral("NNExtendedColor"),
            QStringLiteral("NNFontSize"),      QStringLiteral("Nom_Show_Grid"),   QStringLiteral("Min_Show_Grid"),
            QStringLiteral("Min_EnterMovesDown"), QStringLiteral("Min_DoNotCalcAuto"), QStringLiteral("Tra_Gestion_MAB")};
}

// The order of the copies: 4, 5, 7, 11, 8, 6, 13, 14, 2, 9, 0.
constexpr int kOptionOrder[] = {LoadGroup::ColumnLayouts, LoadGroup::EnvironmentSwitches, LoadGroup::PriceRounding,
                                LoadGroup::QuantityRounding, LoadGroup::Nomenclature, LoadGroup::Presentation,
                                LoadGroup::DiscountContext, LoadGroup::DefaultKinds, LoadGroup::Currencies,
                                LoadGroup::VatRate, LoadGroup::Variables};

// Id128 writes the identifier as 32 hexadecimal digits without braces or dashes, and the first 12
// follow "LP". A fresh name per call keeps two loads from sharing a file in the temporary folder.
QString privateName(const QString &extension)
{
    return QStringLiteral("LP") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() + extension;
}

// The stored workbook of record `record` (1 environment, 2 quotation) of the
// source's EnvironTable: nullopt without that record, empty bytes when empty.
std::optional<QByteArray> storedWorkbook(db::Database &source, int record, int *currentSheet = nullptr)
{
    // Records are found by their position, not by a key: record 1 is the first row, record 2 needs
    // one moveNext. A table with fewer rows gives nullopt.
    try {
        db::Recordset table = source.openTable(QStringLiteral("EnvironTable"));
        table.moveFirst();
        for (int k = 1; k < record && !table.eof(); ++k)
            table.moveNext();
        if (table.eof())
            return std::nullopt;
        // The sheet number comes from the same record as the bytes, so it must be read before the
        // table goes out of scope.
        if (currentSheet)
            *currentSheet = table.value(u"CurrentSheet").toInt();
        return table.chunk(u"DataString", 0, table.byteSize(u"DataString"));
    } catch (const db::Error &) {
        // A database error, such as a missing table, counts as a missing record, so the caller
        // skips this copy and the rest of the load goes on.
        return std::nullopt;
    }
}

// The stored layout of the view shown becomes the minute grid's layout.
void showStoredLayout(EstimateContext &estimate)
{
    CopyColumnLayout(columnLayouts(estimate),
                     estimate.view() == View::N ? LayoutCopy::NomToCurrent : LayoutCopy::MinuteToCurrent);
}

// Reads stored workbook bytes into `book` through a private file; false when they do not read.
bool readWorkbookBytes(const QByteArray &bytes, sheet::Workbook &book)
{
    const QString file = TempPath + privateName(QStringLiteral(".TMP"));
    QFile out(file);
    // A short write counts as a failure, so a truncated workbook is not read. The file is closed
    // before the read, which flushes what is still buffered.
    bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    out.close();
    // Only a workbook of the suite's own format is one: other bytes would read as text.
    sheet::FileType type = sheet::FileType::Csv;
    ok = ok && book.read(file, &type) == sheet::SheetError::None && type == sheet::FileType::Workbook
         && book.sheetCount() > 0;
    QFile::remove(file);
    return ok;
}

// References to the scratch workbook that a copy between workbooks leaves
// in formulas point back to the target's own sheets.
void repoint(sheet::Workbook &target, const sheet::Workbook &scratch, int sheetNumber, const sheet::Area &area)
{
    // With a scratch workbook named "Scratch", "[Scratch]Bill!AA4" becomes "Bill!AA4". It has to
    // run after the copy and take the area of the target, not that of the source. An unnamed
    // workbook leaves no prefix to search for.
    const QString name = scratch.name();
    if (!name.isEmpty())
        target.replaceText(sheetNumber, area, QLatin1Char('[') + name + QLatin1Char(']'), QString());
}

// The bill sheet takes the load's copies with its protection off meanwhile.
class BillUnprotected
{
public:
    // The former protection is read in the initializer list, before the body switches it off. The
    // destructor puts that value back on every way out, so a sheet that was unprotected stays so.
    explicit BillUnprotected(sheet::Workbook &book) : m_book(book), m_was(book.isSheetProtected(kBillSheet))
    {
        m_book.setSheetProtected(kBillSheet, false);
    }
    ~BillUnprotected() { m_book.setSheetProtected(kBillSheet, m_was); }
    BillUnprotected(const BillUnprotected &) = delete;
    BillUnprotected &operator=(const BillUnprotected &) = delete;

private:
    sheet::Workbook &m_book;
    bool m_was;
};

// Widths and hidden flags belong to the columns and are set apart from the cells. A column takes
// the values of the same number in the scratch workbook.
void copyColumns(sheet::Workbook &target, const sheet::Workbook &scratch, int first, int last)
{
    for (int column = first; column <= last; ++column) {
        target.setColumnWidth(kBillSheet, column, column, scratch.columnWidth(kBillSheet, column));
        target.setColumnsHidden(kBillSheet, column, column, scratch.isColumnHidden(kBillSheet, column));
    }
}

// The captions of the special columns as the source wrote them: the names of
// the twelve cost codes in the source's language, and whether they are to be
// given the captions of the running language.
struct SourceCaptions
{
    // Entry k belongs to kSpecialColumnKinds[k], so a caption found here leads straight to the
    // message with its new text.
    std::array<QString, std::size(kSpecialColumnKinds)> names;
    bool translate = false;
};

// Three cases: a source without the option is taken as French and is translated unless the program
// runs in French; a list equal to the running one needs no translation; another list is used as
// written, and its captions are translated.
SourceCaptions sourceCaptions(db::Database &source)
{
    const QString frenchCodes =
        QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/");
    SourceCaptions captions;
    QString list;
    std::optional<QString> written;
    // A failed read leaves `written` empty, so it is handled like a source that never stored the
    // list.
    try {
        written = readTextOption(source, QStringLiteral("TheString_7004"));
    } catch (const db::Error &) {
    }
    if (!written) {
        list = frenchCodes;
        captions.translate = msg(7002) != QLatin1String("French");
    } else if (*written == msg(7004)) {
        list = msg(7004);
    } else {
        list = *written;
        captions.translate = true;
    }
    for (size_t k = 0; k < captions.names.size(); ++k)
        captions.names[k] = CVMULTILANG(QString::fromLatin1(kSpecialColumnKinds[k].code), list);
    return captions;
}

// Box 10: the special columns of the bill (rows 1 to the bill's last row).
// A column that names a cost code of the source gets the body of a new
// special column, and its caption in the running language.
void copySpecialColumns(sheet::Workbook &target, const sheet::Workbook &scratch, const SourceCaptions &captions)
{
    // At least 2, so that the caption row and the row with the "ID:" text are copied even into an
    // empty bill.
    const int last = std::max(2, target.lastRow(kBillSheet));
    const sheet::Area special{1, kFirstSpecialColumn, last, kLastSpecialColumn};
    // Clearing first leaves nothing of the target's own special columns, neither contents nor
    // formats.
    target.clearRange(kBillSheet, special, sheet::ClearKind::All);
    target.copyRange(scratch, kBillSheet, special, kBillSheet, 1, kFirstSpecialColumn);
    repoint(target, scratch, kBillSheet, special);
    copyColumns(target, scratch, kFirstSpecialColumn, kLastSpecialColumn);
    const int lastColumn = std::min(kLastSpecialColumn, scratch.lastColumn(kBillSheet));
    for (int column = kFirstSpecialColumn; column <= lastColumn; ++column) {
        const QString caption = scratch.text(kBillSheet, 1, column);
        // A column counts as a cost code column only with a caption, an "ID:" text in row 2 and a
        // caption equal to one of the source's names. The others keep the cells just copied.
        if (caption.isEmpty() || !scratch.text(kBillSheet, 2, column).startsWith(QStringLiteral("ID:"))
            || std::find(captions.names.begin(), captions.names.end(), caption) == captions.names.end())
            continue;
        target.copyRange(scratch, kBillSheet, {1, column, 2, column}, kBillSheet, 1, column);
        repoint(target, scratch, kBillSheet, {1, column, 2, column});
        // The copied rows from 3 down follow the source's bill, not this one. They are dropped and
        // a new body is laid down to the target's last row; a bill that ends at row 2 has no body
        // to lay.
        if (last >= 3) {
            target.clearRange(kBillSheet, {3, column, last, column}, sheet::ClearKind::All);
            FormatSpecialColumnBody(target, column, 3, last);
        }
    }
    if (!captions.translate)
        return;
    // Column 256 keeps the source's caption.
    for (int column = kFirstSpecialColumn; column < std::min(kLastSpecialColumn, lastColumn + 1); ++column) {
        const QString caption = target.text(kBillSheet, 1, column);
        for (size_t k = 0; k < captions.names.size(); ++k) {
            // The caption is still in the source's language here, which is why it can be matched
            // with names[k]. The break ends the search once the text has been replaced, so the new
            // caption is not compared again.
            if (!caption.isEmpty() && caption == captions.names[k]) {
                target.setText(kBillSheet, 1, column, msg(kSpecialColumnKinds[k].message));
                break;
            }
        }
    }
}

// Boxes 6, 9 and 10: parts of the stored quotation workbook. A source without
// one, or with an empty one, loses only this copy. The workbook read is
// given back for the transfer of the bill's main block at the end of the load.
std::unique_ptr<sheet::Workbook> loadStoredQuotation(EstimateContext &estimate, db::Database &source,
                                                     const LoadGroups &groups)
{
    const std::optional<QByteArray> bytes = storedWorkbook(source, 2);
    // A missing record passes silently, while an empty or unreadable one is reported. All three
    // return null, and finishSpecialColumns then leaves out the transfer of the main block.
    if (!bytes)
        return nullptr;
    if (bytes->isEmpty()) {
        showMessage(msg(9947), MessageIcon::Exclamation);
        return nullptr;
    }
    auto scratch = std::make_unique<sheet::Workbook>();
    // The bill is sheet 2, so a workbook with a single sheet is refused like one that cannot be
    // read.
    if (!readWorkbookBytes(*bytes, *scratch) || scratch->sheetCount() < kBillSheet) {
        showMessage(msg(4006), MessageIcon::Critical);
        return nullptr;
    }
    sheet::Workbook &target = estimate.quotation();
    // Both guards live until the function returns, so the copies below run under them and their
    // state is restored on the way out.
    const FlagGuard recall(estimate.window().RunningRecall);
    const BillUnprotected unprotected(target);
    // Columns 16 to 26 (P to Z) of rows 1 and 2 lie just before the special columns. The
    // presentation also takes the widths and hidden flags of columns 1 to 9, but not their cells.
    if (groups[LoadGroup::Presentation]) {
        const sheet::Area samples{1, 16, 2, 26};
        target.copyRange(*scratch, kBillSheet, samples, kBillSheet, 1, 16);
        repoint(target, *scratch, kBillSheet, samples);
        copyColumns(target, *scratch, 1, 9);
    }
    if (groups[LoadGroup::VatRate])
        target.setPageSetup(kBillSheet, scratch->pageSetup(kBillSheet));
    // sourceCaptions reads from the source database, so this copy must come before the source is
    // closed.
    if (groups[LoadGroup::SpecialColumns])
        copySpecialColumns(target, *scratch, sourceCaptions(source));
    return scratch;
}

// The bill's main block: from the total row to the heading of the options,
// and its inner part (the rows between, below the VAT rows when shown).
struct MainBlock
{
    // Zero means not found, since rows count from 1. A block without at least one row after the
    // total row is not a block either.
    int first = 0, last = 0, innerFirst = 0, innerLast = 0;
    bool found() const { return first > 0 && first < last; }
};

MainBlock mainBlockOf(const sheet::Workbook &book)
{
    const QString total = msg(4795), options = msg(5139), withVat = msg(4804);
    MainBlock block;
    // Every text starts with an empty string, so an empty message would match the first rows
    // tried; no block is reported instead.
    if (total.isEmpty() || options.isEmpty())
        return block;
    const int lastRow = book.lastRow(kBillSheet);
    for (int row = 3; row <= lastRow; ++row) {
        // The rows are walked once: first for the total row, then, below it, for the heading of
        // the options. Both are found by texts in the running language, so a workbook written in
        // another language gives no block unless its texts begin the same way.
        if (block.first == 0) {
            // The text in column 2 is not enough: columns 3 and 4 must be empty, which excludes a
            // line that begins with the same words but has something in them.
            if (book.text(kBillSheet, row, 2).startsWith(total) && book.text(kBillSheet, row, 3).isEmpty()
                && book.text(kBillSheet, row, 4).isEmpty())
                block.first = row;
        } else if (book.text(kBillSheet, row, 1).startsWith(options)) {
            block.last = row;
            break;
        }
    }
    if (!block.found())
        return {};
    // With the total in row 40 and the options in row 48, the inner part is rows 41 to 47. If row
    // 42 starts with the VAT text, it begins at 43 instead.
    const bool vatRows = !withVat.isEmpty() && book.text(kBillSheet, block.first + 2, 2).startsWith(withVat);
    block.innerFirst = block.first + (vatRows ? 3 : 1);
    block.innerLast = block.last - 1;
    return block;
}

// Box 10, after the recalculation: the special columns' cells spread down
// the bill when the user asks, then the special columns of the source's main
// block (and the rows of its inner part) over the target's when both blocks
// are of one height.
void finishSpecialColumns(EstimateContext &estimate, const sheet::Workbook *stored)
{
    MessageRequest request;
    request.text = msg(915);
    request.title = msg(1811);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    // The question is asked before the guards below are set up, so the bill is still protected
    // while the user answers.
    const bool spread = prompts().message(request) == MessageAnswer::Yes;
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const BillUnprotected unprotected(book);
    const sheet::Area special{3, kFirstSpecialColumn, 3, kLastSpecialColumn};
    // Row 4 serves as the model: its special cells are copied into rows 5 to the last one. Row 3
    // then loses its contents but keeps its formats. Without any special column the loop does not
    // run.
    if (spread) {
        const int last = book.lastRow(kBillSheet);
        const int lastColumn = std::min(kLastSpecialColumn, book.lastColumn(kBillSheet));
        for (int row = 5; row <= last && lastColumn >= kFirstSpecialColumn; ++row)
            book.copyRange(book, kBillSheet, {4, kFirstSpecialColumn, 4, lastColumn}, kBillSheet, row,
                           kFirstSpecialColumn);
        book.clearRange(kBillSheet, special, sheet::ClearKind::Contents);
    }
    // Spreading works on the bill alone; the rest needs the source's workbook.
    if (!stored)
        return;
    // Rows 40 to 48 fit over rows 60 to 68, both 8 apart. Blocks of different heights would put
    // cells on the wrong rows, so nothing is transferred then.
    const MainBlock from = mainBlockOf(*stored), to = mainBlockOf(book);
    if (!from.found() || !to.found() || from.last - from.first != to.last - to.first)
        return;
    const sheet::Area block{from.first, kFirstSpecialColumn, from.last, kLastSpecialColumn};
    book.copyRange(*stored, kBillSheet, block, kBillSheet, to.first, kFirstSpecialColumn);
    repoint(book, *stored, kBillSheet, {to.first, kFirstSpecialColumn, to.last, kLastSpecialColumn});
    // The last row of the bill lies outside the block. It is copied from the source's last row to
    // the target's, whatever their numbers.
    const int storedLast = stored->lastRow(kBillSheet), targetLast = book.lastRow(kBillSheet);
    book.copyRange(*stored, kBillSheet, {storedLast, kFirstSpecialColumn, storedLast, kLastSpecialColumn}, kBillSheet,
                   targetLast, kFirstSpecialColumn);
    repoint(book, *stored, kBillSheet, {targetLast, kFirstSpecialColumn, targetLast, kLastSpecialColumn});
    // Blocks of one height can still differ inside: of two blocks 8 rows apart, one with VAT rows
    // has an inner height of 4 and one without has 6, and columns 1 to 9 are then left alone. A
    // negative height means that there is no inner row.
    const int height = from.innerLast - from.innerFirst;
    if (height >= 0 && height == to.innerLast - to.innerFirst) {
        book.copyRange(*stored, kBillSheet, {from.innerFirst, 1, from.innerLast, 9}, kBillSheet, to.innerFirst, 1);
        repoint(book, *stored, kBillSheet, {to.innerFirst, 1, to.innerLast, 9});
    }
    if (!spread)
        return;
    // Spread down, the sums of the total row take every row above it.
    const int lastColumn = std::min(kLastSpecialColumn, book.lastColumn(kBillSheet));
    // Total cells without a SUM keep the formula copied from the source. With the total in row 40,
    // column 27 gets SUM(AA3:AA39). This must follow the block copy, which would otherwise
    // overwrite the new sums.
    for (int column = kFirstSpecialColumn; column <= lastColumn; ++column) {
        if (!book.formula(kBillSheet, to.first, column).contains(QStringLiteral("SUM"), Qt::CaseInsensitive))
            continue;
        const QString letters = sheet::columnName(column);
        book.setFormula(kBillSheet, to.first, column,
                        QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(3).arg(to.first - 1));
    }
}

// The time unit a number of units per hour names.
QString unitNameFor(double perHour, const QString &current)
{
    if (perHour == 1.0 / 3600)
        return msg(5918);
    if (perHour == 1.0 / 60)
        return msg(4671);
    if (perHour == 1)
        return msg(3079);
    // The upper bounds belong to their range: 24 falls here and 168 in the next. The current name
    // is kept if it is one of the larger units: 20 with msg(5947) stays msg(5947), but with
    // msg(3079) it becomes msg(3654).
    if (perHour > 1 && perHour <= 24)
        return current == msg(5947) || current == msg(4759) ? current : msg(3654);
    if (perHour > 24 && perHour <= 168)
        return current == msg(4759) ? current : msg(5947);
    if (perHour > 168 && perHour <= 744)
        return msg(4759);
    return QStringLiteral("???");
}

struct TableCopy
{
    // The fields are listed in the order in which they are selected and bound, with the key kept
    // apart because it goes into the WHERE clause.
    const char *table, *key;
    QStringList fields; // without the key
};

// Boxes 1, 2 and 3: the rows both estimates hold, written through the
// window's own database in one transaction. False (told) when it failed:
// then nothing of them was written.
bool copyKindTables(EstimateContext &estimate, db::Database &source, const LoadGroups &groups)
{
    const TableCopy tables[] = {
        {"HoursRates", "LineNumberHoursRates",
         {QStringLiteral("HoursRatesDescription"), QStringLiteral("HoursRatesValue"), QStringLiteral("HoursRatesUnit"),
          QStringLiteral("HoursRatesMoney"), QStringLiteral("UnitPerHour"), QStringLiteral("HoursRatesInBasisDouble")}},
        {"CurrencyTable", "LineNumberDouble",
         {QStringLiteral("MoneyDescription"), QStringLiteral("KMoneyVersusBasis"), QStringLiteral("KBasisVersusMoney")}},
        {"SupplyKind", "LineNumberSupplyKind", {QStringLiteral("SupplyKindDescription")}},
    };
    // Entry t goes with tables[t]; both lists must keep the same order.
    const int boxes[] = {LoadGroup::HoursRates, LoadGroup::Currencies, LoadGroup::SupplyKinds};
    CommitAndBeginTrans(estimate, true, QString());
    db::Database &target = estimate.WPRObject();
    try {
        db::TransactionGuard transaction(estimate.MyWorkspace());
        for (int t = 0; t < 3; ++t) {
            if (!groups[size_t(boxes[t])])
                continue;
            const TableCopy &copy = tables[t];
            QStringList assignments;
            for (const QString &field : copy.fields)
                assignments << field + QStringLiteral(" = ?");
            // For the supply kinds this gives "UPDATE SupplyKind SET SupplyKindDescription = ?
            // WHERE LineNumberSupplyKind = ?". Being an update, it adds no row for a number that
            // the target does not have.
            const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                       .arg(QString::fromLatin1(copy.table), assignments.join(QStringLiteral(", ")),
                                            QString::fromLatin1(copy.key));
            const QString select = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= 1 AND %1 <= 99")
                                       .arg(QString::fromLatin1(copy.key), copy.fields.join(QStringLiteral(", ")),
                                            QString::fromLatin1(copy.table));
            QList<db::Params> rows;
            // The rows are gathered before any is written. The key is selected first but bound
            // last, to fit the placeholders of the update: a row (5, "Cable") becomes ("Cable",
            // 5).
            source.readRows(select, {}, [&rows](const db::RowValues &row) {
                db::Params values;
                for (int i = 1; i < row.count(); ++i)
                    values << row.value(i);
                values << row.value(0);
                rows << values;
            });
            for (db::Params &values : rows) {
                // A supply kind's name is cut to 50 characters.
                if (boxes[t] == LoadGroup::SupplyKinds)
                    values[0] = values[0].toString().trimmed().left(50).trimmed();
                target.execute(update, values);
            }
        }
        // One commit covers the ticked tables together, so an error in the last one also drops the
        // changes of the first.
        transaction.commit();
    } catch (const db::Error &error) {
        showMessage(msg(9948) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        return false;
    }
    // The window's copies follow the tables, with the rules of their names.
    EstimateRates &rates = estimateRates(estimate);
    kindRatesOf(estimate);
    if (groups[LoadGroup::HoursRates]) {
        for (size_t n = 1; n <= 99; ++n) {
            rates.HoursRateName[n] = rates.HoursRateName[n].trimmed();
            // A zero becomes 1, which unitNameFor names msg(3079).
            if (rates.HoursRateUnitPerHour[n] == 0)
                rates.HoursRateUnitPerHour[n] = 1;
            QString unit = rates.HoursRateUnitName[n].trimmed();
            // A blank unit or an unnamed rate starts from msg(3079), but the number decides in the
            // end: with 8 units per hour the result is msg(3654).
            if (unit.isEmpty() || rates.HoursRateName[n].isEmpty())
                unit = msg(3079);
            rates.HoursRateUnitName[n] = unitNameFor(rates.HoursRateUnitPerHour[n], unit);
        }
    }
    if (groups[LoadGroup::Currencies]) {
        // Entry 0 is outside the copied range of 1 to 99 and is set to 1 here.
        rates.CurrencyRate[0] = 1;
        QStringList seen;
        for (size_t n = 1; n <= 99; ++n) {
            // Three characters in capitals: "euro" becomes "EUR". The replacement of FFR comes
            // before the search for duplicates, so a table with both FRF and FFR keeps just the
            // first of them.
            QString code = rates.CurrencyCode[n].left(3).toUpper().trimmed();
            if (code == QStringLiteral("FFR"))
                code = QStringLiteral("FRF");
            // The first entry with a code keeps it; later ones lose the code but not their place
            // in the table.
            if (!code.isEmpty() && seen.contains(code))
                code.clear();
            if (!code.isEmpty())
                seen << code;
            // Padding keeps each code three characters wide, so a cleared one becomes three
            // blanks.
            rates.CurrencyCode[n] = code.leftJustified(3, QLatin1Char(' '));
        }
    }
    MarkAllTasksForRecalc(estimate);
    return true;
}

// Box 12: the source's environment workbook, price mode and sheet locks. The
// window's workbook is replaced only by a workbook that was read whole.
bool loadEnvironmentWorkbook(EstimateContext &estimate, db::Database &source)
{
    int currentSheet = 0;
    const std::optional<QByteArray> bytes = storedWorkbook(source, 1, &currentSheet);
    // Without a stored workbook the function returns before touching anything, so the mode and the
    // sheet locks of the window stay too.
    if (!bytes || bytes->isEmpty())
        return false;
    EstimateOptions &options = estimate.document().options;
    sheet::Workbook scratch;
    int mode = 0;
    if (readWorkbookBytes(*bytes, scratch)) {
        const std::optional<double> stored = readNumberOption(source, QStringLiteral("Envir_Mode"));
        // The option is stored as a double and rounded to a whole mode; anything outside 0 to 2
        // falls back to 0.
        mode = stored ? int(std::lround(*stored)) : 0;
        if (mode < 0 || mode > 2)
            mode = 0;
    } else {
        MessageRequest request;
        request.text = msg(3874) + QStringLiteral("\r\n\r\n") + msg(6585);
        request.title = msg(1499);
        request.icon = MessageIcon::Exclamation;
        prompts().message(request);
        // When the stored workbook does not read, the user is told and the workbook of the program
        // folder takes its place, with mode 0. If that one fails as well, the window's workbook is
        // left as it was.
        if (scratch.read(ProgramPath + QStringLiteral("ZivuZazu.VTS")) != sheet::SheetError::None
            || scratch.sheetCount() == 0)
            return false;
    }
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    const QString file = TempPath + privateName(QStringLiteral(".TMP"));
    // The scratch workbook goes through a file into the window's existing workbook object, so
    // references to that object remain valid.
    if (scratch.write(file) != sheet::SheetError::None || environment.read(file) != sheet::SheetError::None) {
        QFile::remove(file);
        return false;
    }
    QFile::remove(file);
    // Sheets count from 1. A stored number beyond the sheets that were read, or 0, is ignored.
    if (currentSheet >= 1 && currentSheet <= environment.sheetCount())
        environment.setCurrentSheet(currentSheet);
    // The mode is held both by the window and by the options; the two are set together so that
    // they agree.
    estimate.window().PVMode = qint16(mode);
    options.numbers.insert(QStringLiteral("Envir_Mode"), mode);
    QString locks = readTextOption(source, QStringLiteral("LockEnvironString")).value_or(QString());
    // A source without lock text gets fifty X's, so the option is not left empty.
    if (locks.isEmpty())
        locks = QString(50, QLatin1Char('X'));
    options.texts.insert(QStringLiteral("LockEnvironString"), locks);
    estimate.document().RecordEnvironSheet = -1;
    estimate.SetNeedToSave();
    ReadCoeffMajor(estimate);
    SetGlobalPVIsWrong(estimate, true);
    return true;
}

} // namespace

int refusalOfSource(const QString &chosen, int activeSlot)
{
    // Canonical paths resolve links and relative parts, so one file reached by two spellings is
    // recognised. The canonical path of a file that does not exist is empty, and sameFile then
    // matches nothing.
    const QString canonical = QFileInfo(chosen).canonicalFilePath();
    auto sameFile = [&canonical](const QString &path) {
        return !path.isEmpty() && !canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical;
    };
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot) {
        if (!EstimateWindows.isInUse(slot))
            continue;
        const EstimateWindowSlot &entry = EstimateWindows[slot];
        // An open estimate is known by its working file and by its archive, and either match
        // refuses the source. The result is a message number: 2571 for the active window, 2580 for
        // another one, 0 when the source may be used.
        if (sameFile(entry.WindowFilePath) || sameFile(entry.WindowArchivePath))
            return slot == activeSlot ? 2571 : 2580;
    }
    return 0;
}

LoadOutcome LoadDataEffective(EstimateContext &estimate, const SourceCopy &sourceCopy, const LoadGroups &groups)
{
    LoadOutcome outcome;
    if (sourceCopy.path().isEmpty())
        return outcome;
    EstimateOptions &options = estimate.document().options;
    // This is a copy, taken before the first option is read; the comparison after the loop needs
    // the old values.
    const EstimateOptions before = options;
    const EnvironmentVariables variablesBefore = environmentVariables(estimate);
    db::Database source;
    try {
        source = db::Workspace::defaultWorkspace().openDatabase(sourceCopy.path(), {true, true, {}});
        // A database without the options table is treated like one that does not open: the throw
        // leads to the same message. That message names the file the user chose, not the working
        // copy.
        if (!source.hasTable(QString::fromLatin1(kOptionsTable)))
            throw db::Error(0, QString());
    } catch (const db::Error &) {
        showMessage(msg(4077) + QLatin1Char(' ') + sourceCopy.chosen() + QLatin1Char(' ') + msg(4856),
                    MessageIcon::Critical);
        return outcome;
    }
    // The destructor restores the cursor on every exit, also when an exception leaves the
    // function.
    struct Busy
    {
        Busy() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
        ~Busy() { QGuiApplication::restoreOverrideCursor(); }
    } busy;
    const OptionTargets targets = optionTargets(estimate);
    // The boxes are applied in the order of kOptionOrder, whatever order they were ticked in.
    for (const int box : kOptionOrder) {
        if (!groups[size_t(box)])
            continue;
        readOptionsByLabel(source, labelsOf(box), options, targets);
        switch (box) {
        case LoadGroup::ColumnLayouts:
            // The grid options are read only if the source's layouts were copied; otherwise the
            // window keeps its own options along with its own layouts.
            if (copyColumnLayoutsFrom(source, targets.layouts))
                readOptionsByLabel(source, layoutOptionLabels(), options, targets);
            showStoredLayout(estimate);
            break;
        case LoadGroup::EnvironmentSwitches:
            options.numbers.insert(QStringLiteral("Image_Of_Envir_Cell"), 0);
            options.numbers.insert(QStringLiteral("Image_Of_Envir_PR"), 0);
            break;
        case LoadGroup::VatRate: {
            const double rate = options.number(QStringLiteral("TVA_Double"));
            // The bounds 0 and 100 are themselves accepted; a rate such as 120 or -1 is replaced
            // by 19.6.
            if (rate < 0 || rate > 100)
                options.numbers.insert(QStringLiteral("TVA_Double"), 19.6);
            break;
        }
        case LoadGroup::Presentation:
            outcome.vatRowsChanged = true;
            break;
        case LoadGroup::Variables:
            // The variables become the names the workbooks' formulas use.
            MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
            SetGlobalPVIsWrong(estimate, true);
            LoadENVVar(estimate);
            MarkAllTasksForRecalc(estimate);
            break;
        case LoadGroup::DiscountContext:
            GetDiscountContext(estimate, false);
            break;
        default:
            break;
        }
    }
    // A changed layout value asks for a rebuild of the window.
    for (const char *label : {"Shared_NbDecPrice", "Shared_AlignThePrices", "Shared_RQtyInBord", "Shared_RQtyInMin",
                              "Shared_AlignTheQuantity", "Shared_NbDecQty", "Free_Bottom_Lines", "Gen_Header_Color",
                              "Forced_Cells_Color", "UnForced_Cells_Color"}) {
        const QString key = QString::fromLatin1(label);
        // Going from 2 to 3 price decimals asks for a rebuild, while copying an equal value does
        // not.
        if (options.number(key) != before.number(key))
            outcome.rebuildNeeded = true;
    }
    std::unique_ptr<sheet::Workbook> storedQuotation;
    // These two boxes ask for the rebuild even if the stored workbook turns out to be missing or
    // unreadable.
    if (groups[LoadGroup::Presentation] || groups[LoadGroup::SpecialColumns]) {
        outcome.rebuildNeeded = true;
        storedQuotation = loadStoredQuotation(estimate, source, groups);
    }
    if (groups[LoadGroup::HoursRates] || groups[LoadGroup::Currencies] || groups[LoadGroup::SupplyKinds]) {
        // The rate sheets are shown again only after the commit; a failed copy wrote nothing to
        // show.
        if (copyKindTables(estimate, source, groups))
            ShowEnvironmentRateSheets(estimate);
    }
    bool environmentLoaded = false;
    if (groups[LoadGroup::EnvironmentWorkbook])
        environmentLoaded = loadEnvironmentWorkbook(estimate, source);
    // Everything still needed from the source is in memory by now, including the quotation
    // workbook used by finishSpecialColumns.
    source.close();

    // Without the rounding in the minutes, minute quantities keep six decimals.
    if ((qint64(options.number(QStringLiteral("Envir_Word"))) & 0x2000) == 0) {
        // This runs after the loop because both Envir_Word and the decimals may just have been
        // copied. An Envir_Word of 0x2001 has the bit and keeps them; 0x0001 lacks it and forces 6
        // and 0.
        options.numbers.insert(QStringLiteral("Shared_RQtyInMin"), 6);
        options.numbers.insert(QStringLiteral("Shared_Rounded_Minute"), 0);
    }
    estimate.SetNeedToSave();
    syncWindowWithOptions(estimate);
    if (outcome.vatRowsChanged) {
        // The check can ask for a rebuild on its own account, so its answer is merged in before
        // the decision below.
        bool shouldReindex = false;
        CheckTVAAndEuro(estimate, shouldReindex);
        outcome.rebuildNeeded = outcome.rebuildNeeded || shouldReindex;
    }
    estimate.rollUpPrices();
    OptionsWindow &window = optionsWindow(estimate);
    // The rebuild is a callback that may be unset. The VAT rows are put in after it, and only when
    // it has run.
    if (outcome.rebuildNeeded && window.rebuild) {
        window.rebuild();
        if (outcome.vatRowsChanged)
            ImplanteTVAAndEuro(estimate, false);
    }
    // Comes after the rebuild, because it looks up the rows of the bill as they now stand.
    if (groups[LoadGroup::SpecialColumns])
        finishSpecialColumns(estimate, storedQuotation.get());
    if (environmentLoaded && window.fillSheetBar)
        window.fillSheetBar();
    if (groups[LoadGroup::ColumnLayouts])
        showStoredLayout(estimate);
    // The minute grid is refreshed only if it is the view shown and the window has set a hook for
    // it; the layout must be in place first.
    if ((groups[LoadGroup::ColumnLayouts] || groups[LoadGroup::HoursRates] || groups[LoadGroup::Currencies]
         || groups[LoadGroup::SupplyKinds])
        && isMinuteView(estimate.view()) && estimate.hooks().refreshMinute)
        estimate.hooks().refreshMinute(true);
    if (window.applyToolSet)
        window.applyToolSet();
    try {
        // A failure to read the current task is ignored, as the settings are already loaded by
        // then.
        estimate.readCurrentTask();
    } catch (const db::Error &) {
    }
    const EnvironmentVariables &variablesAfter = environmentVariables(estimate);
    for (size_t n = 0; n < 100; ++n) {
        // Names and values are compared without outer blanks. One difference among the 100 entries
        // is enough to mark the workbooks, so the search stops there.
        if (variablesAfter.EnvVarNames[n].trimmed() != variablesBefore.EnvVarNames[n].trimmed()
            || variablesAfter.EnvVarValues[n].trimmed() != variablesBefore.EnvVarValues[n].trimmed()) {
            MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
            break;
        }
    }
    // Set only on this path. A part that failed on the way, such as the rate tables, does not
    // clear it.
    outcome.loaded = true;
    return outcome;
}

} // namespace kz
