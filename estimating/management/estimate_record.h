#pragma once
// The estimate's own copy of its management record: the one row of
// `ManagementQuotationTable` and the rows of `ManagementVersionTable`
// (versions 1 to 9998, the result 9999), everything as the user typed it. The
// record dialog reads it when it opens and writes it back whole at every step,
// so the estimate keeps what the user sees even when the register is out of
// reach; the register keeps the typed values (common/register).

#include <QString>
#include <map>

namespace kz {

namespace db {
class Database;
class Workspace;
}

inline constexpr int kResultVersion = 9999;

struct EstimateRecordVersion
{
    QString price;
    QString variantPrices[4];
    QString variantTexts[4];
    QString whoQuote, date, time, qualityNumber, comments, currency;
    int result = 0; // the result row only: 0 waiting, 1 won, 2 lost
};

struct EstimateRecord
{
    QString clientNumber, quotationNumber, estimatedPrice;
    QString boundDate, boundTime, delayedDate, delayedTime;
    QString projectKind, title, comments, currency, database;
    QString company, contact, address, telephone, telefax, email, whoManage;
    int state = 0;            // 0 new, 1..9998 the current version, 9999 closed
    double virtualNumber = 0; // the key of its row in the register
    std::map<int, EstimateRecordVersion> versions;
    bool exists = false; // the estimate holds a quotation row
};

// Reads the estimate's copy; an estimate without a row reads as a new record.
EstimateRecord readEstimateRecord(db::Database &estimate);
// Writes the quotation row and the versions `record` holds (rows of other
// versions stay as they are), in one transaction of `workspace`.
void writeEstimateRecord(db::Workspace &workspace, db::Database &estimate, const EstimateRecord &record);
// The estimate's record names a register.
bool estimateHasManagementBase(db::Database &estimate);
// Empties both tables, in one transaction.
void clearEstimateRecord(db::Workspace &workspace, db::Database &estimate);
// Mirrors both tables into the database at `copyPath` (the safety copy of a
// plain estimate), in one transaction of its own; false when it could not.
bool mirrorEstimateRecord(const QString &estimatePath, const QString &copyPath);

} // namespace kz
