/*
 * Turns a group's stored workbook into the header values and lines of that group. openGroupSheet
 * unpacks and loads the bytes and defines the estimate's variables as names; readIntelliGroup then
 * recalculates, takes the labelled header cells of sheet 1 and walks sheet 2 from row 3, with
 * groupSheetLine reading the columns of a row. The row helpers do not recalculate, so a caller
 * that hands them its own workbook computes it first. The callbacks into the estimate sit apart in
 * one shared slot, filled before its first use.
 */
#include "intelligroup.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/memory_archive.h"

namespace kz {

namespace {

// Built at the first call, so an installation during start-up finds it ready whatever the order of
// static initialisation.
IntelliGroupServices &servicesSlot()
{
    static IntelliGroupServices services;
    return services;
}

// A header label: its text trimmed, in upper case, equals the message's.
bool labelled(const sheet::Workbook &book, int row, int message)
{
    const QString label = msg(message).trimmed().toUpper();
    // An empty message matches nothing; otherwise a blank cell in column Z would pass for a label.
    return !label.isEmpty() && book.text(1, row, 26).trimmed().toUpper() == label;
}

// A header text: cut to `width`, double quotes as blanks, "0" as nothing.
QString headerText(const sheet::Workbook &book, int row, int width)
{
    QString text = book.text(1, row, 27).trimmed();
    if (text.size() > width) {
        text = text.left(width);
        text.replace(QLatin1Char('"'), QLatin1Char(' '));
    }
    return text == QLatin1String("0") ? QString() : text;
}

// The estimate's variables are names of the sheet, their numbers with ".".
void defineVariables(sheet::Workbook &book, const EstimateVariablePairs &variables)
{
    for (const auto &[name, value] : variables) {
        if (name.trimmed().isEmpty())
            continue;
        QString text = value.trimmed();
        if (DecimalSeparator != QLatin1String("."))
            text.replace(DecimalSeparator, QStringLiteral("."));
        // With a comma as separator "2,5" is defined as 2.5; an empty value becomes 0, so formulas
        // using the name still get a number.
        book.defineName(name.trimmed(), text.isEmpty() ? QStringLiteral("0") : text);
    }
}

} // namespace

void installIntelliGroupServices(IntelliGroupServices services)
{
    servicesSlot() = std::move(services);
}

const IntelliGroupServices &intelliGroupServices()
{
    Q_ASSERT_X(servicesSlot().variables && servicesSlot().writeBack, "intelliGroupServices",
               "installed where the program is composed");
    return servicesSlot();
}

std::shared_ptr<sheet::Workbook> openGroupSheet(const QByteArray &stored, const EstimateVariablePairs &variables)
{
    QByteArray bytes = stored;
    // An archive is unwrapped when it holds exactly one entry; other bytes go to the workbook
    // reader as they came.
    if (const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(stored); entries && entries->size() == 1)
        bytes = entries->front().data;
    auto book = std::make_shared<sheet::Workbook>();
    if (book->fromBytes(bytes) != sheet::SheetError::None)
        return nullptr;
    defineVariables(*book, variables);
    return book;
}

void copyEnvironmentNames(sheet::Workbook &book, const EstimateVariablePairs &variables)
{
    // Without variables the names stay as stored, the stale environment names included.
    if (variables.isEmpty())
        return;
    const QString prefix = msg(2425).toUpper().left(4);
    // Gathered first and deleted afterwards, since the walk goes by number and a deletion would
    // shorten the list under it.
    QStringList stale;
    for (int n = 1; n <= book.nameCount(); ++n)
        if (!prefix.isEmpty() && book.nameAt(n).left(4).toUpper() == prefix)
            stale << book.nameAt(n);
    for (const QString &name : stale) {
        book.defineName(name, QLatin1Char('"') + msg(105) + QLatin1Char('"'));
        book.deleteName(name);
    }
    defineVariables(book, variables);
}

GroupLine groupSheetLine(const sheet::Workbook &book, int row)
{
    GroupLine line;
    line.description = book.text(2, row, 2);
    line.reference = book.text(2, row, 3);
    line.family = book.text(2, row, 4);
    line.supplier = book.text(2, row, 5);
    line.userField = book.text(2, row, 6);
    line.path = folderSlotOf(book.number(2, row, 7));
    line.database = book.text(2, row, 8).trimmed();
    const QString flag = book.text(2, row, 9).trimmed().toUpper();
    const QString no = msg(5030).trimmed().toUpper();
    // If the message reads "Non", the flags "N", "No" and "Non" in either case give "N"; "Oui", an
    // empty cell or another text gives "O".
    line.futureUse = !no.isEmpty() && (flag == no || flag == no.left(1) || flag == no.left(2)) && !flag.isEmpty()
                         ? QStringLiteral("N")
                         : QStringLiteral("O");
    // Columns 15 and 16 are read just for a sub-group, told by the .GRP ending of its database in
    // either case.
    if (line.database.toUpper().endsWith(QLatin1String(".GRP"))) {
        line.handedColumn = book.text(2, row, 15).trimmed().toUpper();
        line.receivingColumn = book.text(2, row, 16).trimmed().toUpper();
    }
    return line;
}

namespace {

bool namesALine(const GroupLine &line)
{
    return !line.description.trimmed().isEmpty() || !line.reference.trimmed().isEmpty() || !line.database.isEmpty();
}

} // namespace

QList<int> groupSheetLineRows(const sheet::Workbook &book)
{
    QList<int> rows;
    if (book.sheetCount() < 2)
        return rows;
    for (int row = kIntelliGroupFirstRow; row <= book.lastRow(2); ++row)
        if (namesALine(groupSheetLine(book, row)))
            rows << row;
    return rows;
}

QList<GroupLine> computedSubGroupLines(const sheet::Workbook &book)
{
    QList<GroupLine> lines;
    if (book.sheetCount() < 2)
        return lines;
    for (int row = kIntelliGroupFirstRow; row <= book.lastRow(2); ++row) {
        const QString shown = book.text(2, row, 1).trimmed();
        const double quantity = book.number(2, row, 1);
        // An empty cell or a numeric 0 drops the row, while a text such as "-" that yields 0
        // stays, because its cell holds no number.
        if (shown.isEmpty() || (quantity == 0 && book.value(2, row, 1).isNumber()))
            continue;
        GroupLine line = groupSheetLine(book, row);
        line.quantity = quantity;
        if (line.description.trimmed().isEmpty() && line.reference.trimmed().isEmpty() && line.database.isEmpty())
            continue;
        lines << line;
    }
    return lines;
}

std::optional<IntelliGroupSheet> readIntelliGroup(const QByteArray &stored, const EstimateVariablePairs &variables,
                                                  bool allLines, int *badRow)
{
    // Reset before anything can fail, so that with an empty result 0 means no workbook and another
    // value is the offending row.
    if (badRow)
        *badRow = 0;
    const std::shared_ptr<sheet::Workbook> book = openGroupSheet(stored, variables);
    if (!book)
        return std::nullopt;
    // Has to follow the definition of the names: with Hauteur at 2,5 a header formula =Hauteur*10
    // gives 25.
    book->recalcAll();
    IntelliGroupSheet sheet;
    sheet.book = book;
    if (labelled(*book, 1, 6608))
        sheet.unit = headerText(*book, 1, 10);
    if (labelled(*book, 2, 5561) && book->number(1, 2, 27) != 0)
        sheet.quantity = book->number(1, 2, 27);
    if (labelled(*book, 3, 4446))
        sheet.designation = headerText(*book, 3, 250);
    if (book->sheetCount() < 2)
        return sheet;
    for (int row = kIntelliGroupFirstRow; row <= book->lastRow(2); ++row) {
        const QString shown = book->text(2, row, 1).trimmed();
        // These two marks let a row through with quantity 0, even without allLines.
        const bool special = shown == QLatin1String("-") || shown.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0;
        double quantity = 0;
        if (!special && !shown.isEmpty()) {
            quantity = book->number(2, row, 1);
            // A 0 may be a true zero or a text: "1 250,5" becomes 1250.5, "0" parses and stays 0,
            // "deux" refuses the whole group.
            if (quantity == 0) {
                // A quantity typed as a text must still read as a number.
                QString text = shown;
                text.remove(QLatin1Char(' '));
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                bool number = false;
                quantity = text.toDouble(&number);
                if (!number) {
                    if (badRow)
                        *badRow = row;
                    return std::nullopt;
                }
            }
        }
        if (quantity == 0 && !special && !allLines)
            continue;
        GroupLine line = groupSheetLine(*book, row);
        line.quantity = quantity;
        // Applies with allLines too: a row naming nothing is dropped even when it has a quantity.
        if (!namesALine(line))
            continue;
        sheet.lines << line;
    }
    return sheet;
}

bool hasGroupSheetLayout(const sheet::Workbook &book)
{
    if (book.sheetCount() != 2)
        return false;
    const auto named = [](const QString &name, int message) {
        const QString wanted = msg(message).trimmed();
        // An empty message matches no sheet, not even one with a blank name.
        return !wanted.isEmpty() && name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    const QString calculation = book.sheetName(1);
    return (named(calculation, 2805) || named(calculation, 5574)) && named(book.sheetName(2), 1054);
}

} // namespace kz
