// The text files of a configuration tool's price list as an upgrade reads
// them into the tool's article database: the references file builds the
// articles of a new database, the prices file reprices them, as the tool's
// description file says. Any file is either read or stops the pass with its
// message, never a crash; a pass that stops leaves the database as it was
// (the run commits each pass whole or not at all).
//
// An input spells out its files: parts introduced by a line "@@@ <name>",
// each part's bytes up to the next such line. A part named "*.INI" is the
// description file; a part whose name starts with "PRICES" is a prices file,
// any other a references file (the names carry the list's date, currency and
// divisor, as the maker's names do). An input without parts is a references
// file read with the description of corpus seed "acme".
#include "common/databases/price_databases.h"
#include "common/ini_file.h"
#include "common/pricedb/price_list_import.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/messages.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace kz;
using namespace kz::fuzz;

namespace {

const QByteArray kPartMark = QByteArrayLiteral("@@@ ");

const QByteArray kDefaultDescription = "[FIELDSREFERENCES]\nfieldsseparator=;\ndecimalseparator=.\nignorefirstline=YES\n"
                                       "label=2\nreference=1\nfamily=3\nmanufacturer=ACME\nunit=4\ncurrency=EUR\n"
                                       "kindofsupply=0\ntimeperunit=5\nkindoftime=0\npriceperunit=6\ndiscount=\n"
                                       "[FAMILY]\nusevalues=YES\nvalue001=EL:Electricite\n"
                                       "[FIELDSPRICES]\nfieldsseparator=;\ndecimalseparator=.\nreference=1\n"
                                       "priceperunit=2\n";

struct Part
{
    QString name;
    QByteArray bytes;
};

QList<Part> partsOf(const QByteArray &input)
{
    if (!input.startsWith(kPartMark))
        return {{QStringLiteral("KZV-FUZZ.INI"), kDefaultDescription}, {QStringLiteral("REFERENCES.TXT"), input}};
    QList<Part> parts;
    qsizetype at = 0;
    while (at < input.size() && parts.size() < 8) {
        const qsizetype nameEnd = input.indexOf('\n', at);
        if (nameEnd < 0)
            break;
        const QByteArray name = input.mid(at + kPartMark.size(), nameEnd - at - kPartMark.size()).trimmed();
        const qsizetype next = input.indexOf("\n" + kPartMark, nameEnd);
        const qsizetype partEnd = next < 0 ? input.size() : next;
        // A plain file name: the parts stay inside the scratch folder.
        const QString fileName = QString::fromLatin1(name).remove(QLatin1Char('/')).remove(QLatin1Char('\\')).left(60);
        const bool printable = std::all_of(fileName.cbegin(), fileName.cend(), [](QChar c) { return c.unicode() >= 0x20; });
        if (printable && !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String(".."))
            parts.append({fileName, input.mid(nameEnd + 1, partEnd - nameEnd - 1)});
        at = next < 0 ? input.size() : next + 1;
    }
    return parts;
}

// Every article as one text: what a stopped pass must leave unchanged.
QByteArray articlesOf(db::Database &database)
{
    QByteArray all;
    database.readRows(QStringLiteral("SELECT Reference, Description, Familly, UserDefinedField, Supplier, Unit, "
                                     "Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, "
                                     "AlterDate FROM Articles ORDER BY Reference, Description"),
                      {}, [&all](const db::RowValues &row) {
                          for (int n = 0; n < row.count(); ++n)
                              all += row.value(n).toString().toUtf8() + '\t';
                          all += '\n';
                      });
    return all;
}

// One pass over `path` inside its own transaction, as the run makes it.
void runPass(db::Workspace &workspace, db::Database &database, bool prices, const QString &path, const IniFile &config)
{
    const QByteArray before = articlesOf(database);
    db::Recordset articles = database.openTable(QStringLiteral("Articles"));
    articles.setIndex(QStringLiteral("IndexOnReference"));
    PriceListProgress progress;
    progress.endPause = 0;
    bool stopped = false;
    {
        db::TransactionGuard transaction(workspace);
        try {
            const QString name = QFileInfo(path).fileName();
            if (prices)
                importPriceListPrices(articles, path, config, config.path(), priceListDate(name), progress);
            else
                importPriceListReferences(articles, path, config, config.path(), priceListDate(name), progress);
            transaction.commit();
        } catch (const PriceListStop &stop) {
            KZ_FUZZ_CHECK(!stop.text().isEmpty());
            stopped = true;
        } catch (const db::Error &) {
            stopped = true;
        }
    }
    articles.close();
    if (stopped)
        KZ_FUZZ_CHECK(articlesOf(database) == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    loadMessages();
    const QList<Part> parts = partsOf(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString folder = scratchFolder() + QStringLiteral("prices/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    // A new empty database of the tool, made once and copied for each input.
    static const QString empty = [] {
        const QString templateFolder = scratchFolder() + QStringLiteral("template/");
        QDir().mkpath(templateFolder);
        bool failed = false;
        CreateArticleDatabase(templateFolder, QStringLiteral("Tool.kzb"), failed, true, {}, true);
        if (failed)
            std::abort();
        return templateFolder + QStringLiteral("Tool.kzb");
    }();
    const QString databasePath = folder + QStringLiteral("Tool.kzb");
    if (!QFile::copy(empty, databasePath))
        std::abort();

    // The list's files in a folder of their own, beside the database.
    const QString files = folder + QStringLiteral("files/");
    QDir().mkpath(files);
    QString configPath;
    for (const Part &part : parts)
        if (part.name.endsWith(QLatin1String(".INI"), Qt::CaseInsensitive) && configPath.isEmpty()) {
            configPath = files + part.name;
            writeFile(configPath, part.bytes);
        }
    const IniFile config(configPath.isEmpty() ? files + QStringLiteral("none.ini") : configPath);

    db::Workspace workspace;
    db::Database database = workspace.openDatabase(databasePath, {true, false, {}});
    for (const Part &part : parts) {
        if (part.name.endsWith(QLatin1String(".INI"), Qt::CaseInsensitive))
            continue;
        const QString path = files + part.name;
        writeFile(path, part.bytes);
        QString currency;
        int divisor = 0;
        priceListCurrency(part.name, currency, divisor);
        runPass(workspace, database, part.name.startsWith(QLatin1String("PRICES"), Qt::CaseInsensitive), path, config);
    }
    database.close();
    return 0;
}
