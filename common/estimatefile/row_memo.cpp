#include "row_memo.h"

#include <QVarLengthArray>

#include <charconv>
#include <utility>

namespace kz {

namespace {

constexpr int kFieldsPerRow = 14;

// The memo is written and read for every task at each rebuild and each
// recording: its text is put together in a buffer of its own, field by field,
// and made a string once.
class MemoWriter
{
public:
    MemoWriter(qsizetype expected) { m_text.reserve(expected); }

    // A blank before a number that is not negative, its digits, the separator.
    void number(int value)
    {
        char digits[16];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        if (value >= 0)
            m_text.append(u' ');
        for (const char *digit = digits; digit != written.ptr; ++digit)
            m_text.append(char16_t(*digit));
        separator();
    }

    // A text with every "~" doubled, then the separator.
    void text(const QString &text)
    {
        for (QChar c : text) {
            m_text.append(c.unicode());
            if (c == QLatin1Char('~'))
                m_text.append(u'~');
        }
        separator();
    }

    // The text, with room for the blanks that pad it to whole pieces.
    QString take() const
    {
        QString text;
        text.reserve((m_text.size() / kRowMemoPieceLength + 1) * kRowMemoPieceLength);
        text.append(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size());
        return text;
    }

private:
    void separator()
    {
        static constexpr char16_t kSeparatorText[] = u"|~|";
        m_text.append(kSeparatorText, 3);
    }

