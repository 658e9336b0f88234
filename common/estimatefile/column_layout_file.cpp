#include "column_layout_file.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace kz {

namespace {

constexpr int kStrictLines = 815;
constexpr int kFirstUserDescriptor = 36;

class LineWriter
{
public:
    void number(qint64 value) { m_text += QString::number(value) + QStringLiteral("\r\n"); }
    void text(const QString &value)
    {
        QString line = value;
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        m_text += line + QStringLiteral("\r\n");
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

class LineReader
{
public:
    explicit LineReader(const QString &text)
    {
        m_lines = text.split(QLatin1Char('\n'));
        for (QString &line : m_lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }
    bool atEnd() const { return m_next >= m_lines.size(); }
    std::optional<QString> text()
    {
        if (atEnd())
            return std::nullopt;
        return m_lines.at(m_next++);
    }
    // A whole number within `low`..`high`; nothing for a missing line or one that is no number.
    std::optional<qint64> number(qint64 low, qint64 high)
    {
        const std::optional<QString> line = text();
        if (!line)
            return std::nullopt;
        bool ok = false;
        const qint64 value = line->trimmed().toLongLong(&ok);
        if (!ok || value < low || value > high)
            return std::nullopt;
        return value;
    }
    int lineNumber() const { return int(m_next); }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

struct ReadFailure
{
    int line;
};

qint16 number16(LineReader &reader)
{
    const auto value = reader.number(-32768, 32767);
    if (!value)
        throw ReadFailure{reader.lineNumber()};
    return qint16(*value);
}

qint32 number32(LineReader &reader)
{
    const auto value = reader.number(-2147483648LL, 2147483647LL);
    if (!value)
        throw ReadFailure{reader.lineNumber()};
    return qint32(*value);
}

QString textLine(LineReader &reader)
{
    const auto value = reader.text();
    if (!value)
        throw ReadFailure{reader.lineNumber() + 1};
    return *value;
}

} // namespace

bool WriteColumnLayoutFile(const QString &path, const ColumnLayoutFile &layout, QString *error)
{
    LineWriter out;
    for (const SummarySlot &slot : layout.kindSlots) {
        out.number(slot.kind);
        out.number(slot.location);
        for (const SummarySlot::SubColumn &sub : slot.subColumns) {
            out.number(sub.colour);
            out.number(sub.width);
            out.text(sub.numberFormat);
        }
    }
    for (const MinuteColumnDescriptor &d : layout.columns) {
        out.text(d.ShownFieldName);
        out.number(d.PositionOfField);
        out.number(d.HAlign);
        out.text(d.NumberFormat);
        out.number(d.Width);
        out.number(d.BackColor);
        out.text(d.ColumnFormula);
    }
    out.number(layout.extensionColour);
    out.text(layout.fontName);
    out.number(layout.fontSize);
    for (const SummarySlot &slot : layout.kindSlots)
        out.number(slot.carried);
    for (int i = kFirstUserDescriptor; i < kMinuteColumnCount; ++i) {
        const MinuteColumnDescriptor &d = layout.columns[size_t(i)];
        out.number(d.ListBox ? -1 : 0);
        out.number(d.SummarySheet);
        out.number(d.SummaryDataOne);
        out.number(d.SummaryDataTwo);
        out.number(d.AllowEntry);
        for (int filler = 0; filler < 4; ++filler)
            out.number(0);
    }
    for (int i = 1; i < kFirstUserDescriptor; ++i)
        out.number(layout.columns[size_t(i)].AllowEntry);

    // Beside the file, then into its place: a failure leaves the old file.
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(out.text());
    if (!sys::writeFileWhole(path, bytes, sys::FolderFlush::Yes, error))
        return false;
    return true;
}

bool ReadColumnLayoutFile(const QString &path, ColumnLayoutFile &layout, bool forNomenclature, bool *hadKindColumns,
                          QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QStringDecoder decoder(QStringDecoder::System);
    LineReader in(decoder.decode(file.readAll()));
    file.close();
    ColumnLayoutFile read = layout;
    bool kinds = false;
    try {
        for (SummarySlot &slot : read.kindSlots) {
            slot.kind = number16(in);
            slot.location = number16(in);
            kinds = kinds || slot.kind > 0 || slot.location > 0;
            for (SummarySlot::SubColumn &sub : slot.subColumns) {
                sub.colour = number32(in);
                sub.width = number16(in);
                sub.numberFormat = textLine(in);
                kinds = kinds || sub.colour > 0 || sub.width > 0 || !sub.numberFormat.isEmpty();
            }
        }
        for (MinuteColumnDescriptor &d : read.columns) {
            d.ShownFieldName = textLine(in);
            d.PositionOfField = number16(in);
            d.HAlign = number16(in);
            d.NumberFormat = textLine(in);
            d.Width = number16(in);
            d.BackColor = number32(in);
            d.ColumnFormula = textLine(in);
        }
        read.extensionColour = number32(in);
        read.fontName = textLine(in);
        read.fontSize = number16(in);
    } catch (const ReadFailure &failure) {
        if (error)
            *error = QStringLiteral("line %1").arg(failure.line);
        return false;
    }
    Q_ASSERT(in.lineNumber() == kStrictLines);
    // The rest as far as it goes: a missing reserved value is 0, a missing
    // flag repeats the last one read.
    for (SummarySlot &slot : read.kindSlots) {
        const auto value = in.number(-32768, 32767);
        slot.carried = value ? qint16(*value) : 0;
    }
    qint16 last = 0;
    auto tolerant = [&in, &last](qint16 &target, bool boolean = false) {
        if (in.atEnd()) {
            // A flag stays a flag (-1 or 0) when the value it repeats was a number.
            target = boolean ? qint16(last != 0 ? -1 : 0) : last;
            return;
        }
        const std::optional<QString> line = in.text();
        const QString t = line->trimmed();
        bool ok = false;
        const qint64 value = t.toLongLong(&ok);
        if (boolean && !ok && (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                               || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)) {
            last = t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? -1 : 0;
            target = last;
            return;
        }
        if (!ok || value < -32768 || value > 32767)
            return; // skipped
        last = boolean ? (value != 0 ? -1 : 0) : qint16(value);
        target = last;
    };
    for (int i = kFirstUserDescriptor; i < kMinuteColumnCount; ++i) {
        MinuteColumnDescriptor &d = read.columns[size_t(i)];
        tolerant(d.ListBox, true);
        tolerant(d.SummarySheet);
        tolerant(d.SummaryDataOne);
        tolerant(d.SummaryDataTwo);
        tolerant(d.AllowEntry);
        for (int filler = 0; filler < 4; ++filler)
            in.text();
    }
    for (int i = 1; i < kFirstUserDescriptor; ++i)
        tolerant(read.columns[size_t(i)].AllowEntry);
    if (forNomenclature)
        read.kindSlots = {};
    for (MinuteColumnDescriptor &d : read.columns)
        if (d.ListBox == -1)
            d.ColumnFormula.clear();
    layout = read;
    if (hadKindColumns)
        *hadKindColumns = kinds;
    return true;
}

QString ColumnLayoutFilePath(QString chosen)
{
    chosen = chosen.trimmed();
    if (chosen.isEmpty())
        return {};
    if (!chosen.endsWith(QLatin1String(".PFM"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".PFM");
    return chosen;
}

} // namespace kz
