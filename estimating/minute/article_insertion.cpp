#include "article_insertion.h"

#include "line_insertion.h"
#include "minute_cursor.h"
#include "minute_edit_menu.h"
#include "minute_grid.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/articles/transfer_buffer.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QDateTime>
#include <QFile>

namespace kz {

namespace {

constexpr int kPrintGroupMark = 3; // FreeField: print group
constexpr int kBlockMark = 4;      // FreeField: configuration block

// The currency of record line 6: a number is the index; otherwise its first
// three characters are sought among the estimate's currencies 1 to 99;
// blank gives 0, a code not found 99 (`unknown` receives it).
int currencyIndex(EstimateContext &estimate, const QString &text, QString &unknown)
{
    bool numeric = false;
    const double value = DecimalSeparatorToDot(text.trimmed()).toDouble(&numeric);
    if (numeric)
        return int(value);
    const QString code = text.left(3).trimmed().toUpper();
    if (code.isEmpty())
        return 0;
    const EstimateRates &rates = estimateRates(estimate);
    for (int i = 1; i < 100; ++i)
        if (rates.CurrencyCode[size_t(i)].trimmed().toUpper() == code)
            return i;
    if (unknown.isEmpty())
        unknown = code;
    return 99;
}

// The FreeField of a new article line: the print group it goes into and,
// for a locked database, the block mark "W".
QString newFreeField(bool insideGroup, int lockTheConfig)
{
    QString field;
    if (lockTheConfig == 1 || lockTheConfig == 2 || lockTheConfig == 3) {
        const QChar letter = lockTheConfig == 1 ? u'T' : lockTheConfig == 2 ? u'V' : u'W';
        field = QStringLiteral("      ");
        field[3] = letter;
        if (insideGroup)
            field[2] = u'G';
    } else if (insideGroup) {
        field = QStringLiteral("  G");
    }
    return field;
}

} // namespace

bool MinuteInsertArticles(EstimateContext &estimate, MinuteEditGrid &grid, const ArticleInsertion &insertion)
{
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = grid.activeRow(), column = grid.activeColumn();
    const MinuteLineKey current = lineKeyOfRow(book, row);
    if (OnLineZero(current))
        return false;
    grid.openTaskOfCursor();
    if (!QFile::exists(insertion.FileHandlingData))
        return false;
    QList<TransferRecord> records;
    if (!readTransferBuffer(insertion.FileHandlingData, records)) {
        showMessage(insertion.FileHandlingData, MessageIcon::Exclamation);
        return false;
    }
    const QString task = estimate.document().TaskCurrentlyOpen;
    db::Database &database = estimate.WPRObject();
    db::Recordset here = database.openRecordset(
        QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, current.line},
        db::RecordsetType::Snapshot);
    const QString hereField = here.eof() ? QString() : here.value(0).toString();
    // Never inside a configuration block: on a further line of one, the
    // articles would cut it.
    const QChar block = hereField.size() >= kBlockMark ? hereField[kBlockMark - 1] : QLatin1Char(' ');
    if (block == u'S' || block == u'R' || (block == u'U' && minuteGridState(estimate).GroupChangeIsLocked == -1)) {
        showMessage(msg(3343) + QStringLiteral("\r\r") + msg(5642), MessageIcon::Exclamation, msg(1694));
        return false;
    }
    const bool insideGroup = hereField.size() >= kPrintGroupMark && hereField[kPrintGroupMark - 1] == u'G';
    const QString freeField = newFreeField(insideGroup, insertion.LockTheConfig);
    const EstimateRates &rates = estimateRates(estimate);

    QString unknownCurrency;
    bool recalc = false;
    int made = 0;
    db::Workspace &workspace = estimate.MyWorkspace();
    workspace.beginTrans(); // the lines go in whole or not at all
    try {
        made = records.isEmpty() ? 0 : InsertLinesJustRecall(estimate, current.line, int(records.size()));
        const double now = db::dateSerial(QDateTime::currentDateTime());
        for (int j = 0; j < made; ++j) {
            const TransferRecord &r = records[j];
            auto number = [&r](int line) { return TextToDouble(r[size_t(line)]); };
            const int currency = currencyIndex(estimate, r[kTransferCurrency], unknownCurrency);
            const int timeKind = int(number(kTransferTimeKind));
            double price = number(kTransferPrice);
            double discount = number(kTransferDiscount);
            if (insertion.ImportWithNoPriceOff) {
                price -= price * discount / 100;
                discount = 0;
            }
            const double quantity = ValueOfLocalNumber(r[kTransferQuantity]);
            recalc = recalc || quantity != 0;
            const QString timeUnit =
                timeKind >= 0 && timeKind < 100 ? rates.HoursRateUnitName[size_t(timeKind)].trimmed() : QString();
            database.execute(
                QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
                               "LocalDouble, SupplyKind, PriceOff, TimePerUnit, TimeUnit, TimeKind, Supplier, "
                               "Reference, Familly, UserDefinedField, FreeDouble2, ArticleDate, AlterDate, "
                               "DatabaseSource, FreeField, IndexForWholeMinute) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {task, current.line + j, r[kTransferDescription], r[kTransferUnit], quantity, price, currency,
                 number(kTransferSupplyKind), discount, number(kTransferTime), timeUnit, timeKind,
                 r[kTransferSupplier], r[kTransferReference], r[kTransferFamily], r[kTransferUserField],
                 number(kTransferForcedPrice), ValueOfLocalNumber(r[kTransferAlterDate]), now,
                 insertion.FileOfBase, freeField});
        }
        workspace.commitTrans();
    } catch (const db::Error &error) {
        workspace.rollback();
        showMessage(msg(3236) + QStringLiteral("\n\n") + error.what(), MessageIcon::Exclamation);
        grid.reloadAt(row, column, nullptr);
        return false;
    }
    if (!unknownCurrency.isEmpty())
        showMessage(msg(3915) + QLatin1Char(' ') + unknownCurrency + QLatin1Char(' ') + msg(527)
                        + QStringLiteral("\n\n") + msg(948) + QStringLiteral(" \n") + msg(3913),
                    MessageIcon::Exclamation, msg(1093));
    if (made < records.size())
        showMessage(msg(6838) + QLatin1Char('\r') + msg(5971) + QLatin1Char(' ') + QString::number(made)
                        + QLatin1Char(' ') + msg(4499),
                    MessageIcon::Exclamation);
    estimate.SetNeedToSave();
    if (recalc)
        minuteState(estimate).MinuteInErrorCalc = -1;
    GetLastLineNumber(estimate);
    return true;
}

} // namespace kz
