/*
 * Reads, writes, empties and mirrors the two management tables that an estimate database carries.
 * Reading and writing share two column lists, and values are matched to columns purely by
 * position, so a change to a list has to be made in the reader and the writer as well. A read
 * turns nulls into empty texts and the rows into one EstimateRecord; a write trims most texts and
 * replaces rows inside a transaction. The reader and the writer let database errors pass to the
 * caller, while the register test and the mirroring turn them into false.
 */
#include "estimate_record.h"

#include "common/register/register_values.h"

#include "platform/db/database.h"
#include "platform/db/error.h"

namespace kz {

namespace {

QString text(const db::RowValues &row, int column)
{
    const db::Value value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

// Columns 0 to 20 as readEstimateRecord counts them: nine texts, the state at 9, the virtual
// number at 10, then ten texts from 11. The INSERT binds its values in this same order.
const QString kQuotationFields = QStringLiteral(
    "[QUO-ClientNumber], [QUO-QuotationNumber], [QUO-EstimatedPrice], [QUO-BoundDate], [QUO-BoundTime], "
    "[QUO-DelayedDate], [QUO-DelayedTime], [QUO-ProjectKindString], [QUO-Title], [QUO-StoredState], "
    "[QUO-VirtualNumber], [QUO-Comments], [QUO-Currency], [QUO-Database], [QUO-Company], [QUO-Contact], "
    "[QUO-Address], [QUO-Telephone], [QUO-Telefax], [QUO-Email], [QUO-WhoManageString]");

// Column 0 is the version number, 1 the price, 2 to 5 the variant prices, 6 to 9 the variant texts
// and 15 the numeric result; writeEstimateRecord appends its parameters in this order.
const QString kVersionFields = QStringLiteral(
    "[VS-VersionNumber], [VS-StdPrice], [VS-PriceVs1], [VS-PriceVs2], [VS-PriceVs3], [VS-PriceVs4], [VS-TextVs1], "
    "[VS-TextVs2], [VS-TextVs3], [VS-TextVs4], [VS-WhoQuoteString], [VS-VersionDate], [VS-VersionTime], "
    "[VS-QualityNumber], [VS-Comments], [VS-Result], [VS-Currency]");

} // namespace

EstimateRecord readEstimateRecord(db::Database &estimate)
{
    EstimateRecord record;
    bool first = true;
    estimate.readRows(QStringLiteral("SELECT ") + kQuotationFields + QStringLiteral(" FROM ManagementQuotationTable"), {},
                      [&](const db::RowValues &row) {
                          // The query has no ordering, so should the table hold several rows,
                          // whichever arrives first is the record and the rest are passed over.
                          if (!first)
                              return;
                          first = false;
                          record.exists = true;
                          QString *texts[] = {&record.clientNumber, &record.quotationNumber, &record.estimatedPrice,
                                              &record.boundDate,    &record.boundTime,       &record.delayedDate,
                                              &record.delayedTime,  &record.projectKind,     &record.title};
                          for (int i = 0; i < 9; ++i)
                              *texts[i] = text(row, i);
                          record.state = int(row.number(9));
                          record.virtualNumber = row.number(10);
                          QString *rest[] = {&record.comments, &record.currency, &record.database, &record.company,
                                             &record.contact,  &record.address,  &record.telephone, &record.telefax,
                                             &record.email,    &record.whoManage};
                          for (int i = 0; i < 10; ++i)
                              *rest[i] = text(row, 11 + i);
                      });
    estimate.readRows(QStringLiteral("SELECT ") + kVersionFields + QStringLiteral(" FROM ManagementVersionTable"), {},
                      [&](const db::RowValues &row) {
                          EstimateRecordVersion version;
                          version.price = text(row, 1);
                          for (int i = 0; i < 4; ++i) {
                              // Variant i takes its price from column 2 + i and its text from 6 +
                              // i: the last one, i = 3, reads columns 5 and 9.
                              version.variantPrices[i] = text(row, 2 + i);
                              version.variantTexts[i] = text(row, 6 + i);
                          }
                          version.whoQuote = text(row, 10);
                          version.date = text(row, 11);
                          version.time = text(row, 12);
                          version.qualityNumber = text(row, 13);
                          version.comments = text(row, 14);
                          version.result = int(row.number(15));
                          version.currency = text(row, 16);
                          // Keyed by version number, so a second row with the same number replaces
                          // the first.
                          record.versions[int(row.number(0))] = version;
                      });
    return record;
}

void writeEstimateRecord(db::Workspace &workspace, db::Database &estimate, const EstimateRecord &record)
{
    // Covers the deletes and inserts together; the commit is reached only when none of them has
    // thrown.
    db::TransactionGuard transaction(workspace);
    estimate.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    // Dates and times go in untrimmed, so the blanks of a half-filled date mask keep their places.
    estimate.execute(QStringLiteral("INSERT INTO ManagementQuotationTable (") + kQuotationFields +
                         QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {record.clientNumber.trimmed(), record.quotationNumber.trimmed(), record.estimatedPrice.trimmed(),
                      record.boundDate, record.boundTime, record.delayedDate, record.delayedTime, record.projectKind.trimmed(),
                      record.title.trimmed(), record.state, record.virtualNumber, reg::memoPieces(record.comments),
                      record.currency.trimmed(), record.database.trimmed(), record.company.trimmed(), record.contact.trimmed(),
                      record.address.trimmed(), record.telephone.trimmed(), record.telefax.trimmed(), record.email.trimmed(),
                      record.whoManage.trimmed()});
    for (const auto &[number, version] : record.versions) {
        // Deleting the old row first keeps one row per version however often the record is stored.
        estimate.execute(QStringLiteral("DELETE FROM ManagementVersionTable WHERE [VS-VersionNumber] = ?"), {number});
        // Prices and texts need two separate loops because the column list puts the four prices
        // before the four texts.
        db::Params params = {number, version.price.trimmed()};
        for (int i = 0; i < 4; ++i)
            params << version.variantPrices[i].trimmed();
        for (int i = 0; i < 4; ++i)
            params << version.variantTexts[i].trimmed();
        params << version.whoQuote.trimmed() << version.date << version.time << version.qualityNumber.trimmed()
               << reg::memoPieces(version.comments) << version.result << version.currency.trimmed();
        estimate.execute(QStringLiteral("INSERT INTO ManagementVersionTable (") + kVersionFields +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         params);
    }
    transaction.commit();
}

bool estimateHasManagementBase(db::Database &estimate)
{
    // A record that cannot be read counts as one without a register, so the caller gets false
    // instead of a database error.
    try {
        return !readEstimateRecord(estimate).database.trimmed().isEmpty();
    } catch (const db::Error &) {
        return false;
    }
}

void clearEstimateRecord(db::Workspace &workspace, db::Database &estimate)
{
    db::TransactionGuard transaction(workspace);
    estimate.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    estimate.execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
    transaction.commit();
}

bool mirrorEstimateRecord(const QString &estimatePath, const QString &copyPath)
{
    try {
        db::Workspace workspace;
        db::Database copy = workspace.openDatabase(copyPath);
        db::TransactionGuard transaction(workspace);
        // Emptying a table before the copy keeps repeated mirroring from piling up rows. One
        // transaction spans both tables, so the copy is not committed with just one of them
        // renewed.
        for (const QString &table : {QStringLiteral("ManagementQuotationTable"), QStringLiteral("ManagementVersionTable")}) {
            copy.execute(QStringLiteral("DELETE FROM ") + table);
            copy.copyRowsFrom(table, estimatePath, table);
        }
        transaction.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace kz
