/*
 * Turns the first sheet of a tender workbook into a new estimate database. The sheet is first
 * copied into bounded rows, then the rows are checked and planned as task records in memory, and
 * only then is a database created and filled in one transaction. A refusal or cancellation
 * therefore comes before any file is touched. The database is built under a temporary name and
 * renamed to the target at the end. Tasks carry 16-digit codes whose pairs of hex digits give
 * their place in the outline, and the detail rows of a working copy are tied to tasks through
 * these codes.
 */
#include "tender_import.h"

#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/row_memo.h"
#include "common/message_table.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <variant>

namespace kz {

namespace {

// The first two tasks have fixed codes because their rows are updated in the new database; later
// tasks are inserted.
constexpr char kFirstTask[] = "0100000000000000";
constexpr char kSecondTask[] = "0101000000000000";
// A code is eight pairs of hex digits, one for each level of the outline; the pairs below a task's
// own level are "00".
constexpr int kPairs = 8;
// Highest number a pair may take, so a level holds up to 254 tasks under one parent.
constexpr int kLastPair = 0xFE;
constexpr QChar CR(13);

// Texts of the bounds read from outside.
constexpr int kTextCutNotice = 9860;      // "Des textes trop longs ont été coupés à %1 caractères."
constexpr int kTooManyRows = 9861;        // "Le fichier compte trop de lignes (%1 au plus)."
constexpr int kNumberOutOfBounds = 9862;  // "La quantité de la ligne %1 n'est pas un nombre admis."
constexpr int kEngineFailure = 9863;      // "Le devis n'a pas pu être construit :"

QString rowEnd(int row)
{
    return QLatin1Char(' ') + QString::number(row) + QLatin1Char('.');
}

QString cut(const QString &text, int length)
{
    return text.left(length);
}

struct TaskRecord
{
    QString code;
    int level = 0;            // the marker's level (the first row 0, the second 1)
    // 0 for an ordinary task, 1 for the first row of a run of option rows, 3 for the option rows
    // that follow it.
    int option = 0;           // WPRIsAnOption
    // Counts from 0 in the order of the sheet.
    int position = 0;
    QString label, unit;
    double quantity = 0;
    QString thirdLines, memo;
};

// Counts the pairs in use, which is one more than TaskRecord::level: "0100000000000000" gives 1
// although the first task has level 0. Compare its results only with each other.
int codeLevel(const QString &code)
{
    int level = 0;
    while (level < kPairs && code.mid(level * 2, 2) != QLatin1String("00"))
        ++level;
    return level;
}

// The row's block: the row and those after it up to the next row with a
// marker, trailing rows without description dropped (the row itself stays).
std::pair<size_t, size_t> blockOf(const std::vector<TenderRow> &rows, size_t first)
{
    size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1].marker.isEmpty())
        ++last;
    while (last > first && rows[last].text.trimmed().isEmpty())
        --last;
    return {first, last};
}

// Builds two forms of the same block: a plain text of at most 210 characters for the task and a
// memo that keeps the look of each row.
void fillTaskTexts(TaskRecord &task, const std::vector<TenderRow> &rows, size_t first)
{
    const auto [from, to] = blockOf(rows, first);
    RowMemo memo;
    memo.rows.clear();
    QString third;
    for (size_t i = from; i <= to; ++i) {
        const TenderRow &row = rows[i];
        BillRowLook look;
        look.text = row.text;
        look.horizontalAlignment = row.horizontalAlignment;
        // True is written as -1 in the look's flags, here and below.
        look.wordWrap = row.wrap ? -1 : 0;
        look.verticalAlignment = row.verticalAlignment;
        look.orientation = row.orientation;
        // Without a font name in the sheet, the look keeps its own default.
        if (!row.fontName.isEmpty())
            look.fontName = row.fontName;
        look.fontSize = row.fontSize;
        look.bold = row.bold ? -1 : 0;
        look.italic = row.italic ? -1 : 0;
        look.underline = row.underline ? -1 : 0;
        look.strikeOut = row.strikeOut ? -1 : 0;
        look.colour = row.colour;
        memo.rows.push_back(look);
        // The first row's number is left out because it becomes the task's label.
        if (i > from)
            memo.firstColumnTexts << row.number;
        // Stops collecting once there is more than enough for the cut to 210 below, so a long
        // block does not build a long string.
        if (third.size() < 240)
            third += row.text.trimmed() + QStringLiteral("\r\n");
    }
    task.thirdLines = third.left(210);
    task.memo = rowMemoField(formatRowMemo(memo));
}

