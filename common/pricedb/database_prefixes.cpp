/*
 * Fills DatabasePrefixTable, which pairs a code with the name of a database. LoadDatabasePrefixes
 * empties the table, then reads "DatePrefix.ini" line by line through parsePrefixLine. Only when
 * that file doesn't exist are the rows taken from the supplier discounts database instead.
 */
#include "database_prefixes.h"

#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QFile>

namespace kz {

QList<DatabasePrefix> DatabasePrefixTable;

namespace {

constexpr int kMaxPrefixLines = 5001;
constexpr int kMaxSupplierRows = 2001;

void prefixesOfSuppliers()
{
    // Without a path for folder 9, or without the discounts file in it, the table simply stays
    // empty.
    if (PathTable.value(9).trimmed().isEmpty())
        return;
    const QString path = findFileAnyCase(withSlash(PathTable.value(9)), QStringLiteral("Remises.rem"));
    if (path.isEmpty())
        return;
    try {
        db::Workspace workspace;
        db::Database discounts = workspace.openDatabase(path, {false, true, {}});
        db::Recordset header = discounts.openTable(QStringLiteral("Header"));
        header.setIndex(QStringLiteral("FABIndex"));
        int rows = 0;
        // The limit counts records read, including those skipped below for their code.
        for (header.moveFirst(); !header.eof() && rows < kMaxSupplierRows; header.moveNext(), ++rows) {
            const QString code = header.value(1).toString().trimmed().toUpper();
            if (code.isEmpty() || code.startsWith(QLatin1Char('?')) || code.startsWith(QLatin1Char('@')))
                continue;
            DatabasePrefixTable << DatabasePrefix{code, QStringLiteral("09 - ") + header.value(2).toString().trimmed()
                                                            + QStringLiteral(" [0101].KZB")};
        }
    } catch (const db::Error &) {
        // The rows read so far stay.
    }
}

} // namespace

// Columns are fixed: the code in the first three characters, the kind at index 4, the designation
// from index 5. "ABC 2Tarif.KZB" gives the code "ABC" and, being of kind 2, "Tarif [0101].KZB". A
// false return leaves `prefix` untouched.
bool parsePrefixLine(const QString &line, DatabasePrefix &prefix)
{
    const QString code = line.left(3).trimmed();
    if (code.size() != 3)
        return false;
    prefix.prefix = code.toUpper();
    const QChar kind = line.size() > 4 ? line.at(4) : QChar();
    prefix.designation = line.mid(5, 255).trimmed();
    if (kind == QLatin1Char('2') || kind == QLatin1Char('3')) {
        // Four characters are taken off as the extension before the dated ending is added; the
        // minimum covers a shorter designation.
        prefix.designation.chop(std::min<qsizetype>(4, prefix.designation.size()));
        prefix.designation += QStringLiteral(" [0101].KZB");
    }
    return true;
}

void LoadDatabasePrefixes()
{
    DatabasePrefixTable.clear();
    const QString path = DataPath + QStringLiteral("DatePrefix.ini");
    if (!QFile::exists(path)) {
        prefixesOfSuppliers();
        return;
    }
    QFile file(path);
    // A file that exists but can't be opened is reported and leaves the table empty, without
    // turning to the suppliers.
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(msg(2527) + QLatin1Char(' ') + path, MessageIcon::Critical, msg(2439));
        return;
    }
    for (int lines = 0; lines < kMaxPrefixLines && !file.atEnd(); ++lines) {
        const QByteArray bytes = file.readLine();
        // The file is ANSI; a line that reads as UTF-8 is taken as such.
        QString line = QString::fromUtf8(bytes);
        // The encoding is decided for each line separately, so one ANSI line doesn't affect how
        // the others are read.
        if (line.contains(QChar::ReplacementCharacter))
            line = AnsiText(bytes);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        DatabasePrefix prefix;
        if (parsePrefixLine(line, prefix))
            DatabasePrefixTable << prefix;
    }
}

} // namespace kz
