/*
 * Turns rows chosen in a workbook into a text file of group blocks and reads such a file back. The
 * writer takes the headings from row 1 of the sheet, and the heading of each column decides which
 * keyword line its cells give. The reader recognises the lines by the same keywords, which come
 * from the message table, so both sides need the same language loaded. Variable lines are written
 * but not kept by the reader.
 */
#include "group_choice_file.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace kz {

namespace {

constexpr int kVariableWord = 613;
// Both ends are included: 26 variable headings, which follow the three fixed ones in the pick
// list.
constexpr int kFirstVariableHeading = 614, kLastVariableHeading = 639;
constexpr int kLastColumn = 256;
constexpr int kMaxValueLength = 255;
const QString kEndOfBlock = QStringLiteral("---END GROUP---");

// A number written the local way, with `decimals` decimals.
QString localNumber(double value, int decimals)
{
    return DotToDecimalSeparator(QString::number(value, 'f', decimals));
}

// A number typed the local way ("12,5" with a decimal comma); nothing for any other text.
std::optional<double> readLocalNumber(const QString &text)
{
    QString dotted = text.trimmed();
    // Only the local separator is turned into a dot, so with a comma as separator both "12,5" and
    // "12.5" are read as 12.5.
    if (!DecimalSeparator.isEmpty() && DecimalSeparator != QLatin1String("."))
        dotted.replace(DecimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double value = dotted.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

bool isVariableHeading(const QString &heading)
{
    // An empty message text would leave a single blank to look for and make a variable of every
    // heading of two words, hence the test for an empty word.
    const QString word = msg(kVariableWord);
    return !word.isEmpty() && heading.contains(word + QLatin1Char(' '));
}

// The variable line of a cell holding name "=" value.
std::optional<QString> variableLine(const QString &cell)
{
    const qsizetype equal = cell.indexOf(QLatin1Char('='));
    // Covers a cell without "=" (-1) and one that starts with it (0), which has no name.
    if (equal < 1)
        return std::nullopt;
    const QString name = cell.left(equal).trimmed();
    QString value = cell.mid(equal + 1).trimmed();
    const QString keyword = groupChoiceKeyword(kGroupVariableKeyword);
    // An opening quote makes the value a text, whatever follows it. The next quote becomes a blank
    // and the ends are trimmed: "rouge" in quotes gives rouge, and a quote in the middle leaves
    // its blank there. Without an opening quote the value must read as a number, or the cell gives
    // no line.
    if (value.startsWith(QLatin1Char('"'))) {
        value = value.mid(1).trimmed();
        const qsizetype quote = value.indexOf(QLatin1Char('"'));
        if (quote >= 0)
            value[quote] = QLatin1Char(' ');
        return keyword + QStringLiteral("TEXT:") + name + QLatin1Char('=') + value.trimmed();
    }
    const std::optional<double> number = readLocalNumber(value);
    if (!number)
        return std::nullopt;
    return keyword + QStringLiteral("NUMBER:") + name + QLatin1Char('=') + localNumber(*number, 5);
}

// The value of a line: the trimmed text after its first "]".
QString lineValue(const QString &line)
{
    // Only the first "]" counts, as it ends the keyword: a name such as "Bandes [joint]" keeps its
    // own brackets.
    const qsizetype bracket = line.indexOf(QLatin1Char(']'));
    return (bracket >= 0 ? line.mid(bracket + 1) : line).trimmed().left(kMaxValueLength);
}

} // namespace

QStringList groupImportHeadings()
{
    QStringList headings = {msg(kGroupReferenceHeading), msg(kGroupNameHeading), msg(kGroupQuantityHeading)};
    for (int message = kFirstVariableHeading; message <= kLastVariableHeading; ++message)
        headings << msg(message);
    return headings;
}

QString groupChoiceFileName()
{
    return TempPath + QStringLiteral("XLGrp.TMP");
}

QString groupChoiceKeyword(int message)
{
    const QString text = msg(message);
    // A message that already holds "]" is taken as it is. Either way the keyword contains a "]",
    // on which lineValue relies to find the start of the value.
    return text.contains(QLatin1Char(']')) ? text : QLatin1Char('[') + text + QLatin1Char(']');
}

std::optional<QString> groupChoiceLine(const QString &heading, const sheet::Workbook &book, int sheet, int row,
                                       int column)
{
    // Tested first, because an empty heading would equal any message whose text is empty.
    if (heading.isEmpty())
        return std::nullopt;
    if (heading == msg(kGroupReferenceHeading))
        return groupChoiceKeyword(kGroupReferenceKeyword) + book.text(sheet, row, column);
    if (heading == msg(kGroupNameHeading))
        return groupChoiceKeyword(kGroupNameKeyword) + book.text(sheet, row, column);
    // The quantity is read as a number and not as the text shown: 12.5 gives "12,50" with a
    // decimal comma, and a cell holding words gives "0,00".
    if (heading == msg(kGroupQuantityHeading))
        return groupChoiceKeyword(kGroupQuantityKeyword) + localNumber(book.number(sheet, row, column), 2);
    if (isVariableHeading(heading))
        return variableLine(book.text(sheet, row, column));
    return std::nullopt;
}

bool writeGroupChoiceFile(const QString &path, const sheet::Workbook &book, int sheet,
                          const std::vector<WholeRowArea> &areas, QString &error)
{
    // QSaveFile writes beside the target and replaces it only on commit, so each early return
    // leaves a former file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    QStringList headings;
    for (int column = 1; column <= kLastColumn; ++column)
        headings << book.text(sheet, 1, column);
    QTextStream out(&file);
    for (const WholeRowArea &area : areas) {
        for (int row = area.firstRow; row <= area.lastRow; ++row) {
            for (int column = 1; column <= kLastColumn; ++column)
                if (const std::optional<QString> line = groupChoiceLine(headings[column - 1], book, sheet, row, column))
                    out << *line << '\n';
            // Written even for a row that gave no line, so the number of blocks equals the number
            // of chosen rows.
            out << kEndOfBlock << '\n';
        }
    }
    // The stream keeps text in its own buffer: without the flush the status could miss a write
    // error, and the commit could miss the last lines.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        error = file.errorString();
        return false;
    }
    if (!sys::commitDurably(file, &error))
        return false;
    return true;
}

std::optional<QList<GroupChoice>> readGroupChoiceFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString reference = groupChoiceKeyword(kGroupReferenceKeyword);
    const QString name = groupChoiceKeyword(kGroupNameKeyword);
    const QString quantity = groupChoiceKeyword(kGroupQuantityKeyword);
    QList<GroupChoice> choices;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // A new choice for each block, so nothing carries over from the block before. A last block
        // without its end line is still added when the file ends.
        GroupChoice choice;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.trimmed() == kEndOfBlock)
                break;
            // The keyword is matched in either case but must start the line. A later line of the
            // same kind replaces the earlier one; other lines, variables included, are skipped.
            if (line.startsWith(reference, Qt::CaseInsensitive))
                choice.reference = lineValue(line);
            else if (line.startsWith(name, Qt::CaseInsensitive))
                choice.name = lineValue(line);
            else if (line.startsWith(quantity, Qt::CaseInsensitive))
                choice.quantity = lineValue(line);
        }
        choices << choice;
    }
    return choices;
}

} // namespace kz