// Joins the label and the text within 210 characters. A label of 15 leaves 210 - 18 = 192 for the
// text. A label read back from the database may be longer, so the width is held to at least 1 and
// the whole is cut again.
QString headerText(const TaskRecord &task)
{
    const QString lead = task.label + QStringLiteral(" - ");
    // A copy goes to CutTextToWidth, so the task's own text stays as it is.
    QString text = task.thirdLines;
    return (lead + CutTextToWidth(text, std::max(1, 210 - int(lead.size())))).left(210);
}

// Carries a refusal or a cancellation out of the planning; a cancellation has an empty message.
struct Refusal
{
    TenderImportResult::Outcome outcome;
    QString message;
};

// Pass 1 in memory: the task records and the task each detail row belongs to.
std::variant<Refusal, std::vector<TaskRecord>> planTasks(const TenderSheet &sheet, const TenderProgress &progress,
                                                         std::vector<QString> &detailTask)
{
    const std::vector<TenderRow> &rows = sheet.rows;
    // Parallel to the rows: the code stays empty for a row that is not a detail row of a working
    // copy.
    detailTask.assign(rows.size(), QString());
    // Holds for an empty sheet as well, so the rows are known to be non-empty from here on.
    if (std::none_of(rows.begin(), rows.end(), [](const TenderRow &r) { return r.marker == QLatin1String("1"); }))
        return Refusal{TenderImportResult::Outcome::Refused, msg(6506)};
    std::vector<TaskRecord> tasks;
    // Detail rows that come before any task row are given to the first task.
    QString lastCode = QString::fromLatin1(kFirstTask);
    bool seenOther = false, seenZero = false;
    bool previousOption = false;
    int optionHeadLevel = 0;
    const int lastRow = rows.empty() ? 0 : rows.back().row;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TenderRow &row = rows[i];
        // Detail rows are skipped before their marker is looked at, so a marker on one never
        // creates a task or counts as the first row.
        if (sheet.workingCopy && row.detail) {
            detailTask[i] = lastCode;
            continue;
        }
        if (progress.cancelled && progress.cancelled())
            return Refusal{TenderImportResult::Outcome::Cancelled, {}};
        if (progress.status)
            progress.status(msg(6393) + QLatin1Char(' ') + QString::number(row.row) + QLatin1Char('/') +
                            QString::number(lastRow));
        const QString &marker = row.marker;
        // Set even when the row has no marker, so a "0" is accepted only on the very first row
        // that is not a detail row. A blank row ahead of it is enough to have it refused.
        const bool first = !seenOther;
        seenOther = true;
        if (marker.isEmpty())
            continue;
        if (marker == QLatin1String("0")) {
            if (first) {
                seenZero = true;
                continue;
            }
            return Refusal{TenderImportResult::Outcome::Refused,
                           seenZero ? msg(2168) + CR + msg(1571) + rowEnd(row.row)
                                    : msg(4093) + CR + msg(1570) + rowEnd(row.row)};
        }
        bool option = false;
        int level = 0;
        if (marker.size() == 1 && marker[0] >= u'1' && marker[0] <= u'7') {
            level = marker[0].unicode() - u'0';
        } else if (marker.size() == 2 && marker[0] == u'O' && marker[1] >= u'1' && marker[1] <= u'7') {
            option = true;
            level = marker[1].unicode() - u'0';
        } else if (marker == QLatin1String("O0")) {
            return Refusal{TenderImportResult::Outcome::Refused, msg(6505) + CR + msg(1572) + rowEnd(row.row)};
        } else {
            return Refusal{TenderImportResult::Outcome::Refused, msg(4050) + QLatin1Char(' ') + marker.left(20) +
                                                                     QLatin1Char(' ') + msg(776) + rowEnd(row.row)};
        }
        // Called once the marker is known to be valid, but before the level and option rules, so a
        // row refused below has already been previewed.
        if (progress.preview)
            progress.preview(i);
        TaskRecord task;
        task.position = int(tasks.size());
        // The first task row becomes level 0 whatever its marker says. A first row marked "3"
        // followed by one marked "2" is therefore refused, since 2 is more than 0 + 1.
        if (tasks.empty()) {
            task.code = QString::fromLatin1(kFirstTask);
            task.level = 0;
        } else if (tasks.size() == 1) {
            if (level > tasks.back().level + 1)
                return Refusal{TenderImportResult::Outcome::Refused, msg(6558) + rowEnd(row.row)};
            task.code = QString::fromLatin1(kSecondTask);
            task.level = 1;
        } else {
            // The outline may go down one level at a time but back up by any number: 3 after 1 is
            // refused, 1 after 3 is accepted.
            if (level > tasks.back().level + 1)
                return Refusal{TenderImportResult::Outcome::Refused, msg(6558) + rowEnd(row.row)};
            QString code = tasks.back().code;
            bool ok = false;
            // The new code is the previous one with the pair at this level raised by one. After
            // "0102010000000000", a row of level 1 gives "0103000000000000" and a row of level 3
            // gives "0102010100000000".
            const int pair = code.mid(level * 2, 2).toInt(&ok, 16) + 1;
            if (pair > kLastPair)
                return Refusal{TenderImportResult::Outcome::Refused, msg(6563) + CR + msg(2528) + rowEnd(row.row)};
            code.replace(level * 2, 2, QStringLiteral("%1").arg(pair, 2, 16, QLatin1Char('0')).toUpper());
            // Clears the deeper pairs, which still hold the numbers of the previous branch.
            for (int p = level + 1; p < kPairs; ++p)
                code.replace(p * 2, 2, QStringLiteral("00"));
            task.code = code;
            task.level = level;
        }
        // The first row of a run of options must have no quantity. Its level is kept to judge the
        // row that ends the run.
        if (option && !previousOption) {
            if (row.quantity != 0)
                return Refusal{TenderImportResult::Outcome::Refused, msg(6539) + CR + CR + msg(2528) + rowEnd(row.row)};
            task.option = 1;
            optionHeadLevel = task.level;
        } else if (option) {
            task.option = 3;
        } else if (previousOption && task.level > optionHeadLevel) {
            // An ordinary task may not hang below an option: after "O2", a "3" is refused and a
            // "2" is accepted.
            return Refusal{TenderImportResult::Outcome::Refused, msg(6538) + CR + CR + msg(2528) + rowEnd(row.row)};
        }
        // Rows without a marker never reach this line, so description rows between two options do
        // not end the run.
        previousOption = option;
        task.label = cut(row.number.trimmed(), 15);
        task.unit = cut(row.unit.trimmed(), 10);
        task.quantity = row.quantity;
        fillTaskTexts(task, rows, i);
        lastCode = task.code;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Updates one of the two tasks already in the database or inserts a new one. Prices and
// coefficients are set to 0 and the forced values to null.
void writeTask(db::Database &database, const TaskRecord &task, bool added)
{
    // Both statements name these ten columns in this order and take the code as the eleventh
    // parameter, so a change here must be made in both.
    const db::Params values = {task.option,    task.position, task.label,      task.unit,     task.quantity,
                               task.thirdLines, task.memo,    db::Value(),     db::Value(),   db::Value()};
    if (!added) {
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = ?, WPRPosOnScreen = ?, WPRLabel = ?, "
                                        "WPRUnit = ?, WPRQuantity = ?, WPRThirdLines = ?, WPRDataMemo = ?, "
                                        "WPRForcedPricePerUnit = ?, WPRForcedTotalPrice = ?, WPRForcedCoeff = ?, "
                                        "WPRPricePerUnit = 0, WPRtotalPrice = 0, WPRCoeff = 0, WPRIsAMinute = 0, "
                                        "WPRByTotal = 0, WPRForcedMode = 0 WHERE WPRIndex = ?"),
                         values + db::Params{task.code});
        return;
    }
    database.execute(QStringLiteral("INSERT INTO WordProc (WPRIsAnOption, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                    "WPRQuantity, WPRThirdLines, WPRDataMemo, WPRForcedPricePerUnit, "
                                    "WPRForcedTotalPrice, WPRForcedCoeff, WPRIndex, WPRPricePerUnit, WPRtotalPrice, "
                                    "WPRCoeff, WPRWholeMinuteIndex, WPRIsAMinute, WPRByTotal, WPRForcedMode) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0)"),
                     values + db::Params{task.code});
}

