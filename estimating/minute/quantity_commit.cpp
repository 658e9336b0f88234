// The quantity of a minute line, and the groups that follow it. A group
// inserted from a group database is a head line ("F" at character 3 of
// FreeField) followed by its members ("G"); when the head's quantity changes,
// the members may keep their proportion to it: this line only, the whole
// group, or the group and the groups after it (AdjustQty asks, unless the
// layout's group-quantity column or a locked group decides).
//
// The scope is settled before anything is written: a cancelled question
// leaves the head line and its members exactly as they were. Each member
// keeps its proportion as a group ratio (EncodingFreeTextField: its quantity
// over the head's former one, or its own quantity when the head had none,
// plus 0.987654 so that a ratio of 0 is still a text), written first for
// every member and then read to set its new quantity.

#include "adjust_quantity_dialog.h"
#include "cell_commit_p.h"
#include "line_edit.h"
#include "minute_opening.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/sheet/workbook.h"

#include <QLocale>

namespace kz {

namespace {

constexpr double kHighest = 9999999999999.0;
constexpr double kLowest = -999999999999.0;
constexpr double kRatioOffset = 0.987654;
constexpr int kWalkLimit = 1000;

enum class Scope { Cancelled, OneRow, OneGroup, AllGroups };

QChar at(const QString &freeField, int position)
{
    return freeField.size() >= position ? freeField.at(position - 1) : QChar();
}

bool rowHoldsLine(const CellCommit &c, int row)
{
    return c.book.text(kMinuteSheet, row, 2).size() == 16;
}

// FreeField of the line shown on `row`, from its cell while the grid has the column.
QString rowFreeField(CellCommit &c, int row)
{
    const int column = GetTheColFromField(c.grid, MinuteField::FreeField);
    return column > 0 ? c.book.text(kMinuteSheet, row, column).leftJustified(10, QLatin1Char(' ')) : QString();
}

// "TWOGROUPS" when another group follows the head's members.
QString groupOffer(CellCommit &c)
{
    if (GetTheColFromField(c.grid, MinuteField::FreeField) <= 0)
        return {};
    for (int row = c.row() + 1; rowHoldsLine(c, row); ++row) {
        const QChar mark = at(rowFreeField(c, row), 3);
        if (mark == QLatin1Char('F'))
            return kOfferTwoGroups;
        if (mark != QLatin1Char('G'))
            break;
    }
    return {};
}

Scope scopeOfAnswer(const QString &answer)
{
    if (answer == kScopeOneRow)
        return Scope::OneRow;
    if (answer == kScopeOneGroup)
        return Scope::OneGroup;
    if (answer == kScopeAllGroups)
        return Scope::AllGroups;
    return Scope::Cancelled;
}

Scope chooseScope(CellCommit &c)
{
    if (c.grid.TheRowsAreShownGrouped != 0)
        return Scope::OneGroup;
    QString offer = groupOffer(c);
    if (c.grid.SpecialColumn7460 > 0)
        return Scope::OneGroup;
    if (c.grid.GroupChangeIsLocked != 0 && at(rowFreeField(c, c.row()), 4) == QLatin1Char('V')) {
        if (offer != kOfferTwoGroups)
            return Scope::OneGroup;
        offer = kOfferOnlyTwoGroups;
    }
    return scopeOfAnswer(askQuantityScope(offer));
}

// Setting a group head to zero loses the proportions of its members: asked first.
bool zeroOnGroupHeadAgreed(CellCommit &c)
{
    if (c.grid.SpecialColumn7460 > 0)
        return true;
    const QString text = msg(7467) + QLatin1Char('\r') + msg(7469) + QLatin1Char(' ') + msg(7460) + QLatin1Char(' ')
                         + msg(7470) + QStringLiteral("\r\r") + msg(1706);
    return showMessage(text, MessageIcon::Question, msg(7468), MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

struct MemberLine
{
    bool found = false;
    QString freeField;
    double quantity = 0;
    QString ratio;
    double special = 0;   // its value in the group-quantity column
};

MemberLine memberLine(CellCommit &c, int line)
{
    db::Recordset record = lineRecord(c, line);
    MemberLine member;
    if (record.eof())
        return member;
    member.found = true;
    member.freeField = record.value(u"FreeField").toString().leftJustified(10, QLatin1Char(' '));
    member.quantity = record.value(u"Quantity").toDouble();
    member.ratio = record.value(u"EncodingFreeTextField").toString();
    const int specialField = GetTheStoredColInt(c.grid, c.grid.SpecialColumn7460);
    if (c.grid.SpecialColumn7460 > 0 && specialField >= MinuteField::FirstAddedField
        && specialField <= MinuteField::LastAddedField)
        member.special = record.value(minuteFieldName(specialField)).toDouble();
    return member;
}

bool isMember(const MemberLine &line, Scope scope)
{
    const QChar mark = at(line.freeField, 3);
    return line.found && (mark == QLatin1Char('G') || (scope == Scope::AllGroups && mark == QLatin1Char('F')));
}

// Rows hidden by the display options keep their quantities.
bool rowCounts(CellCommit &c, int row)
{
    if (c.grid.TheRowsAreShownGrouped != 0)
        return true;
    if (c.grid.DebugDisplay != 0)
        return c.rowKind(row) != QLatin1String("H");
    return !c.book.isRowHidden(kMinuteSheet, row);
}

QString ratioText(double quantity, double oldHead)
{
    const double ratio = (oldHead != 0 ? quantity / oldHead : quantity) + kRatioOffset;
    QString text = QString::number(ratio, 'f', 6).replace(QLatin1Char(','), QLatin1Char('.')).left(10);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void writeRatio(CellCommit &c, int line, const QString &ratio)
{
    c.estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET EncodingFreeTextField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {ratio, c.state.EditTaskCode, line});
}

// The members of the scope follow the head from `oldHead` to `newHead`.
void scaleMembers(CellCommit &c, double oldHead, double newHead, Scope scope)
{
    const bool grouped = c.grid.TheRowsAreShownGrouped != 0;
    const bool special = c.grid.SpecialColumn7460 > 0;
    const int head = c.line();
    const int decimals = quantityDecimals(c.estimate);
    for (int k = 1; k <= kWalkLimit && rowHoldsLine(c, c.row() + k); ++k) {
        const MemberLine member = memberLine(c, head + k);
        if (isMember(member, scope) && rowCounts(c, c.row() + k))
            writeRatio(c, head + k, ratioText(member.quantity, oldHead));
    }
    bool ratioMissingTold = false;
    int k = 1;
    for (; k <= kWalkLimit && rowHoldsLine(c, c.row() + k); ++k) {
        const MemberLine member = memberLine(c, head + k);
        if (!isMember(member, scope))
            break;
        if (!rowCounts(c, c.row() + k))
            continue;
        if (member.ratio.trimmed().isEmpty()) {
            if (!ratioMissingTold)
                showMessage(msg(4409), MessageIcon::Exclamation);
            ratioMissingTold = true;
            break;
        }
        QString ratio = member.ratio.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        if (ratio.endsWith(QLatin1Char('.')))
            ratio.chop(1);
        const double quantity = special ? newHead * member.special
                                        : RoundValue((QLocale::c().toDouble(ratio) - kRatioOffset) * newHead, decimals);
        const LineFocus focus(c, head + k, c.row() + k);
        writeLineField(c, MinuteField::Quantity, localNumberText(quantity));
        snapshotLine(c);
        if (!grouped)
            computeLine(c, MinuteField::Quantity);
    }
    c.lastRedrawnRow = c.row() + k - 1;
    if (grouped) {
        MinuteRecalcTask(c.estimate, false, true);
        c.outcome.reloadGrid = true;
    }
}

} // namespace

bool commitQuantity(CellCommit &c)
{
    if (ParseTypedNumber(c.estimate, c.text) == 0) {
        c.refuse();
        return false;
    }
    const double value = valueOfLocalText(c.text);
    if (value > kHighest || value < kLowest) {
        showMessage(msg(5569), MessageIcon::Exclamation);
        c.refuse();
        return false;
    }
    const bool groupHead = !c.inViewN() && at(lineFreeField(c), 3) == QLatin1Char('F');
    if (groupHead && c.grid.TheRowsAreShownGrouped != 0 && RoundValue(value, 4) == 0 && !zeroOnGroupHeadAgreed(c)) {
        c.refuse();
        return false;
    }
    const Scope scope = groupHead ? chooseScope(c) : Scope::OneRow;
    if (scope == Scope::Cancelled) {
        c.refuse();
        return false;
    }

    MemberLine before = memberLine(c, c.line());
    const double rounded = RoundValue(value, quantityDecimals(c.estimate));
    c.text = localNumberText(rounded);
    writeLineField(c, MinuteField::Quantity, c.text);
    writeRatio(c, c.line(), QString());
    if (!computeLine(c, MinuteField::Quantity)) {
        // The head kept its former quantity: its members keep theirs.
        c.refuse();
        return true;
    }
    if (c.onHeadLine())
        copyQuantityToSubLines(c);
    if (scope == Scope::OneGroup || scope == Scope::AllGroups)
        scaleMembers(c, before.quantity, rounded, scope);
    if (groupHead)
        c.estimate.GiveFocusTOActiveControl();
    return true;
}

} // namespace kz
