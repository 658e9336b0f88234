#include "follow_up_hand_off.h"

#include "common/folders.h"
#include "common/report_hand_off_format.h"

#include <algorithm>
#include <optional>

namespace kz {

namespace {

// A whole number as the main program writes it ("-1", "0", "8192"…);
// nothing for a line that holds none.
std::optional<qint64> wholeLine(const QString &line)
{
    bool ok = false;
    const qint64 value = line.trimmed().toLongLong(&ok);
    if (ok)
        return value;
    // A real written with either separator still counts as its whole part.
    QString decimal = line.trimmed();
    decimal.replace(QLatin1Char(','), QLatin1Char('.'));
    const double real = decimal.toDouble(&ok);
    if (ok && real > -1e15 && real < 1e15)
        return qint64(real);
    return std::nullopt;
}

} // namespace

QString followUpHandOffPath() { return TempPath + QStringLiteral("KZXport1.tmp"); }
QString followUpWorkbookPath() { return TempPath + QStringLiteral("KZXport2.tmp"); }

QStringList followUpHandOffLines(const FollowUpHandOff &h)
{
    const FollowUpTextStyle &s = h.ST;
    const QString rounded = handOffWhole(h.SharedRoundedMinute);
    return {h.EstimateDatabasePath,
            rounded,
            handOffWhole(s.HAlign),
            handOffFlag(s.bWordWrap),
            handOffWhole(s.VAlign),
            handOffWhole(s.nOrientation),
            s.pName,
            handOffWhole(s.pSize),
            handOffFlag(s.pBold),
            handOffFlag(s.pItalic),
            handOffFlag(s.pUnderline),
            handOffFlag(s.pStrikeout),
            handOffWhole(s.pcrColor),
            handOffFlag(s.pOutline),
            handOffFlag(s.pShadow),
            handOffFlag(h.ForcedPriceHasToBeCompensated),
            handOffWhole(h.RoundingSwitchedOff ? 0x2000 : 0),
            rounded};
}

bool parseFollowUpHandOff(const QStringList &lines, FollowUpHandOff &out, int &badLine)
{
    FollowUpHandOff h;
    badLine = 0;
    // Line n (from 1), read as a number; the first line that does not read
    // ends the reading.
    const auto number = [&](int n, qint64 &into) {
        if (badLine)
            return;
        const std::optional<qint64> value = n <= lines.size() ? wholeLine(lines.at(n - 1)) : std::nullopt;
        if (!value)
            badLine = n;
        else
            into = *value;
    };
    const auto text = [&](int n, QString &into) {
        if (badLine)
            return;
        if (n > lines.size())
            badLine = n;
        else
            into = lines.at(n - 1);
    };
    qint64 v = 0;
    const auto integer = [&](int n, int &into) {
        number(n, v);
        into = int(qint16(v));
    };
    const auto flag = [&](int n, bool &into) {
        number(n, v);
        into = v != 0;
    };
    text(1, h.EstimateDatabasePath);
    qint64 ignored = 0;
    number(2, ignored);
    FollowUpTextStyle &s = h.ST;
    integer(3, s.HAlign);
    flag(4, s.bWordWrap);
    integer(5, s.VAlign);
    integer(6, s.nOrientation);
    text(7, s.pName);
    integer(8, s.pSize);
    flag(9, s.pBold);
    flag(10, s.pItalic);
    flag(11, s.pUnderline);
    flag(12, s.pStrikeout);
    number(13, v);
    s.pcrColor = qint32(v);
    flag(14, s.pOutline);
    flag(15, s.pShadow);
    flag(16, h.ForcedPriceHasToBeCompensated);
    flag(17, h.RoundingSwitchedOff);
    number(18, v);
    h.SharedRoundedMinute = int(std::clamp<qint64>(v, 0, 4));
    if (badLine)
        return false;
    out = std::move(h);
    return true;
}

} // namespace kz