// Writes one line with its prices, times and totals at 0, and its coefficients and both KSP
// factors at 1.
void insertLine(db::Database &database, const QString &task, int line, const QString &description,
                const QString &unit, double quantity, const QString &reference, const QString &freeField)
{
    database.execute(
        QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, IndexForWholeMinute, Description, Unit, Quantity, "
                       "TimeUnit, Supplier, Reference, Familly, UserDefinedField, DatabaseSource, PricePerUnit, "
                       "LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TotalSupply, TimePerUnit, TimeKind, "
                       "CoeffOnTime, TotalTime, TotalAmountForTime, TotalCost, ArticleDate, AlterDate, FreeField, "
                       "KSPForSupply, KSPForTime, LineSellingPrice, FreeDouble1, FreeDouble2) VALUES (?, ?, 0, ?, ?, "
                       "?, '', '', ?, '', '', '', 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, ?, 1, 1, 0, 0, 0)"),
        {task, line, description, unit, quantity, reference, freeField});
}

// Passes 2 and 3 and the options, inside one transaction of `workspace`.
void writeEstimate(db::Database &database, const TenderSheet &sheet, const std::vector<TaskRecord> &tasks,
                   const std::vector<QString> &detailTask, const QString &tenderPath)
{
    for (size_t i = 0; i < tasks.size(); ++i)
        writeTask(database, tasks[i], i >= 2);
    // Done before the inserts below, so no line that came with the new database remains among
    // those of the tender.
    database.execute(QStringLiteral("DELETE FROM Minute"));

    // Header lines and quantities: tasks in code order, each compared with the next.
    std::vector<const TaskRecord *> ordered;
    for (const TaskRecord &task : tasks)
        ordered.push_back(&task);
    // A tender with one task row leaves the database's second task as it is; it gets its lines too.
    TaskRecord keptSecond;
    if (tasks.size() == 1) {
        // Kept out of `tasks`, so its WordProc row is not overwritten; only its label and text are
        // read, for the header line.
        keptSecond.code = QString::fromLatin1(kSecondTask);
        db::Recordset kept = database.openRecordset(QStringLiteral("SELECT WPRLabel, WPRThirdLines FROM WordProc WHERE WPRIndex = ?"),
                                                    {keptSecond.code});
        if (!kept.eof()) {
            keptSecond.label = kept.value(u"WPRLabel").toString();
            keptSecond.thirdLines = kept.value(u"WPRThirdLines").toString();
        }
        ordered.push_back(&keptSecond);
    }
    // The codes have equal length and use upper-case digits, so comparing them as text puts a
    // parent directly before its first child.
    std::sort(ordered.begin(), ordered.end(), [](const TaskRecord *a, const TaskRecord *b) { return a->code < b->code; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        const TaskRecord &task = *ordered[i];
        // The last task is compared with 0 and is therefore always one that receives lines.
        const int nextLevel = i + 1 < ordered.size() ? codeLevel(ordered[i + 1]->code) : 0;
        // A deeper next code means that this task has children: it gets no lines here. Its
        // quantity becomes 0 as the head of an option and 1 if none was given. With "01", "0101"
        // and "010101", only the last gets lines.
        if (codeLevel(task.code) < nextLevel) {
            if (task.option == 1)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"), {task.code});
            else if (task.quantity <= 0 && &task != &keptSecond)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 1 WHERE WPRIndex = ?"), {task.code});
            continue;
        }
        insertLine(database, task.code, 0, headerText(task), {}, 0, {}, {});
        // An empty first line under the header; a detail line numbered 1 replaces it.
        insertLine(database, task.code, 1, {}, {}, 0, {}, {});
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = ? WHERE WPRIndex = ?"), {true, task.code});
        if (task.option == 1)
            database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"), {task.code});
    }

    // Detail lines of a working copy.
    if (sheet.workingCopy) {
        // Empty at first and so unlike any task code, which makes the first detail row start a new
        // task.
        QString current;
        bool started = false;
        int line = 1;
        for (size_t i = 0; i < sheet.rows.size(); ++i) {
            const TenderRow &row = sheet.rows[i];
            if (!row.detail)
                continue;
            if (detailTask[i] != current) {
                current = detailTask[i];
                started = false;
                line = 1;
            }
            // Lines begin at the task's first detail row with a marker. Unmarked detail rows
            // directly below the task row are already part of its description, because blockOf
            // stops only at a marker.
            if (!row.marker.isEmpty())
                started = true;
            if (!started)
                continue;
            // Ten fixed positions, of which index 4 marks italic, 5 bold and 6 underline.
            QString freeField(10, QLatin1Char(' '));
            if (row.italic)
                freeField[4] = u'X';
            if (row.bold)
                freeField[5] = u'X';
            if (row.underline)
                freeField[6] = u'X';
            const QStringList pieces = splitTenderDescription(row.text);
            // The line number runs on across the pieces, so a row split in three takes three
            // numbers and the next row follows on.
            for (int p = 0; p < pieces.size(); ++p, ++line) {
                database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                                 {current, line});
                // Only the first piece carries the unit, quantity and reference, so the quantity
                // is entered once however many lines the text takes.
                if (p == 0)
                    insertLine(database, current, line, pieces[p], cut(row.unit, 10), row.quantity, cut(row.number, 50),
                               freeField);
                else
                    insertLine(database, current, line, pieces[p], {}, 0, {}, freeField);
            }
        }
    }

    const QFileInfo tender(tenderPath);
    // Takes off the last four characters, so "Lot.xls" gives "LotDET.TXT"; a shorter name gives an
    // empty base.
    const QString base = tender.fileName().left(std::max<qsizetype>(0, tender.fileName().size() - 4));
    // Removed first so that each label ends with one row, whatever the new database held.
    database.execute(QStringLiteral("DELETE FROM OptionsTextTable WHERE OptionTextLabel = ? OR OptionTextLabel = ?"),
                     {QStringLiteral("SCRIBE_FileName"), QStringLiteral("SCRIBE_PathName")});
    database.execute(QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) VALUES (?, ?)"),
                     {QStringLiteral("SCRIBE_FileName"), cut(base + QStringLiteral("DET.TXT"), 250)});
    database.execute(QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) VALUES (?, ?)"),
                     {QStringLiteral("SCRIBE_PathName"),
                      cut(QDir::toNativeSeparators(tender.absolutePath() + QLatin1Char('/')), 250)});
}

