// The transfer from a virtual database: every chosen row names the article
// database it copies (folder number and file name) and carries the
// article's keys. The row is taken afresh from that source: the newest
// edition of a downloaded list, the article found by its keys, priced there
// (its price sheet, the supplier's discount of a discount-code list), the
// virtual row refreshed when it differs, and the record written from the
// source. A problem with one row is a question: Yes writes the row as
// stored, No leaves it out, Cancel stops the whole transfer.

#include "article_attachments.h"
#include "article_browser_core.h"

#include "common/databases/database_names.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cmath>

namespace kz {

namespace {

using db::Value;

// Turns the chosen rows of a virtual database into transfer records, and in the other direction
// stores received records as rows of one. virtualTransferRecords takes each row through the same
// path: find and open its source, seek the article, price it, compare, refresh the row, append the
// record. The opened source, the lists of newest files and the discount tables outlive a row, so
// neighbouring rows of one file share one opening. These field positions serve the virtual table
// and the source tables alike, except that in an extended source 25 and 26 hold coefficients, not
// the source's folder and name.
enum Field {
    fDescription = 0, fReference = 1, fFamilly = 2, fUserField = 3, fSupplier = 4, fUnit = 5, fCurrencies = 6,
    fSupplyKind = 7, fWorkTime = 8, fKindOfWork = 9, fHardPrice = 10, fPriceOff = 11, fBaseDate = 12,
    fAlterDate = 13, fForced = 24, fSourcePath = 25, fSourceName = 26, fComment = 27,
};
// The search around the record a seek reaches looks at this many neighbours on each side, besides
// that record itself.
constexpr int kNeighbours = 100;
// Stands in for a missing source name. It is written into rows that have none, and a row that
// carries it is reported and left out before a file is looked for.
const QString kNoSource = QStringLiteral("X-X-X-X-X.kzb");

// Skip needs no code of its own: the row adds no record and the loop goes on to the next one.
enum class Answer { Fallback, Skip, Stop };

// A row question: the problem, Yes the row as stored, No left out, Cancel stop.
Answer rowQuestion(const QString &text)
{
    switch (showMessage(text + QStringLiteral("\r\n\r\n") + msg(2112), MessageIcon::Question, msg(2440),
                        MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        return Answer::Fallback;
    case MessageAnswer::No:
        return Answer::Skip;
    // Cancel lands here, and so does an answer other than Yes or No, so an unexpected answer
    // writes nothing.
    default:
        return Answer::Stop;
    }
}

// A null field reads as an empty text, so callers can trim and compare without testing for null
// first.
QString textOf(const Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A null field counts as 0, which is also what the record then holds for it.
double numberOf(const Value &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// A value empty on either side never differs; numbers by value, texts exactly.
bool differs(const Value &a, const Value &b)
{
    // So a null price in the row does not make it out of date, even where the source holds 30: on
    // that field the two count as equal.
    if (a.isNull() || b.isNull())
        return false;
    // One numeric side is enough to compare by value.
    if (a.isNumber() || b.isNumber())
        return a.toDouble() != b.toDouble();
    return a.toString() != b.toString();
}

// The currency text of a legacy numeric code; empty outside the table.
QString legacyCurrency(const Value &value)
{
    // The position is the code: 0 and 1 both give EUR, 2 gives FRF, 11 gives PTE.
    static const char *const codes[] = {"EUR", "EUR", "FRF", "DEM", "ATS", "BEF", "ESP", "FIM", "NLG", "IEP", "ITL", "PTE"};
    if (value.isNull())
        return {};
    const int code = value.toInt();
    // The bounds keep a stray code from reading outside the twelve entries; callers take the empty
    // text as "no legacy code".
    return code >= 0 && code <= 11 ? QString::fromLatin1(codes[code]) : QString();
}

// A dated file name: its first "]" five characters after its first "[".
bool datedName(const QString &name)
{
    // In "Sanitec [0126].kzb" the brackets stand at 8 and 13, and the four characters from 18 - 9
    // = 9 are the tag "0126". The extension and the bracket pair together need ten characters, so
    // that start never falls before the name.
    const qsizetype open = name.indexOf(QLatin1Char('[')), close = name.indexOf(QLatin1Char(']'));
    return name.size() > 4 && name.toUpper().endsWith(QLatin1String(".KZB")) && open >= 0 && close == open + 5
           && datedTagKey(name.mid(name.size() - 9, 4)) >= 0;
}

// The source of the rows, kept from one row to the next while they name the same file.
struct Source
{
    // Set before the file is opened and cleared again when opening fails, so that the next row
    // naming the file tries it anew instead of using a closed source.
    QString heldPath; // upper case; empty: the next row opens its file
    int folder = 0;
    QString file;     // the file opened, proper case
    db::Workspace workspace;
    db::Database database;
    db::Recordset articles;
    int fieldCount = 0;
    // Worked out from the number of fields when the file is opened; they decide which of the later
    // reads and roundings apply.
    bool batiprix = false, extended = false, forced = false;
    // Indexed by field position. Places without a caption stay empty, and their values are not
    // handed on.
    std::array<QString, 100> captions;
    bool coeffMT = false, coeffWF = false;
    bool discounts = false;  // a discount-code list whose discounts apply
    QString supplierCode;

    // The table is released before the database it was opened from. The workspace stays for the
    // next file, and heldPath is left to the caller.
    void close()
    {
        articles = {};
        database = {};
        fieldCount = 0;
    }
    QString designation() const
    {
        // Folder 9 with "Sanitec [0126].kzb" gives "09 - Sanitec [0126].kzb". The prefix takes
        // five of the 40 characters, so a name longer than 35 is cut. addVirtualRows takes this
        // form apart again by position, so the two must change together.
        return (QStringLiteral("%1 - ").arg(folder, 2, 10, QLatin1Char('0')) + ProperCase(file)).left(40);
    }
};

} // namespace

// Returns the records gathered so far even when the user stops; transfer.stopped tells the caller
// which case it is, and transfer.rowsRefreshed whether rows were brought up to date. The browser's
// own recordset is moved from row to row and is not put back to where it stood.
QList<TransferRecord> ArticleBrowserCore::virtualTransferRecords(int currentRow, VirtualTransfer &transfer)
{
    transfer.stopped = false;
    transfer.rowsRefreshed = false;
    // The choice is copied before the work starts, because the loop below lets window events run
    // and they could change the selection.
    QList<std::pair<QString, QString>> entries; // bookmark, quantity
    // The first slot without a bookmark ends the selection, so picked rows have to fill the slots
    // from 0 without a gap.
    for (int i = 0; i < kArticleSelectionSize && !m_selection.bookmarkAt(i).isEmpty(); ++i) {
        QString quantity = m_selection.at(i).quantity.trimmed();
        // A quantity left blank, or just a decimal separator typed, counts as one piece.
        if (quantity.isEmpty() || quantity == DecimalSeparator)
            quantity = QStringLiteral("1");
        entries.append({m_selection.bookmarkAt(i), quantity});
    }
    // With nothing picked the current row goes alone, with quantity 1. If it cannot be reached the
    // list stays empty and so does the result.
    if (entries.isEmpty() && positionOnRow(currentRow))
        entries.append({m_recordset.bookmark(), QStringLiteral("1")});

    // The mode is three bits, each keeping values of the row against the source: 1 the times, 2
    // the forced price, 4 the description. Mode 5 keeps times and description. Values outside 0 to
    // 7 are brought to the nearer end.
    const int mode = std::clamp(transfer.refreshMode, 0, 7);
    const bool ownTimes = mode & 1, ownForced = mode & 2, ownDescription = mode & 4;
    Source source;
    // One list for folder 9 and one for folder 10, each filled by the first dated row that needs
    // it, so a folder is listed once per transfer.
    std::optional<QList<std::pair<QString, QString>>> newest[2];
    DiscountTables discountTables;
    // However many rows cannot be reached, the message comes up once; those rows are passed over
    // without a question.
    bool unreachableTold = false;
    QList<TransferRecord> records;

    for (const auto &[bookmark, quantityText] : entries) {
        QCoreApplication::processEvents();
        try {
            // The bookmark is followed by a read of one value, so a row that can no longer be read
            // fails here, before work on its source begins.
            m_recordset.setBookmark(bookmark);
            (void)m_recordset.value(0);
        } catch (const db::Error &) {
            if (!unreachableTold)
                showMessage(msg(1384) + QLatin1Char('\r') + msg(3215), MessageIcon::Exclamation);
            unreachableTold = true;
            continue;
        }
        // A table ending before the row's source (a damaged database) has
        // nothing to bring up to date from: every read below stays within it.
        if (m_fieldCount <= fSourceName)
            continue;
        // A reference to the browser's recordset, not a copy: once the row has been refreshed
        // below, reads through it give the new values.
        const db::Recordset &row = m_recordset;
        const double quantity = ValueOfLocalNumber(quantityText);
        auto rowText = [&row](int field) { return textOf(row.value(field)).trimmed(); };
        const QString described = rowText(fDescription) + QStringLiteral(" / ") + rowText(fReference);

        // The row as stored, when the user takes it so.
        auto fallback = [&]() {
            TransferRecord record;
            for (int field = fDescription; field <= fPriceOff; ++field)
                record[size_t(field)] = field <= fUnit ? textOf(row.value(field)) : transferValue(row.value(field));
            record[kTransferBaseDate] = transferDate(row.value(fBaseDate));
            record[kTransferAlterDate] = transferDate(row.value(fAlterDate));
            record[kTransferQuantity] = transferNumber(quantity);
            record[kTransferForcedPrice] = transferNumber(m_fieldCount > fForced ? numberOf(row.value(fForced)) : 0);
            // A slot stored beyond a whole number's range (another program's file) counts as 0.
            const int slot = transferWholeNumber(numberOf(row.value(fSourcePath)));
            record[kTransferSource] =
                (QStringLiteral("%1 - ").arg(slot, 2, 10, QLatin1Char('0')) + ProperCase(rowText(fSourceName))).left(40);
            return record;
        };
        // A row question's answer: the row as stored, left out, or the end of the transfer.
        bool &stop = transfer.stopped;
        // Only notes the answer. It cannot leave the loop itself, so each caller tests `stop`
        // afterwards and then breaks or continues.
        auto answered = [&](Answer answer) {
            if (answer == Answer::Fallback)
                records << fallback();
            else if (answer == Answer::Stop)
                stop = true;
        };

        // The row's source.
        try {
            // A row without a source gets slot 0 and the placeholder name, written into the table.
            // If the write fails, the row is still caught by the check for an empty name below.
            if (row.value(fSourcePath).isNull() || rowText(fSourceName).isEmpty()) {
                m_recordset.edit();
                if (row.value(fSourcePath).isNull())
                    m_recordset.setValue(fSourcePath, Value(0));
                if (rowText(fSourceName).isEmpty())
                    m_recordset.setValue(fSourceName, Value(kNoSource));
                m_recordset.update();
                m_recordset.setBookmark(bookmark);
            }
        } catch (const db::Error &) {
        }
        // Read again because the block above may just have written it; a number beyond the whole
        // range becomes slot 0.
        const int folder = transferWholeNumber(numberOf(row.value(fSourcePath)));
        QString name = ProperCase(rowText(fSourceName));
        // The name is joined to the folder of its slot, and a separator in it could lead to
        // another folder. Such a row is reported and left out, with no offer to take it as stored.
        if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))) {
            showMessage(msg(3916) + QLatin1Char(' ') + described + QLatin1Char(' ') + msg(2590), MessageIcon::Critical,
                        msg(4973));
            continue;
        }
        // Covers the empty name and the placeholder alike: with no file to look for, the row is
        // reported and left out.
        if (name.isEmpty() || name.compare(kNoSource, Qt::CaseInsensitive) == 0) {
            showMessage(msg(3778) + QLatin1Char(' ') + described + QLatin1Char(' ') + msg(4838), MessageIcon::Critical,
                        msg(1226));
            continue;
        }
        const QString folderPath = withSlash(PathTable.value(folder).trimmed());
        bool datedRow = false;
        // The row may name an older edition than the folder holds. Cutting the ten characters
        // "[0126].kzb" from "Sanitec [0126].kzb" leaves "SANITEC" once trimmed and in upper case;
        // where the list knows that base, its file name replaces the row's. Without an entry the
        // row's own name stays.
        if (datedName(name) && (folder == 9 || (folder == 10 && name.size() > 11))) {
            auto &table = newest[folder == 9 ? 0 : 1];
            if (!table)
                table = newestDatedDatabases(QDir(folderPath).entryList(QDir::Files, QDir::Name));
            datedRow = true;
            const QString base = name.left(name.size() - 10).trimmed().toUpper();
            for (const auto &[tableBase, fileName] : *table)
                if (tableBase == base)
                    name = fileName;
        }
        // The callback is optional. It gets the keys and the edition chosen, before the file is
        // opened and before a question about it can come up.
        if (transfer.showing)
            transfer.showing({rowText(fDescription), rowText(fReference), rowText(fFamilly), rowText(fSupplier),
                              rowText(fUserField)},
                             name, folderPath);

        // The source opened, unless the previous row's is the same file.
        const QString path = (folderPath + name).trimmed().toUpper();
        // In upper case, so two spellings of one file count as the same. Rows that follow each
        // other with the same path skip the opening, the header checks and their questions.
        if (path != source.heldPath) {
            source.close();
            source.heldPath = path;
            source.folder = folder;
            // The name on disk may differ in case from the one stored, so the file found is
            // opened, not the name composed.
            const QString onDisk = name.isEmpty() ? QString() : findFileAnyCase(folderPath, name);
            if (onDisk.isEmpty()) {
                source.heldPath.clear();
                answered(rowQuestion(msg(4121) + QLatin1Char(' ') + folderPath + name + QLatin1Char(' ') + msg(2592)));
                if (stop)
                    break;
                continue;
            }
            source.file = ProperCase(FileNameOfPath(onDisk));
            bool usable = true, empty = false;
            try {
                try {
                    source.database = source.workspace.openDatabase(onDisk, {false, false, {}});
                } catch (const db::Error &error) {
                    // This one error number is tried again with the second option switched on;
                    // other errors go to the outer handler and become a question.
                    if (error.number() != 3051)
                        throw;
                    source.database = source.workspace.openDatabase(onDisk, {false, true, {}});
                }
                source.articles = source.database.openTable(QStringLiteral("Articles"));
                source.fieldCount = source.articles.fieldCount();
                // An empty table still opens, so the first move decides. The question then has a
                // text of its own, apart from that of a file that cannot be used.
                source.articles.moveFirst();
                empty = source.articles.eof();
            } catch (const db::Error &) {
                usable = false;
            }
            if (!usable || empty) {
                source.close();
                source.heldPath.clear();
                answered(rowQuestion(msg(usable ? 3762 : 1051)));
                if (stop)
                    break;
                continue;
            }
            // The field count tells the kinds apart: 100 is an extended source, 26 to 99 is a
            // batiprix one, and a forced price is read from sources with 25 or 100 fields. Shorter
            // tables set none of the three.
            source.extended = source.fieldCount == 100;
            source.batiprix = !source.extended && source.fieldCount > 25;
            source.forced = source.extended || source.fieldCount == 25;
            source.captions.fill(QString());
            source.coeffMT = source.coeffWF = false;
            if (source.extended) {
                try {
                    db::Recordset names = source.database.openRecordset(QStringLiteral(
                        "SELECT FieldPosition, FieldName, FutureUse FROM XtendedFields ORDER BY FieldPosition"));
                    for (bool first = true; !names.eof(); names.moveNext(), first = false) {
                        // The two coefficient flags stand in the second and third characters of
                        // the first record alone. Padding to three characters makes both positions
                        // readable when the text is shorter: "-X" becomes "-X " and sets coeffMT
                        // only.
                        if (first) {
                            const QString future = textOf(names.value(2)).leftJustified(3);
                            source.coeffMT = future[1] == u'X';
                            source.coeffWF = future[2] == u'X';
                        }
                        const int position = transferWholeNumber(numberOf(names.value(0)));
                        // Positions outside 28 to 99 are ignored; this also keeps the index inside
                        // the captions array.
                        if (position >= 28 && position < 100)
                            source.captions[size_t(position)] = textOf(names.value(1));
                    }
                } catch (const db::Error &) {
                    // When the names cannot be read, both coefficients are handed on rather than
                    // dropped.
                    source.coeffMT = source.coeffWF = true;
                }
            }
            // A downloaded list of the Internet folder priced by the supplier's discount codes.
            source.discounts = false;
            // The file actually opened decides here, not the name in the row, since a newer
            // edition may have replaced it.
            if (folder == 9 && datedName(source.file)) {
                QString type, origin, databaseName;
                bool header = true;
                try {
                    db::Recordset first = source.database.openRecordset(
                        QStringLiteral("SELECT * FROM Header"));
                    // An empty header is thrown into the handler below, so it is treated like a
                    // header that cannot be read.
                    if (first.eof())
                        throw db::Error(0, QString());
                    type = textOf(first.value(QStringLiteral("DatabaseType"))).toUpper();
                    origin = textOf(first.value(0)).toUpper();
                    source.supplierCode = textOf(first.value(QStringLiteral("SupplierCode"))).trimmed().toUpper();
                    databaseName = textOf(first.value(QStringLiteral("DatabaseName")));
                } catch (const db::Error &) {
                    header = false;
                }
                // Holds the answer when one of the checks asked something. Left empty, the list is
                // accepted and its articles are priced with the supplier's discounts.
                std::optional<Answer> question;
                if (!header) {
                    datedRow = false; // searched as a plain list, on all its keys
                } else if (!type.contains(QLatin1String("CODE REMISE")) && !type.contains(QLatin1String("DISCOUNT CODE"))) {
                    question = rowQuestion(msg(6848)); // not a discount-code list
                } else {
                    source.discounts = true;
                    const QString remises = findFileAnyCase(withSlash(PathTable.value(9).trimmed()),
                                                            QStringLiteral("remises.rem"));
                    if (remises.isEmpty()) {
                        question = rowQuestion(msg(3515));
                        // Yes drops the discounts, so later rows of this list keep the article's
                        // own discount. After No they stay on without tables, and the pricing step
                        // then reports each row and gives it discount 0.
                        if (*question == Answer::Fallback)
                            source.discounts = false;
                    } else {
                        try {
                            // The discount database stays open for the transfer;
                            // each list's supplier and edition are checked against it.
                            if (!discountTables.isOpen())
                                discountTables.open(source.workspace, remises);
                            // No value means the discount database does not know the supplier.
                            // Otherwise it is the list's name as that database holds it, to be
                            // compared with the name in the header.
                            const std::optional<QString> edition = discountTables.supplierDatabaseName(source.supplierCode);
                            // A private list skips the comparison of names; its supplier must
                            // still be known.
                            const bool isPrivate = origin.contains(QLatin1String("PRIVATE"))
                                                   || origin.contains(QStringLiteral("PRIVÉE"));
                            if (!edition) {
                                // With the tables closed, later rows of this list get discount 0
                                // and a message, while the next list opens them afresh.
                                discountTables.close();
                                question = rowQuestion(msg(4055) + QLatin1Char(' ') + source.supplierCode + QLatin1Char(' ')
                                                       + msg(2596));
                            } else if (!isPrivate && !SameDatabaseName(databaseName.trimmed(), edition->trimmed(), 0)) {
                                discountTables.close();
                                question = rowQuestion(msg(3837));
                            }
                        } catch (const db::Error &) {
                            discountTables.close();
                            source.discounts = false;
                            answered(rowQuestion(msg(3273)));
                            break; // the transfer ends after this question, whatever the answer
                        }
                    }
                }
                if (question) {
                    // The list stays open: its next rows are searched in it without a question.
                    answered(*question);
                    if (stop)
                        break;
                    continue;
                }
            }
        }

        // The article, by the row's keys (the reference alone for a downloaded list).
        std::array<QString, 5> criteria = {rowText(fDescription), rowText(fReference), rowText(fFamilly),
                                           rowText(fSupplier), rowText(fUserField)}; // index order of the choice
        if (datedRow)
            criteria = {QString(), criteria[1], QString(), QString(), QString()};
        // A description the user keeps may differ from the source's, so it cannot help to find the
        // article.
        if (ownDescription)
            criteria[0].clear();
        // The first key that is not empty chooses the index. With the description cleared by mode
        // 4, a row with a reference is sought by IndexOnReference.
        int first = -1;
        for (int k = 0; k < 5 && first < 0; ++k)
            if (!criteria[size_t(k)].isEmpty())
                first = k;
        // With every key empty any article would match, so nothing is sought: the user is told,
        // then asked about the row.
        if (first < 0) {
            showMessage(msg(5987) + QLatin1Char('\r') + msg(1487), MessageIcon::Exclamation, msg(5245));
            answered(rowQuestion(msg(3706)));
            if (stop)
                break;
            continue;
        }
        const QString &d = criteria[0], &r = criteria[1], &f = criteria[2], &s = criteria[3], &u = criteria[4];
        static const char *const indexes[] = {"IndexOnDescription", "IndexOnReference", "IndexOnFamilly",
                                              "IndexOnSupplier", "IndexOnUserDefinedKey"};
        // Each list opens with the field its index is named after, and the line number is that of
        // the index. A key left out goes in as an empty text, which is why the seek asks for
        // greater or equal and not for an exact hit.
        const db::Params seekKeys[] = {{d, r, s, f, u}, {r, d, s, f, u}, {f, d, r, s, u}, {s, d, r, f, u}, {u, d, r, s, f}};
        // The criteria put the supplier before the user field, while the table has the user field
        // at 3 and the supplier at 4; this table translates.
        static constexpr int fieldOfCriterion[5] = {fDescription, fReference, fFamilly, fSupplier, fUserField};
        db::Recordset &article = source.articles;
        // Empty criteria are passed over, and the others compare trimmed and without regard to
        // case. A downloaded list is therefore matched on its reference alone.
        auto matches = [&] {
            for (int k = 0; k < 5; ++k)
                if (!criteria[size_t(k)].isEmpty()
                    && textOf(article.value(fieldOfCriterion[k])).trimmed().toUpper() != criteria[size_t(k)].toUpper())
                    return false;
            return true;
        };
        bool found = false;
        try {
            article.setIndex(QString::fromLatin1(indexes[first]));
            article.seek(db::SeekComparison::GreaterOrEqual, seekKeys[first]);
            // A key beyond the last record leaves the table at its end; the last record is then
            // the nearest place to search from.
            if (article.eof())
                article.moveLast();
            if (!article.eof() && !article.bof()) {
                const QString reached = article.bookmark();
                // The seek may stop beside the article, so the search goes backwards first: with a
                // limit of 100, up to 101 records counting the one reached.
                for (int n = 0; n <= kNeighbours && !found && !article.bof(); ++n) {
                    found = matches();
                    if (!found)
                        article.movePrevious();
                }
                if (!found) {
                    // Back to where the seek landed, then the same distance forwards. Without this
                    // the second search would start from wherever the first one ended.
                    article.setBookmark(reached);
                    for (int n = 0; n <= kNeighbours && !found && !article.eof(); ++n) {
                        found = matches();
                        if (!found)
                            article.moveNext();
                    }
                }
            }
        } catch (const db::Error &) {
            // An error while searching counts as not found and leads to the same question.
            found = false;
        }
        if (!found) {
            answered(rowQuestion(msg(3705)));
            if (stop)
                break;
            continue;
        }

        // Its price: the price sheet, else its fields.
        double price = numberOf(article.value(fHardPrice));
        double time = numberOf(article.value(fWorkTime));
        // Times are rounded to four decimals, and prices of a discount-code list to three. The
        // values of a batiprix source stay as stored.
        if (!source.batiprix) {
            int decimals = 4;
            time = RoundValue(time, decimals);
            if (source.discounts) {
                int three = 3;
                price = RoundValue(price, three);
            }
        }
        bool hasSheet = false, bySheet = false;
        if (!source.batiprix && article.fieldIndex(u"SpreadSheet") >= 0) {
            QByteArray sheet;
            try {
                sheet = article.value(QStringLiteral("SpreadSheet")).toByteArray();
                const Value kind = article.value(QStringLiteral("RealDotHeight"));
                // A value of -1 in RealDotHeight marks a sheet that is no price sheet; a null
                // there still counts as one.
                hasSheet = !sheet.isEmpty() && (kind.isNull() || kind.toLongLong() != -1);
            } catch (const db::Error &) {
                hasSheet = false;
            }
            // Without the hook the article's own fields give the price, yet hasSheet stays true
            // and the row is still treated as differing below.
            if (hasSheet && transfer.pricing.priceSheet) {
                const TransferPricing::SheetValues values =
                    transfer.pricing.priceSheet(unzippedArticleAttachment(sheet), article);
                // Three results: price labels with an unusable value ask the user, no labels leave
                // the article's own price and time, and labels with valid values replace both.
                if (values.labels && !values.valid) {
                    answered(rowQuestion(msg(2480)));
                    if (stop)
                        break;
                    continue;
                }
                if (values.labels) {
                    int two = 2, four = 4;
                    // Price and time are held between 0 and 99999999999999 before rounding: a time
                    // of -3 becomes 0, a price of 42.5 stays 42.5.
                    price = RoundValue(std::clamp(values.price, 0.0, 99999999999999.0), two);
                    time = RoundValue(std::clamp(values.time, 0.0, 99999999999999.0), four);
                    // Remembered so that a public price from the discount tables does not replace
                    // the computed one.
                    bySheet = true;
                }
            }
        }

        // The row found again in its database.
        db::Recordset copy;
        // Only the success of this seek matters: the values are read and written through the
        // browser's own recordset. The keys follow the order of IndexOnReference, as in the source
        // search above.
        try {
            copy = m_database.openTable(QStringLiteral("Articles"));
            copy.setIndex(QStringLiteral("IndexOnReference"));
            if (!copy.seek(db::SeekComparison::Equal, {rowText(fReference), rowText(fDescription), rowText(fSupplier),
                                                       rowText(fFamilly), rowText(fUserField)}))
                copy = {};
        } catch (const db::Error &) {
            copy = {};
        }
        if (!copy.isOpen()) {
            answered(rowQuestion(msg(3697) + QLatin1Char(' ') + rowText(fDescription) + QStringLiteral(" ; ")
                                 + rowText(fReference) + msg(4841)));
            if (stop)
                break;
            continue;
        }
        // The supplier's discount of a discount-code list.
        double rate = numberOf(article.value(fPriceOff));
        bool standardCost = false, publicPrice = false;
        if (source.discounts) {
            // When the tables were closed by an earlier check, a result with rate 0 and a message
            // stands in, so both cases run through the same lines below.
            ArticleDiscount discount =
                discountTables.isOpen()
                    ? discountTables.discountOf(source.supplierCode, article.value(fFamilly), transfer.pricing.discountContext)
                    : ArticleDiscount{0, std::nullopt, 3942, false};
            // In this mode the rate alone is taken from the tables; the price stays the sheet's or
            // the article's.
            if (transfer.pricing.rateOnly) {
                discount.publicPrice.reset();
                discount.standardCost = false;
            }
            // A discount that comes with a message has no usable rate: the row gets 0, and the
            // user is told.
            rate = discount.message ? 0 : discount.rate;
            if (discount.message)
                showMessage(msg(3942) + QStringLiteral("\r\n") + msg(3712), MessageIcon::Exclamation);
            if (discount.publicPrice && !bySheet) {
                price = *discount.publicPrice;
                // Also keeps the comparison below from calling the row out of date just because
                // this price differs from the stored one.
                publicPrice = true;
            }
            standardCost = discount.standardCost;
        }

        // The row against its source.
        bool rowDiffers = false, ownValueChanges = false;
        {
            // Two editions of one list must not count as different sources. "SANITEC [0126].KZB"
            // and "SANITEC [0326].KZB" both become "SANITEC ", since the last bracket stands
            // exactly ten characters before the end. Names are cut only when both are dated.
            QString opened = source.file.toUpper(), named = rowText(fSourceName).toUpper();
            auto cutDate = [](QString &n) {
                const qsizetype bracket = n.lastIndexOf(QLatin1Char('['));
                if (n.contains(QLatin1String("].KZB")) && bracket >= 0 && n.size() - bracket == 10)
                    n = n.left(bracket);
            };
            if (opened.contains(QLatin1String("].KZB")) && named.contains(QLatin1String("].KZB"))) {
                cutDate(opened);
                cutDate(named);
            }
            rowDiffers = opened != named;
        }
        // The forced price is compared and copied here only where both tables have that field.
        const bool forcedBoth = source.forced && m_fieldCount > fForced;
        if (source.fieldCount >= 25 && m_fieldCount > fForced && differs(row.value(fForced), article.value(fForced)))
            ownValueChanges = true;
        // Fields 7 to 9 hold the supply kind and the times. When the row keeps its own, the
        // comparison ends at the currency, and a kept description moves its start to the
        // reference.
        const int lastCompared = ownTimes ? fCurrencies : fKindOfWork;
        for (int field = ownDescription ? fReference : fDescription; field <= lastCompared && !rowDiffers; ++field)
            rowDiffers = differs(row.value(field), article.value(field));
        // A second question beside rowDiffers: would a refresh overwrite a description, time or
        // forced price that may be the row's own? That is what calls for a confirmation further
        // down.
        if (!ownDescription && differs(row.value(fDescription), article.value(fDescription)))
            ownValueChanges = true;
        if (!ownTimes)
            for (int field : {fSupplyKind, fWorkTime, fKindOfWork})
                ownValueChanges = ownValueChanges || differs(row.value(field), article.value(field));
        if (!ownForced && forcedBoth && differs(row.value(fForced), article.value(fForced)))
            ownValueChanges = true;
        // Compared with the rate just worked out, not with the article's field, so a change in the
        // supplier's discounts alone makes the row out of date.
        if (!rowDiffers)
            rowDiffers = differs(row.value(fPriceOff), Value(rate));
        if (!rowDiffers && !publicPrice)
            rowDiffers = differs(row.value(fHardPrice), Value(price));
        if (!rowDiffers && forcedBoth && !ownForced)
            rowDiffers = differs(row.value(fForced), article.value(fForced));
        bool confirmed = true;
        // The sheet is computed anew at each transfer, so its row goes through the refresh even
        // when the stored values agree.
        if (hasSheet)
            rowDiffers = true;

        // The source's designation (line 16) and, for an extended source, its comment and values.
        TransferRecord record;
        // Set before the split below, so a row in sync also names the file really opened, which
        // may be a newer edition than the one it stores.
        record[kTransferSource] = source.designation();
        if (source.extended) {
            const Value comment = article.value(fComment);
            // A double quote would come back from the buffer as an apostrophe, so it is turned
            // here already; the text is cut at 250 characters.
            record[kTransferComment] = comment.isNull() ? QString() : QuotesToApostrophes(comment.toString()).left(250);
            QStringList items;
            if (standardCost)
                items << QStringLiteral("[STANDARD COST]:1");
            // Six decimals with the local separator: 12.5 gives "12,500000" under a comma.
            auto fixed = [](double value) { return DotToDecimalSeparator(QString::number(value, 'f', 6)); };
            for (int field = 28; field <= 87; ++field) {
                const QString caption = source.captions[size_t(field)].trimmed();
                const Value value = article.value(field);
                // An item needs a value and a caption other than the default one. A value of 0 is
                // handed on, a null is not.
                if (!value.isNull() && !caption.isEmpty() && !isDefaultExtendedColumnName(caption))
                    items << caption + QLatin1Char(':') + fixed(value.toDouble());
            }
            // In an extended source, fields 25 and 26 are the two coefficients; the same positions
            // in the virtual row hold the source's folder and name.
            if (source.coeffMT && !article.value(25).isNull())
                items << QStringLiteral("TheCoeffMT:") + fixed(numberOf(article.value(25)));
            if (source.coeffWF && !article.value(26).isNull())
                items << QStringLiteral("TheCoeffWF:") + fixed(numberOf(article.value(26)));
            record[kTransferExtended] = items.join(QLatin1Char(';'));
        }
        record[kTransferQuantity] = transferNumber(quantity);

        // Nothing to refresh: the table is not written, and the record takes the row's own values,
        // copied by the shared index as in `fallback`.
        if (!rowDiffers) {
            // In sync: the row as stored.
            for (int field = fDescription; field <= fPriceOff; ++field)
                record[size_t(field)] = field <= fUnit ? textOf(row.value(field)) : transferValue(row.value(field));
            record[kTransferBaseDate] = transferDate(row.value(fBaseDate));
            record[kTransferAlterDate] = transferDate(row.value(fAlterDate));
            record[kTransferForcedPrice] = transferNumber(m_fieldCount > fForced ? numberOf(row.value(fForced)) : 0);
            records << record;
            continue;
        }
        // Asked only when the user may write and a value that may be the row's own would change;
        // otherwise the refresh goes ahead unasked.
        if (transfer.writeRight && ownValueChanges) {
            confirmed = showMessage(msg(5383) + QLatin1Char(' ') + described + msg(542) + QStringLiteral("\r\r") + msg(6077),
                                    MessageIcon::Question, msg(4654), MessageButtons::YesNo, 2)
                        == MessageAnswer::Yes;
        }
        if (hasSheet)
            confirmed = true;
        // The row refreshed when it copies this very file and the user may write.
        const QString rowName = ProperCase(rowText(fSourceName));
        const qsizetype open = rowName.indexOf(QLatin1Char('['));
        // For a dated name, the part up to and including the bracket decides: "Sanitec [" matches
        // the edition of any date. Other names must be equal in full.
        const bool sameFile = open >= 0 && rowName.indexOf(QLatin1Char(']')) == open + 5
                                  ? source.file.startsWith(rowName.left(open + 1))
                                  : source.file == rowName;
        if (transfer.writeRight && sameFile) {
            try {
                m_recordset.setBookmark(bookmark);
                m_recordset.edit();
                // The keys other than the description, and the unit, follow the source even when
                // the user declined the confirmation.
                for (int field : {fReference, fFamilly, fUserField, fSupplier, fUnit})
                    m_recordset.setValue(field, article.value(field));
                const Value currency = article.value(fCurrencies);
                if (article.field(fCurrencies).type == db::FieldType::Integer) {
                    // A numeric currency is stored as its text, 2 as "FRF". A code outside the
                    // table leaves the row's currency as it was.
                    if (const QString code = legacyCurrency(currency); !code.isEmpty())
                        m_recordset.setValue(fCurrencies, Value(code));
                } else {
                    m_recordset.setValue(fCurrencies, currency);
                }
                // Declining keeps the row's description, times, dates, source and forced price.
                // The price and discount below are written either way.
                if (confirmed) {
                    if (!ownDescription)
                        m_recordset.setValue(fDescription, article.value(fDescription));
                    if (!ownTimes) {
                        m_recordset.setValue(fSupplyKind, article.value(fSupplyKind));
                        m_recordset.setValue(fKindOfWork, article.value(fKindOfWork));
                        m_recordset.setValue(fWorkTime, Value(time));
                    }
                    m_recordset.setValue(fBaseDate, article.value(fBaseDate));
                    m_recordset.setValue(fAlterDate, article.value(fAlterDate));
                    m_recordset.setValue(fSourcePath, Value(folder));
                    // The row now names the edition it was refreshed from, so the next comparison
                    // starts from that one.
                    m_recordset.setValue(fSourceName, Value(source.file));
                    if (forcedBoth && !ownForced)
                        m_recordset.setValue(fForced, Value(numberOf(article.value(fForced))));
                }
                m_recordset.setValue(fHardPrice, Value(price));
                m_recordset.setValue(fPriceOff, Value(rate));
                m_recordset.update();
                // Raised after the update has gone through, and only when the confirmed values
                // were written too.
                if (confirmed)
                    transfer.rowsRefreshed = true;
                // Stands on the row again, because the record built below still reads kept values
                // from it.
                m_recordset.setBookmark(bookmark);
            } catch (const db::Error &error) {
                try {
                    // Drops the half-made change so that the row taken as stored shows its former
                    // values. A failure of this step itself is ignored, as the question below
                    // follows anyway.
                    m_recordset.cancelUpdate();
                } catch (const db::Error &) {
                }
                answered(rowQuestion(msg(3460) + QLatin1Char(' ') + rowText(fDescription) + QStringLiteral(" ; ")
                                     + rowText(fReference) + QStringLiteral("\r\r") + error.what()));
                if (stop)
                    break;
                continue;
            }
        }
        // The main record: the source's values, the row's own ones as the mode keeps them.
        record[kTransferDescription] = textOf((ownDescription ? row : article).value(fDescription));
        for (int field = fReference; field <= fUnit; ++field)
            record[size_t(field)] = textOf(article.value(field));
        const Value currency = article.value(fCurrencies);
        // A numeric code goes out as its currency text where the table knows it; otherwise the
        // stored value is passed on as it is.
        record[kTransferCurrency] = article.field(fCurrencies).type == db::FieldType::Integer && !legacyCurrency(currency).isEmpty()
                                        ? legacyCurrency(currency)
                                        : transferValue(currency);
        record[kTransferSupplyKind] = transferValue((ownTimes ? row : article).value(fSupplyKind));
        // `time` already carries the rounding or the sheet's result, so it is used here instead of
        // the article's raw field.
        record[kTransferTime] = transferNumber(ownTimes ? numberOf(row.value(fWorkTime)) : time);
        record[kTransferTimeKind] = transferValue((ownTimes ? row : article).value(fKindOfWork));
        record[kTransferPrice] = transferNumber(price);
        record[kTransferDiscount] = transferNumber(rate);
        record[kTransferBaseDate] = transferDate(article.value(fBaseDate));
        record[kTransferAlterDate] = transferDate(article.value(fAlterDate));
        // The row's own forced price when the mode keeps it, else the source's if it has that
        // field, else 0.
        double forced = 0;
        if (ownForced)
            forced = m_fieldCount > fForced ? numberOf(row.value(fForced)) : 0;
        else if (source.forced)
            forced = numberOf(article.value(fForced));
        record[kTransferForcedPrice] = transferNumber(forced);
        records << record;
    }
    // Reached after the last row and after each early end alike. The discount tables were opened
    // in the source's workspace, which lives until the function returns.
    source.close();
    discountTables.close();
    return records;
}

// Stores records as rows, each replacing earlier rows with the same five keys. The whole call is
// one transaction, committed after the last record, so a failure on one record stores none of
// them. An empty list succeeds and changes nothing.
bool ArticleBrowserCore::addVirtualRows(const QList<TransferRecord> &records, int refreshMode, int sourceFolder,
                                        const QString &sourceFile, bool sourceVirtual, QString *error)
{
    // Two bits of the mode are used: 1 keeps the times of the replaced row and 2 its forced price.
    // The description is one of the keys and always comes from the record.
    const bool ownTimes = refreshMode & 1, ownForced = refreshMode & 2;
    // Read once, so the rows of one call share the same change date.
    const double now = db::dateSerial(QDateTime::currentDateTime());
    try {
        db::TransactionGuard transaction(m_workspace);
        db::Recordset table = m_database.openTable(QStringLiteral("Articles"));
        table.setIndex(articleIndexName(m_activeIndex));
        // The values of the last row replaced, kept by refresh modes 1 to 3.
        Value keptKind = Value(0.0), keptWork = Value(0.0), keptTime = Value(0.0), keptForced = Value(0.0);
        for (const TransferRecord &record : records) {
            const ArticleKeyArray keys = {record[kTransferDescription], record[kTransferReference],
                                          record[kTransferFamily], record[kTransferUserField],
                                          record[kTransferSupplier]};
            db::Params seek;
            // The seek must list the keys in the order of the index set above, and that order
            // depends on the browser's active index.
            for (int k = 0; k < 5; ++k)
                seek << keys[size_t(articleIndexKeyOrder(m_activeIndex)[k])];
            // Each turn seeks again after the deletion, so duplicates go one by one, five at most
            // for one record.
            for (int turn = 0; turn < 5 && table.seek(db::SeekComparison::Equal, seek); ++turn) {
                if (refreshMode != 0) {
                    auto orZero = [](const Value &v) { return v.isNull() ? Value(0.0) : v; };
                    keptKind = orZero(table.value(fSupplyKind));
                    keptWork = orZero(table.value(fKindOfWork));
                    keptTime = orZero(table.value(fWorkTime));
                    if (m_fieldCount > fForced)
                        keptForced = orZero(table.value(fForced));
                }
                table.deleteRecord();
            }
            int folder = sourceFolder;
            QString file = ProperCase(sourceFile);
            if (sourceVirtual) {
                const QString designation = record[kTransferSource].trimmed();
                bool ok = false;
                folder = designation.left(2).toInt(&ok);
                if (!ok)
                    folder = 0;
                file = ProperCase(designation.mid(4).trimmed());
            }
            const QString currency = record[kTransferCurrency].trimmed();
            // The line may hold a code or a currency text. A first character that is a digit or a
            // minus marks a code; the blank that stands for a plus sign was trimmed above.
            const bool numeric = !currency.isEmpty() && (currency[0].isDigit() || currency[0] == u'-');
            const double code = numeric ? TextToDouble(currency) : 0;
            table.addNew();
            table.setValue(fDescription, Value(record[kTransferDescription]));
            for (int field = fReference; field <= fUnit; ++field)
                table.setValue(field, Value(record[size_t(field)]));
            // A text of three characters is kept, so "USD" stays "USD". Code 2 becomes "FRF", and
            // the rest, an empty line included, becomes "EUR".
            table.setValue(fCurrencies, Value(currency.size() == 3 && !numeric ? currency
                                              : numeric && code == 2  ? QStringLiteral("FRF")
                                                                      : QStringLiteral("EUR")));
            table.setValue(fSupplyKind, ownTimes ? keptKind : Value(TextToDouble(record[kTransferSupplyKind])));
            table.setValue(fKindOfWork, ownTimes ? keptWork : Value(TextToDouble(record[kTransferTimeKind])));
            table.setValue(fWorkTime, ownTimes ? keptTime : Value(TextToDouble(record[kTransferTime])));
            if (m_fieldCount > fForced)
                table.setValue(fForced, ownForced ? keptForced : Value(TextToDouble(record[kTransferForcedPrice])));
            table.setValue(fBaseDate, Value(TextToDouble(record[kTransferAlterDate])));
            table.setValue(fAlterDate, Value(now));
            // The source fields are written only where the table reaches that far; a shorter table
            // takes the row without them.
            if (m_fieldCount > fSourceName) {
                table.setValue(fSourcePath, Value(folder));
                table.setValue(fSourceName, Value(file));
            }
            table.setValue(fHardPrice, Value(TextToDouble(record[kTransferPrice])));
            table.setValue(fPriceOff, Value(TextToDouble(record[kTransferDiscount])));
            table.update();
        }
        transaction.commit();
    } catch (const db::Error &failure) {
        // The caller may pass no place for the reason; the return value reports the failure in
        // either case.
        if (error)
            *error = failure.what();
        return false;
    }
    return true;
}

} // namespace kz
