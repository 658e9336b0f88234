/*
 * Edits the order and look of the columns in a ColumnSet and turns a whole set into frame text and
 * back. The order lives in the position field alone: 0 is off the grid, and shownColumnEntries()
 * derives the sequence that the editing functions count and renumber. frameText() and
 * readFrameText() must agree on the order of the lines; the file functions add the disk around
 * them. Entry 0 takes no part in the grid but is written and read with the rest.
 */
#include "column_layout.h"

#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>

namespace kz::mgt {

namespace {

constexpr char kFrameHeader[] = "VAZUZIV MANAGEMENT FRAME";
constexpr int kRecordLines = 13;
constexpr int kFrameLines = 1 + kColumnEntries * kRecordLines;
constexpr int kMaxLine = 1024;
constexpr qint64 kMaxFrameBytes = 1 << 20;

QByteArray number(qint64 n)
{
    // A blank stands where a minus sign would, so 3 becomes " 3 " and -1 becomes "-1 ";
    // readNumber() trims both.
    return (n < 0 ? QByteArray::number(n) : QByteArray(" ") + QByteArray::number(n)) + ' ';
}

std::optional<qint64> readNumber(const QString &line, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = line.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

std::vector<int> shownColumnEntries(const ColumnSet &set)
{
    // Indexed by position, holding the entry found there; 0 can mean a free place because the loop
    // starts at entry 1. A later entry overwrites an earlier one: with 4 and 9 both at position 3,
    // 9 is shown and 4 is neither shown nor available.
    std::array<int, 256> places{};
    for (int e = 1; e < kColumnEntries; ++e) {
        const int p = set[size_t(e)].position;
        if (p >= 1 && p <= 255)
            places[size_t(p)] = e;
    }
    std::vector<int> shown;
    for (int p = 1; p <= 255; ++p)
        if (places[size_t(p)])
            shown.push_back(places[size_t(p)]);
    return shown;
}

std::vector<int> availableColumnEntries(const ColumnSet &set)
{
    std::vector<int> available;
    for (int e = 1; e < kColumnEntries; ++e)
        if (set[size_t(e)].position == 0)
            available.push_back(e);
    return available;
}

bool isFixedColumn(const ColumnSet &set, int entry)
{
    return entry >= 1 && entry < kColumnEntries && set[size_t(entry)].queryColumn == 8;
}

void addColumn(ColumnSet &set, int entry)
{
    if (entry < 1 || entry >= kColumnEntries)
        return;
    ColumnDescriptor &c = set[size_t(entry)];
    // Counted before the position changes. The result is the next free place as long as the shown
    // positions run from 1 without gaps, the numbering removeColumn() and moveColumn() leave
    // behind.
    c.position = int(shownColumnEntries(set).size()) + 1;
    c.alignment = c.defaultAlignment;
    c.format = c.defaultFormat;
    c.name = c.defaultName;
    c.variableName.clear();
    c.serieOrFormula.clear();
    c.total = 0;
    c.wordWrap = c.defaultWordWrap;
    c.width = c.defaultWidth;
    c.visibleUnderKZ = c.visibleUnderMGT = true;
    c.color = kWhite;
}

bool removeColumn(ColumnSet &set, int entry)
{
    if (entry < 1 || entry >= kColumnEntries || isFixedColumn(set, entry))
        return false;
    // Set to 0 first so that the list below leaves the entry out; that list is a copy, so
    // renumbering while walking it does not disturb the loop.
    set[size_t(entry)].position = 0;
    int place = 0;
    for (int e : shownColumnEntries(set))
        set[size_t(e)].position = ++place;
    return true;
}

void moveColumn(ColumnSet &set, int entry, int target)
{
    std::vector<int> shown = shownColumnEntries(set);
    const auto at = std::find(shown.begin(), shown.end(), entry);
    if (at == shown.end())
        return;
    shown.erase(at);
    // The entry is already taken out, so the places run to one more than what is left. Moving 2 to
    // place 5 among 1 to 6 leaves 1, 3, 4, 5, 6 and inserts at index 4: 1, 3, 4, 5, 2, 6.
    target = std::clamp(target, 1, int(shown.size()) + 1);
    shown.insert(shown.begin() + (target - 1), entry);
    for (size_t i = 0; i < shown.size(); ++i)
        set[size_t(shown[i])].position = int(i) + 1;
}

void resetColumns(ColumnSet &set)
{
    for (ColumnDescriptor &c : set) {
        c.alignment = c.defaultAlignment;
        c.format = c.defaultFormat;
        c.name = c.defaultName;
        c.position = c.defaultPosition;
        c.serieOrFormula.clear();
        c.total = 0;
        c.wordWrap = c.defaultWordWrap;
        c.variableName.clear();
        c.width = c.defaultWidth;
        c.visibleUnderKZ = c.visibleUnderMGT = true;
        c.color = kWhite;
    }
}

void acceptColumns(ColumnSet &set)
{
    for (ColumnDescriptor &c : set)
        if (c.width == -1)
            c.wordWrap = false;
}

QByteArray frameText(const ColumnSet &set)
{
    QByteArray text = QByteArray(kFrameHeader) + "\r\n";
    auto line = [&text](const QByteArray &value) { text += value + "\r\n"; };
    // The order of these thirteen lines is the order of `field` in readFrameText(); change one and
    // the other has to follow.
    for (const ColumnDescriptor &c : set) {
        line(number(c.alignment));
        line(c.format.toUtf8());
        line(c.name.toUtf8());
        line(number(c.position));
        line(c.serieOrFormula.toUtf8());
        line(number(c.total));
        line(number(c.wordWrap ? -1 : 0));
        line(c.variableName.toUtf8());
        line(number(c.width));
        line(number(c.visibleUnderKZ ? -1 : 0));
        line(number(c.visibleUnderMGT ? -1 : 0));
        line(number(c.color));
        line({});
    }
    return text;
}

std::optional<ColumnSet> readFrameText(const QByteArray &text, const ColumnSet &set)
{
    QList<QByteArray> lines = text.split('\n');
    // A whole frame splits into 1380 pieces, the last one empty after the final line break; 1379
    // are enough, so that last break may be missing.
    if (lines.size() < kFrameLines)
        return std::nullopt;
    // Worked on as a copy: what a frame does not hold, such as the defaults, stays as in `set`,
    // and a bad line leaves the caller's set alone.
    ColumnSet read = set;
    // Each text is cut to what ColNames keeps.
    auto textAt = [&lines](int index, int size) -> std::optional<QString> {
        QByteArray bytes = lines[index];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.size() > kMaxLine)
            return std::nullopt;
        return QString::fromUtf8(bytes).trimmed().left(size);
    };
    for (int e = 0; e < kColumnEntries; ++e) {
        const int first = 1 + e * kRecordLines;
        std::array<QString, kRecordLines> field;
        for (int i = 0; i < kRecordLines; ++i) {
            const std::optional<QString> value = textAt(first + i, 255);
            if (!value)
                return std::nullopt;
            field[size_t(i)] = *value;
        }
        const auto alignment = readNumber(field[0], 0, 4), position = readNumber(field[3], 0, 255),
                   total = readNumber(field[5], 0, 2), wrap = readNumber(field[6], -32768, 32767),
                   width = readNumber(field[8], -1, 65535), kz = readNumber(field[9], -32768, 32767),
                   mgt = readNumber(field[10], -32768, 32767), colour = readNumber(field[11], 0, 16777215);
        if (!alignment || !position || !total || !wrap || !width || !kz || !mgt || !colour)
            return std::nullopt;
        ColumnDescriptor &c = read[size_t(e)];
        c.alignment = int(*alignment);
        c.format = field[1].left(40);
        c.name = field[2].left(40);
        c.position = int(*position);
        c.serieOrFormula = field[4];
        c.total = int(*total);
        c.wordWrap = *wrap != 0;
        c.variableName = field[7].left(30);
        c.width = int(*width);
        c.visibleUnderKZ = *kz != 0;
        c.visibleUnderMGT = *mgt != 0;
        c.color = int(*colour);
    }
    // The quotation's key stays on the grid.
    for (int e = 1; e < kColumnEntries; ++e)
        if (isFixedColumn(read, e) && read[size_t(e)].position == 0)
            read[size_t(e)].position = int(shownColumnEntries(read).size()) + 1;
    return read;
}

bool writeFrameFile(const QString &path, const ColumnSet &set)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = frameText(set);
    // An early return leaves the file uncommitted, and QSaveFile then discards what was written
    // without touching `path`.
    if (file.write(text) != text.size())
        return false;
    return sys::commitDurably(file);
}

std::optional<ColumnSet> readFrameFile(const QString &path, const ColumnSet &set)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed is asked for, so that a file over 1048576 bytes is seen as too
    // long and refused instead of being cut.
    const QByteArray text = file.read(kMaxFrameBytes + 1);
    if (text.size() > kMaxFrameBytes)
        return std::nullopt;
    return readFrameText(text, set);
}

} // namespace kz::mgt