// QRgb keeps red in the higher bits and blue in the lowest, so its raw value cannot be stored
// here. Pure red gives 255 and white 16777215; alpha is dropped.
int toInt(QRgb colour)
{
    // The control's colour number: red + 256 × green + 65536 × blue.
    return qRed(colour) + 256 * qGreen(colour) + 65536 * qBlue(colour);
}

} // namespace

// Splits a text into pieces of at most 250 characters, at a blank where possible. A text of up to
// 250 comes back as one piece, and so does an empty one, so each row yields at least one line.
QStringList splitTenderDescription(const QString &text)
{
    QStringList pieces;
    QString rest = text;
    while (rest.size() >= 251) {
        int blank = -1;
        // Finds the last blank at an index from 124 to 248. An earlier blank is ignored, as it
        // would leave a very short piece; the text is then cut at 250.
        for (int k = int(rest.size()) - 1; k >= 124; --k) {
            if (rest[k] == u' ' && k < 249) {
                blank = k;
                break;
            }
        }
        if (blank > 0) {
            pieces << rest.left(blank);
            // The blank itself goes with the trimming, and the rest is held to 255 characters. 600
            // letters without a blank thus give pieces of 250, 250 and 5.
            rest = rest.mid(blank).trimmed().left(255);
        } else {
            pieces << rest.left(250);
            rest = rest.mid(250).trimmed().left(255);
        }
    }
    pieces << rest;
    return pieces;
}

