/*
 * Turns a filter into fourteen lines of text and back, and keeps those lines as one file per name
 * in a folder. A line is known by its position alone, so savedFilterLines and readSavedFilterLines
 * have to change together. Writing and reading both check the name first and then let
 * savedFilterPath pick the file, which is why a name typed in other capitals reaches the file
 * already there. Reading lays the lines over a base filter, so a short file still gives a whole
 * result.
 */
#include "saved_filter.h"

#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kz::mgt {

namespace {

const QString kExtension = QStringLiteral(".kzf");

// Reads through a double and drops the fraction, so "12.7" gives 12; an empty line gives nothing.
std::optional<int> numberOf(const QString &line)
{
    bool ok = false;
    const double value = line.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return int(value);
}

// Only white space starts a new word: "toiture-zinc 2B" becomes "Toiture-zinc 2b".
QString properCase(const QString &text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

} // namespace

bool isBareFilterName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString savedFilterPath(const QString &folder, const QString &name)
{
    // File names compare without regard to case, as the list shows them.
    const QDir dir(folder);
    const QString wanted = name.trimmed() + kExtension;
    for (const QString &file : dir.entryList(QDir::Files))
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return dir.filePath(wanted);
}

QStringList savedFilterLines(const SavedFilter &saved)
{
    const Filter &f = saved.filter;
    return {f.quotationNumberStart,
            f.clientNumberStart,
            f.projectKind,
            f.whoQuotes,
            f.whoManages,
            f.currency,
            QString::number(int(f.result)),
            QString::number(f.createdFrom),
            QString::number(f.delayedFrom),
            QString::number(f.createdTo),
            QString::number(f.delayedTo),
            saved.firstSortKey,
            saved.secondSortKey,
            saved.descending ? QStringLiteral("desc") : QStringLiteral("asc")};
}

SavedFilter readSavedFilterLines(const QStringList &lines, const SavedFilter &base)
{
    SavedFilter saved = base;
    Filter &f = saved.filter;
    auto line = [&lines](int n) -> std::optional<QString> {
        // Past the end is not the same as empty: an empty text line overwrites its field, a
        // missing one leaves it.
        if (n > lines.size())
            return std::nullopt;
        return lines[n - 1];
    };
    QString *texts[] = {&f.quotationNumberStart, &f.clientNumberStart, &f.projectKind,
                        &f.whoQuotes,            &f.whoManages,        &f.currency};
    for (int n = 1; n <= 6; ++n)
        if (const auto text = line(n))
            *texts[n - 1] = *text;
    if (const auto text = line(7)) {
        const std::optional<int> result = numberOf(*text);
        if (!result)
            f.result = ResultChoice::Waiting;
        else if (*result >= 0 && *result <= 2)
            f.result = ResultChoice(*result);
        else
            f.result = ResultChoice::All;
    }
    int *days[] = {&f.createdFrom, &f.delayedFrom, &f.createdTo, &f.delayedTo};
    int previous = f.createdFrom;
    for (int n = 8; n <= 11; ++n) {
        const auto text = line(n);
        if (!text)
            break;
        const std::optional<int> day = numberOf(*text);
        *days[n - 8] = day ? *day : previous;
        previous = *days[n - 8];
    }
    if (const auto text = line(12))
        saved.firstSortKey = *text;
    if (const auto text = line(13))
        saved.secondSortKey = *text;
    if (const auto text = line(14))
        saved.descending = text->trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    return saved;
}

bool writeSavedFilter(const QString &folder, const QString &name, const SavedFilter &saved)
{
    // savedFilterPath does not check names, so this test must come before it.
    if (!isBareFilterName(name))
        return false;
    QSaveFile file(savedFilterPath(folder, name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : savedFilterLines(saved))
        bytes += line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return sys::commitDurably(file);
}

std::optional<SavedFilter> readSavedFilter(const QString &folder, const QString &name, const SavedFilter &base)
{
    if (!isBareFilterName(name))
        return std::nullopt;
    QFile file(savedFilterPath(folder, name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\n"));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The last line written ends with a line break too, which leaves an empty piece after the
    // split. Kept, it would count as a line: a file of one line would also blank
    // clientNumberStart.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return readSavedFilterLines(lines, base);
}

QStringList savedFilterNames(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    // The 4 is the length of kExtension and has to change with it.
    for (const QString &file : dir.entryList({QStringLiteral("*.kzf"), QStringLiteral("*.KZF")}, QDir::Files))
        names << properCase(file.left(file.size() - 4));
    // Files whose names differ only in case come out of properCase alike.
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace kz::mgt