    QVarLengthArray<char16_t, 1024> m_text;
};

QString decodeText(QStringView text)
{
    if (!text.contains(QLatin1Char('~')))
        return text.toString();
    return text.toString().replace(QStringLiteral("~~"), QStringLiteral("~"));
}

// The memo's fields, cut at each separator from the left as
// QStringView::split cuts them, with the empty ones: a rebuild reads every
// task's memo, and a scan for the separator's first character costs less
// than a search for the whole separator at each field.
using MemoFields = QVarLengthArray<QStringView, 64>;

MemoFields memoFields(QStringView memo)
{
    MemoFields fields;
    const QChar *const text = memo.data();
    const qsizetype size = memo.size();
    qsizetype start = 0;
    for (qsizetype at = 0; at + 2 < size;) {
        if (text[at] == u'|' && text[at + 1] == u'~' && text[at + 2] == u'|') {
            fields.append(memo.sliced(start, at - start));
            at += 3;
            start = at;
        } else {
            ++at;
        }
    }
    fields.append(memo.sliced(start));
    return fields;
}

// Reads a number leniently; a field that is no number keeps `previous`.
int numberOf(QStringView field, int previous)
{
    field = field.trimmed();
    // Plain whole numbers, as the memo writes them, read without the general
    // number reader (a rebuild reads some 13 a task).
    const qsizetype sign = !field.isEmpty() && field.front() == QLatin1Char('-') ? 1 : 0;
    if (field.size() > sign && field.size() - sign <= 9) {
        int value = 0;
        qsizetype k = sign;
        for (; k < field.size() && field[k] >= QLatin1Char('0') && field[k] <= QLatin1Char('9'); ++k)
            value = value * 10 + (field[k].unicode() - '0');
        if (k == field.size())
            return sign ? -value : value;
    }
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok ? int(value) : previous;
}

void appendRow(MemoWriter &out, const BillRowLook &row)
{
    out.text(row.text);
    out.number(row.horizontalAlignment);
    out.number(row.wordWrap);
    out.number(row.verticalAlignment);
    out.number(row.orientation);
    out.text(row.fontName);
    out.number(row.fontSize);
    out.number(row.bold);
    out.number(row.italic);
    out.number(row.underline);
    out.number(row.strikeOut);
    out.number(row.colour);
    out.number(row.outline);
    out.number(row.shadow);
}

// The field `i`, empty past the end.
QStringView fieldAt(const MemoFields &fields, qsizetype i)
{
    return i >= 0 && i < fields.size() ? fields[i] : QStringView();
}

BillRowLook readRow(const MemoFields &fields, qsizetype first)
{
    BillRowLook row;
    // A field past the end of a short memo reads as empty, which keeps the
    // default of a number; a missing text keeps its default too.
    auto field = [&](int i) { return fieldAt(fields, first + i); };
    if (first < fields.size())
        row.text = decodeText(field(0));
    row.horizontalAlignment = numberOf(field(1), row.horizontalAlignment);
    row.wordWrap = numberOf(field(2), row.wordWrap);
    row.verticalAlignment = numberOf(field(3), row.verticalAlignment);
    row.orientation = numberOf(field(4), row.orientation);
    if (first + 5 < fields.size())
        row.fontName = decodeText(field(5));
    row.fontSize = numberOf(field(6), row.fontSize);
    row.bold = numberOf(field(7), row.bold);
    row.italic = numberOf(field(8), row.italic);
    row.underline = numberOf(field(9), row.underline);
    row.strikeOut = numberOf(field(10), row.strikeOut);
    row.colour = numberOf(field(11), row.colour);
    row.outline = numberOf(field(12), row.outline);
    row.shadow = numberOf(field(13), row.shadow);
    return row;
}

} // namespace

QString defaultRowMemoText()
{
    return QStringLiteral("1|~| |~| 2|~|-1|~| 3|~| 0|~|Arial|~| 200|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| ");
}

QString formatRowMemo(const RowMemo &memo)
{
    MemoWriter out(qsizetype(memo.rows.size()) * 96 + 16);
    out.number(int(memo.rows.size()));
    for (const BillRowLook &row : memo.rows)
        appendRow(out, row);
    for (const QString &text : memo.firstColumnTexts)
        out.text(text);
    return out.take();
}

RowMemo parseRowMemo(const QString &text)
{
    const QString source = QStringView(text).trimmed().isEmpty() ? defaultRowMemoText() : text;
    const MemoFields fields = memoFields(source);
    const int rowCount = std::max(1, numberOf(fieldAt(fields, 0), 1));
    RowMemo memo;
    memo.rows.clear();
    memo.rows.reserve(size_t(std::min(rowCount, 4096)));
    for (int i = 0; i < rowCount; ++i)
        memo.rows.push_back(readRow(fields, 1 + qsizetype(i) * kFieldsPerRow));
    const qsizetype textsStart = 1 + qsizetype(rowCount) * kFieldsPerRow;
    for (int i = 0; i < rowCount - 1; ++i)
        memo.firstColumnTexts << decodeText(fieldAt(fields, textsStart + i));
    return memo;
}

QString rowMemoField(QString text)
{
    QString field = QStringView(text).trimmed().isEmpty() ? defaultRowMemoText() : std::move(text);
    if (const qsizetype rest = field.size() % kRowMemoPieceLength; rest != 0)
        field.resize(field.size() + kRowMemoPieceLength - rest, QLatin1Char(' '));
    return field;
}

QStringList rowMemoPieces(const QString &text)
{
    const QString source = text.trimmed().isEmpty() ? defaultRowMemoText() : text;
    QStringList pieces;
    for (qsizetype at = 0; at < source.size(); at += kRowMemoPieceLength)
        pieces << source.mid(at, kRowMemoPieceLength).leftJustified(kRowMemoPieceLength, QLatin1Char(' '));
    return pieces;
}

QString joinRowMemoPieces(const QString &field, bool *stoppedAtBlankPiece)
{
    // The pieces before the first blank one are the field's beginning: the
    // field itself when none is blank.
    qsizetype end = field.size();
    for (qsizetype at = 0; at < field.size(); at += kRowMemoPieceLength) {
        if (QStringView(field).mid(at, kRowMemoPieceLength).trimmed().isEmpty()) {
            end = at;
            break;
        }
    }
    if (stoppedAtBlankPiece)
        *stoppedAtBlankPiece = end < field.size();
    if (end == 0)
        return QString();
    return end < field.size() ? field.left(end) : field;
}

} // namespace kz