// Reads the first sheet into rows with bounded length, count and quantity. A workbook without
// sheets gives an empty result that is not marked as refused; the planning then refuses it for
// want of a "1" marker.
TenderSheet readTenderSheet(const sheet::Workbook &book, bool workingCopy)
{
    TenderSheet sheet;
    sheet.workingCopy = workingCopy;
    if (book.sheetCount() < 1)
        return sheet;
    // The first row of a working copy is passed over.
    const int first = workingCopy ? 2 : 1;
    const int last = book.lastRow(1);
    // Checked before any cell is read, so an oversized sheet costs no reading.
    if (last - first + 1 > kTenderMaxRows) {
        sheet.refused = true;
        sheet.refusal = msg(kTooManyRows).arg(kTenderMaxRows);
        return sheet;
    }
    const int offset = workingCopy ? 9 : 0;   // the marking columns 2 to 10 of a working copy
    bool textCut = false;
    // Cuts a long text and remembers that it did, so one notice covers all the cells.
    auto read = [&](int row, int column) {
        QString text = book.text(1, row, column);
        if (text.size() > kTenderMaxTextLength) {
            text.truncate(kTenderMaxTextLength);
            textCut = true;
        }
        return text;
    };
    // The last row can lie before the first, and a negative number turned into size_t would ask
    // for an enormous reservation.
    sheet.rows.reserve(size_t(std::max(0, last - first + 1)));
    for (int r = first; r <= last; ++r) {
        TenderRow row;
        // Counts from 1 at the first row read, so in a working copy it is one less than the row of
        // the sheet. The messages use this number.
        row.row = r - first + 1;
        // Trimmed and in upper case, so " o2" is read as "O2" by the planning.
        row.marker = read(r, 1).trimmed().toUpper();
        row.number = read(r, 2 + offset);
        row.text = read(r, 3 + offset);
        row.unit = read(r, 4 + offset);
        // A quantity typed as text is not converted; the row keeps its default.
        if (book.cellType(1, r, 5 + offset) == sheet::CellType::Number) {
            const double quantity = book.number(1, r, 5 + offset);
            // The finite test is needed separately, since a comparison with NaN is false and would
            // let it through.
            if (!std::isfinite(quantity) || std::abs(quantity) > kTenderMaxQuantity) {
                sheet.refused = true;
                sheet.refusal = msg(kNumberOutOfBounds).arg(row.row);
                sheet.rows.clear();
                return sheet;
            }
            row.quantity = quantity;
        }
        row.detail = workingCopy && book.text(1, r, 20).trimmed().compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
        // The look of the row is taken from its description cell alone.
        const sheet::CellFormat format = book.format(1, r, 3 + offset);
        row.italic = format.italic;
        row.bold = format.bold;
        row.underline = format.underline;
        row.strikeOut = format.strikeOut;
        row.horizontalAlignment = int(format.horizontal);
        row.verticalAlignment = int(format.vertical);
        row.orientation = format.orientation;
        row.wrap = format.wrapText;
        row.fontName = format.fontName.left(64);
        // A size of zero or less is replaced by 200.
        row.fontSize = format.fontSize > 0 ? format.fontSize : 200;
        row.colour = toInt(format.fontColor);
        sheet.rows.push_back(std::move(row));
    }
    if (textCut)
        sheet.notices << msg(kTextCutNotice).arg(kTenderMaxTextLength);
    return sheet;
}

