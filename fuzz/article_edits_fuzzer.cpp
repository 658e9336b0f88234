// The article browser in edit mode: what a user types into its grid and the
// tools that write (a new article, deleted ones, an attached text or sheet,
// a sheet's results, an extended column's name and options, the supplier
// code, the lock, a move into a virtual database), in any order and with any
// text, written into a price list, a virtual and an extended database made as
// the program makes them. Never a crash; the database opens again afterwards
// and holds the articles added less the ones deleted.
//
// The input is a script, one action a line, its fields separated by tabs:
//     first line      the database: "tarif", "virtual" or "extended"
//     W row col text  the text typed into a cell of a page row, the row written
//     A               a new article
//     D row           the article of the row selected and deleted
//     S row p d t     a calculation sheet's price, discount and time stored
//     T row text      an attached text stored; X row bytes: a sheet (kind 0)
//     C row 0|1       the attached text (0) or sheet (1) emptied
//     N col name      an extended column renamed;  O n 0|1: an option set
//     P code          the supplier code typed;  L 0|1: the lock asked
//     V row line text a record of the row, its line changed, moved in (virtual)
//     I index         the page sorted by index 0 to 4
#include "fuzz/article_browser_scene.h"
#include "fuzz/sql_script.h"

#include <QFile>

#include <algorithm>

using namespace kz;
using namespace kz::fuzz;

namespace {

// The three databases, made once from the read target's seeds (scripts of
// databases the program made) and copied before each input.
QString seedDatabase(const QString &kind)
{
    static QHash<QString, QString> made;
    if (const auto found = made.constFind(kind); found != made.cend())
        return *found;
    const QString script = QStringLiteral(KZ_SOURCE_DIR "/fuzz/corpus/article_database_fuzzer/") + kind
                           + QStringLiteral(".sql");
    const QString path = scratchFolder() + QStringLiteral("seed-") + kind
                         + (kind == QLatin1String("virtual") ? QStringLiteral(".vdb") : QStringLiteral(".kzb"));
    if (!databaseFromInput(path, readFile(script))) {
        std::fprintf(stderr, "cannot build the seed database %s\n", qPrintable(script));
        std::abort();
    }
    made.insert(kind, path);
    return path;
}

int number(const QByteArrayList &fields, int at, int modulo)
{
    if (fields.size() <= at || modulo <= 0)
        return 0;
    return int(std::abs(fields[at].toLongLong() % modulo));
}

double real(const QByteArrayList &fields, int at)
{
    return fields.size() > at ? fields[at].toDouble() : 0;
}

QString text(const QByteArrayList &fields, int at)
{
    return fields.size() > at ? QString::fromUtf8(fields[at]) : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ScriptedPrompts &prompts = articleBrowserScene();
    const QByteArrayList lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    const QString kind = lines.value(0).trimmed() == "virtual"    ? QStringLiteral("virtual")
                         : lines.value(0).trimmed() == "extended" ? QStringLiteral("extended")
                                                                  : QStringLiteral("tarif");
    const QString path =
        scratchFolder() + (kind == QLatin1String("virtual") ? QStringLiteral("Favoris.vdb") : QStringLiteral("Tarif.kzb"));
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (!QFile::copy(seedDatabase(kind), path))
        std::abort();

    ArticleBrowserCore core;
    KZ_FUZZ_CHECK(core.open(path, 1));
    core.setDisplayMode(1);
    core.sizeColumns({}, true);
    const int before = core.recordCount();
    int added = 0, deleted = 0;
    for (qsizetype n = 1; n < std::min<qsizetype>(lines.size(), 64); ++n) {
        const QByteArrayList fields = lines[n].split('\t');
        if (fields.isEmpty() || fields[0].isEmpty())
            continue;
        const int row = 1 + number(fields, 1, std::max(core.rowCount(), 1));
        switch (fields[0][0]) {
        case 'W':
            if (row <= core.rowCount()) {
                QStringList cells = core.page()[row - 1].cells;
                const int column = number(fields, 2, core.gridColumns() + 1);
                while (cells.size() <= column)
                    cells << QString();
                cells[column] = text(fields, 3);
                core.writeRow(row, cells);
            }
            break;
        case 'A':
            if (core.addArticle() > 0)
                ++added;
            break;
        case 'D':
            if (row <= core.rowCount()) {
                core.selection().clear();
                core.selection().add(core.page()[row - 1].bookmark, QString());
                deleted += core.deleteSelected();
                core.selection().clear();
                core.sizeColumns({}, true);
            }
            break;
        case 'S':
            core.storeSheetResults(row, {real(fields, 2), real(fields, 3), real(fields, 4)});
            break;
        case 'T':
            core.storeAttachment(row, QStringLiteral("DataTextString"), fields.value(2));
            break;
        case 'X':
            core.storeAttachment(row, QStringLiteral("SpreadSheet"), fields.value(2), 0,
                                 ArticleBrowserCore::SheetResults{real(fields, 3), real(fields, 4), real(fields, 5)});
            core.attachmentIndicators(row);
            break;
        case 'C':
            core.clearAttachment(row, number(fields, 2, 2) ? QStringLiteral("SpreadSheet") : QStringLiteral("DataTextString"));
            break;
        case 'N':
            core.renameExtendedColumn(number(fields, 1, 120), text(fields, 2));
            break;
        case 'O':
            core.setExtendedOption(ArticleBrowserCore::ExtendedOption(number(fields, 1, 3)), number(fields, 2, 2));
            break;
        case 'P':
            core.setSupplierCode(text(fields, 1));
            break;
        case 'L':
            prompts.queueAnswer(MessageAnswer::Yes);
            core.SetBaseLock(number(fields, 1, 2));
            break;
        case 'V':
            if (core.isVirtual() && row <= core.rowCount()) {
                VirtualTransfer transfer;
                QList<TransferRecord> records = core.virtualTransferRecords(row, transfer);
                if (records.isEmpty())
                    break;
                records[0][size_t(number(fields, 2, int(records[0].size())))] = text(fields, 3);
                QString error;
                const int before = core.recordCount();
                if (core.addVirtualRows(records, number(fields, 4, 4), 1, QStringLiteral("Tarif.kzb"), false, &error))
                    added += core.recordCount() - before;
                core.sizeColumns({}, true);
            }
            break;
        case 'I':
            core.setActiveIndex(number(fields, 1, 5));
            core.sizeColumns({}, true);
            break;
        default: break;
        }
        for (int r = 1; r <= core.rowCount(); ++r)
            if (core.positionOnRow(r))
                core.currentValue(0);
    }
    const int after = core.recordCount();
    core.close();

    // The database opens again, holding what was added less what was deleted.
    ArticleBrowserCore again;
    KZ_FUZZ_CHECK(again.open(path, 1));
    again.sizeColumns({}, true);
    KZ_FUZZ_CHECK(again.recordCount() == after);
    KZ_FUZZ_CHECK(after == before + added - deleted);
    again.close();
    return 0;
}
