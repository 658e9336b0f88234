#include "minute_lists.h"

#include "minute_grid.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"
#include "platform/text/collation.h"

#include <algorithm>
#include <vector>

namespace kz {

namespace {

constexpr int kFirstListSheet = 20, kLastListSheet = 37;
constexpr int kFirstEntryRow = 4, kLastEntryRow = 503;

struct NamedEntry
{
    int number;
    QString name;
};

QStringList sortedByName(std::vector<NamedEntry> entries, int digits)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NamedEntry &a, const NamedEntry &b) { return text::compareText(a.name, b.name) < 0; });
    QStringList texts;
    for (const NamedEntry &entry : entries)
        texts << kindText(entry.number, entry.name, true, digits);
    return texts;
}

} // namespace

int listOfColumn(EstimateContext &estimate, int column)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    const int code = GetTheStoredColInt(grid, column);
    if (code == MinuteField::LocalDouble)
        return CurrencyListKind;
    if (code == MinuteField::SupplyKind)
        return SupplyListKind;
    if (code == MinuteField::TimeKind)
        return HoursListKind;
    if (code > kSupplyKindColumnCode && code < kHoursKindColumnCode) {
        const int kind = code - kSupplyKindColumnCode;
        return grid.SupplyKindColumn[size_t(kind)] + 1 == column ? CurrencyListKind : NoList;
    }
    if (code >= MinuteField::FirstAddedField && code <= MinuteField::LastAddedField && grid.ThereAreAddedColsInODBC) {
        const MinuteColumnDescriptor &descriptor = columnLayouts(estimate).MinuteColumns[size_t(code)];
        if (descriptor.ListBox == -1 && descriptor.SummarySheet >= kFirstListSheet
            && descriptor.SummarySheet <= kLastListSheet)
            return descriptor.SummarySheet;
    }
    return NoList;
}

QStringList kindListEntries(const std::array<QString, 100> &names, bool nameFirst,
                            const std::array<double, 100> *ratesInBasis)
{
    if (nameFirst) {
        std::vector<NamedEntry> named;
        for (int n = 1; n <= 99; ++n) {
            if (!names[size_t(n)].trimmed().isEmpty())
                named.push_back({n, names[size_t(n)].trimmed()});
        }
        return sortedByName(std::move(named), 2);
    }
    QStringList first, then;
    for (int n = 1; n <= 99; ++n) {
        const QString name = names[size_t(n)].trimmed();
        const bool leading = ratesInBasis ? (*ratesInBasis)[size_t(n)] != 0 : !name.isEmpty();
        (leading ? first : then) << kindText(n, name, false);
    }
    return first + then;
}

QStringList customListEntries(const sheet::Workbook &environment, int sheetNumber, bool nameFirst)
{
    if (sheetNumber < 1 || sheetNumber > environment.sheetCount())
        return {};
    std::vector<NamedEntry> entries;
    QStringList free;
    for (int row = kFirstEntryRow; row <= kLastEntryRow; ++row) {
        const QString text = environment.text(sheetNumber, row, 2);
        if (!text.isEmpty())
            entries.push_back({row - kFirstEntryRow, text});
        else
            free << kindText(row - kFirstEntryRow, QString(), false, 3);
    }
    if (nameFirst)
        return sortedByName(std::move(entries), 3);
    // The used entries first, then every free number, which a new entry may take.
    QStringList texts;
    for (const NamedEntry &entry : entries)
        texts << kindText(entry.number, entry.name, false, 3);
    return texts + free;
}

QStringList minuteListEntries(EstimateContext &estimate, int kind)
{
    const EstimateRates &rates = estimateRates(estimate);
    const bool nameFirst = kindTextsNameFirst(estimate);
    switch (kind) {
    case CurrencyListKind: {
        // Codes as stored, blank ones included in the normal form.
        return kindListEntries(rates.CurrencyCode, nameFirst);
    }
    case SupplyListKind:
        return kindListEntries(rates.SupplyKindName, nameFirst);
    case HoursListKind:
        return kindListEntries(rates.HoursRateName, nameFirst, &rates.HoursRateInBasis);
    case NoList:
        return {};
    default:
        return customListEntries(estimate.workbook(1), kind, nameFirst);
    }
}

QString codeOfListEntry(const QString &entry, bool nameFirst, int digits)
{
    const QString text = entry.trimmed();
    const QString zeros(digits, QLatin1Char('0'));
    if (!nameFirst)
        return (text + zeros).left(digits);
    const QString beforeBracket = text.size() > digits ? text.mid(text.size() - 1 - digits, digits) : QString();
    return (zeros + beforeBracket).right(digits);
}

int entryOfCellText(const QStringList &entries, const QString &cellText, bool nameFirst, int digits)
{
    const QString wanted = codeOfListEntry(cellText, nameFirst, digits);
    for (int k = 0; k < entries.size(); ++k) {
        if (codeOfListEntry(entries[k], nameFirst, digits) == wanted)
            return k;
    }
    return -1;
}

int environmentSheetOfList(int kind)
{
    switch (kind) {
    case CurrencyListKind: return 8;
    case SupplyListKind: return 4;
    case HoursListKind: return 3;
    default: return kind >= 20 && kind <= 37 ? kind : 0;
    }
}

int environmentJumpRefusal(EstimateContext &estimate, int kind)
{
    const EstimateWindowState &w = estimate.window();
    if (kind == CurrencyListKind)
        return (w.SecondEnvirWord & 4) ? 3872 : 0;
    // List sheets 20 to 28 are shown by SecondEnvirWord 0x20 to 0x2000, 29 to
    // 37 by ThirdEnvirWord 0x1 to 0x100.
    if (kind >= 20 && kind <= 28)
        return (w.SecondEnvirWord & (0x20 << (kind - 20))) ? 0 : 7243;
    if (kind >= 29 && kind <= 37)
        return (w.ThirdEnvirWord & (0x1 << (kind - 29))) ? 0 : 7243;
    return 0;
}

int environmentJumpMessage(int kind)
{
    switch (kind) {
    case CurrencyListKind: return 2299;
    case SupplyListKind: return 2300;
    case HoursListKind: return 2301;
    default: return 0;
    }
}

} // namespace kz