// Runs the planning and then the writing, and reports the outcome as a result. Database errors are
// caught here; the target path is not written until the final rename.
TenderImportResult buildEstimateFromTender(const TenderSheet &sheet, const QString &tenderPath, const QString &target,
                                           const TenderProgress &progress)
{
    using Outcome = TenderImportResult::Outcome;
    if (sheet.refused)
        return {Outcome::Refused, sheet.refusal};
    std::vector<QString> detailTask;
    auto planned = planTasks(sheet, progress, detailTask);
    if (const Refusal *refusal = std::get_if<Refusal>(&planned))
        return {refusal->outcome, refusal->message};
    const std::vector<TaskRecord> &tasks = std::get<std::vector<TaskRecord>>(planned);

    // Lies in the target's folder, so the rename does not have to cross to another drive. A file
    // left there by an earlier run is removed first.
    const QString temporary = target + QStringLiteral(".import");
    QFile::remove(temporary);
    try {
        if (progress.status)
            progress.status(msg(1859));
        CreateEstimateDatabase(temporary, true, false, false);
        if (progress.status)
            progress.status(msg(1857));
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(temporary, db::OpenOptions{true, false, {}});
        {
            // The guard has its own scope, so the transaction is over before the database is
            // closed.
            db::TransactionGuard transaction(workspace);
            writeEstimate(database, sheet, tasks, detailTask, tenderPath);
            transaction.commit();
        }
        // Closed before the rename, so the file is no longer in use when it moves.
        database.close();
    } catch (const db::Error &error) {
        // By the time the handler runs, the database and workspace objects of the try block have
        // been destroyed, so they no longer hold the file.
        QFile::remove(temporary);
        return {Outcome::Failed, msg(kEngineFailure) + QLatin1Char(' ') + error.description()};
    }
    if (!sys::renameDurably(temporary, target)) {
        QFile::remove(temporary);
        return {Outcome::Failed, msg(4156) + CR + msg(2235)};
    }
    return {Outcome::Built, {}};
}

// Returns the row at `index` and the unmarked rows after it, eight at most; an index past the end
// gives an empty list. Blank rows at the end are kept, unlike in blockOf. The pointers lead into
// sheet.rows and hold only while that vector is unchanged.
std::vector<const TenderRow *> tenderPreviewBlock(const TenderSheet &sheet, size_t index)
{
    std::vector<const TenderRow *> block;
    for (size_t i = index; i < sheet.rows.size() && block.size() < 8; ++i) {
        if (i > index && !sheet.rows[i].marker.isEmpty())
            break;
        block.push_back(&sheet.rows[i]);
    }
    return block;
}

} // namespace kz
