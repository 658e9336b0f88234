/*
 * Turns the server's catalogue bytes into rows to show and lists the dated databases of a local
 * folder in the same form. readCatalogue sets aside the lines whose names or paths it refuses and
 * collects the categories; catalogueRows then parses the kept lines again for one category. Both
 * row lists take name and date from datedBaseOf, which is what lets markOutdatedLocalBases compare
 * them. Nothing is remembered between calls: the caller holds the Catalogue and the lists.
 */
#include "catalogue.h"

#include "common/databases/database_names.h"
#include "common/databases/price_databases.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace kz::download {

namespace {

constexpr int kMaxFields = 21;

// A tab counts too, so a catalogue line with text and a tab in it is refused.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A file name of the catalogue: a plain name, no backslash either.
bool isSafeFileName(const QString &name)
{
    return isPlainFileName(name) && !name.contains(QLatin1Char('\\')) && !hasControlCharacter(name);
}

} // namespace

// Walks from one ";" to the next: in " a ; b ;c" field 1 lies between positions 4 and 7 and gives
// "b", while "c" has no ";" after it and gives nothing. An empty field and a missing one look the
// same to the caller.
QString catalogueField(const QString &line, int number)
{
    int field = 0;
    qsizetype start = 0;
    for (qsizetype at = line.indexOf(QLatin1Char(';')); at >= 0 && field < kMaxFields;
         at = line.indexOf(QLatin1Char(';'), start)) {
        if (field == number)
            return line.mid(start, at - start).trimmed();
        ++field;
        start = at + 1;
    }
    return {};
}

// Only a blank starts a new word, so "SAINT-DENIS" becomes "Saint-denis" and an extension stays
// lower case.
QString properCase(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (wordStart)
            c = c.toUpper();
        wordStart = c == QLatin1Char(' ');
    }
    return result;
}

// Counts from the end of the name, where the date code and extension have fixed widths. "Tarif
// [0304].KZB" has 16 characters, so "[" must be at 6 and "]" at 11; month 3 and year 2004 give
// "Tarif.kzb" and 20040003.
std::optional<DatedBase> datedBaseOf(const QString &fileName)
{
    const qsizetype n = fileName.size();
    if (n <= 10 || fileName.at(n - 10) != QLatin1Char('[') || fileName.at(n - 5) != QLatin1Char(']'))
        return std::nullopt;
    const QString code = fileName.mid(n - 9, 4);
    bool monthOk = false, yearOk = false;
    const int month = code.left(2).toInt(&monthOk);
    const int year = code.right(2).toInt(&yearOk);
    // toInt alone would accept a sign, as in "+3", hence the digit checks.
    if (!monthOk || !yearOk || month < 1 || month > 12 || !code.at(0).isDigit() || !code.at(2).isDigit())
        return std::nullopt;
    const QString extension = fileName.right(4).toUpper();
    if (extension != QLatin1String(".KZB") && extension != QLatin1String(".GRP"))
        return std::nullopt;
    DatedBase dated;
    const int fullYear = fullYearOfTag(year);
    dated.baseName = fileName.left(n - 10).trimmed() + extension.toLower();
    dated.shownDate = MonthNameOfTag(month) + QLatin1Char(' ') + QString::number(fullYear);
    // The year weighs more than the month, so plain integer comparison orders dates: 20040001 is
    // newer than 20030012.
    dated.numericDate = fullYear * 10000 + month;
    return dated;
}

bool isSafeRemotePath(const QString &path)
{
    if (path.contains(QLatin1Char('\\')) || hasControlCharacter(path))
        return false;
    // Compares whole segments, so "a..b" passes and "/tarifs/../x" does not. An empty path passes
    // as well.
    for (const QString &segment : path.split(QLatin1Char('/')))
        if (segment.trimmed() == QLatin1String(".."))
            return false;
    return true;
}

Catalogue readCatalogue(const QByteArray &bytes)
{
    Catalogue catalogue;
    const QString text = QString::fromUtf8(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // The carriage return must go before the control-character check, which would otherwise
        // refuse each line of a CRLF catalogue.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString name = catalogueField(line, 0);
        const QString archive = catalogueField(line, 1);
        const QString folder = catalogueField(line, 2);
        if ((!name.isEmpty() && !isSafeFileName(name)) || (!archive.isEmpty() && !isSafeFileName(archive))
            || !isSafeRemotePath(folder) || hasControlCharacter(line)) {
            catalogue.skipped << line;
            continue;
        }
        // The line is kept before its category is looked at, so a line beyond the category limit
        // still counts among the lines.
        catalogue.lines << line;
        const QString category = catalogueField(line, 3);
        if (category.isEmpty() || catalogue.categories.contains(category))
            continue;
        if (catalogue.categories.size() == kMaxCategories) {
            catalogue.tooManyCategories = true;
            continue;
        }
        catalogue.categories << category;
    }
    return catalogue;
}

QList<BaseRow> catalogueRows(const Catalogue &catalogue, const QString &category,
                             const std::function<bool(const QString &baseName)> &localExists)
{
    QList<BaseRow> rows;
    for (const QString &line : catalogue.lines) {
        if (catalogueField(line, 3) != category)
            continue;
        const QString name = catalogueField(line, 0);
        const auto dated = datedBaseOf(name);
        if (!dated)
            continue;
        BaseRow row;
        row.text = properCase(dated->baseName);
        row.shownDate = dated->shownDate;
        row.path = (catalogueField(line, 2) + QLatin1Char('/') + catalogueField(line, 1)).toLower();
        row.localFile = name;
        row.numericDate = dated->numericDate;
        row.icon = BaseRow::Offered;
        // An empty localExists is allowed and marks the row as not local.
        row.smallIcon = localExists && localExists(row.text) ? BaseRow::Offered : BaseRow::NotLocal;
        rows << row;
    }
    return rows;
}

bool localBaseExists(const QString &folder, const QString &baseName)
{
    if (baseName.size() < 5)
        return true;
    // The blank and bracket belong to the prefix, so "Tarif.kzb" does not match "Tarif plomberie
    // [0304].KZB".
    const QString prefix = (baseName.left(baseName.size() - 4) + QStringLiteral(" [")).toUpper();
    for (const QString &file : QDir(folder).entryList(QDir::Files))
        if (file.toUpper().startsWith(prefix) && file.toUpper().endsWith(QLatin1String(".KZB")))
            return true;
    return false;
}

QList<BaseRow> localBases(const QString &folder)
{
    QList<BaseRow> rows;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const char *extension : {".KZB", ".GRP"}) {
        for (const QString &file : files) {
            if (!file.toUpper().endsWith(QLatin1String(extension)))
                continue;
            const auto dated = datedBaseOf(file);
            if (!dated)
                continue;
            BaseRow row;
            row.text = dated->baseName;
            row.shownDate = dated->shownDate;
            row.localFile = properCase(file);
            row.numericDate = dated->numericDate;
            row.icon = row.smallIcon = BaseRow::Local;
            // The name compared includes the extension, so a .KZB and a .GRP of the same name stay
            // two rows. A newer version replaces the older row in place, even when the list is
            // full; at equal dates the first one found stays.
            auto same = std::find_if(rows.begin(), rows.end(), [&row](const BaseRow &known) {
                return known.text.toUpper() == row.text.toUpper();
            });
            if (same != rows.end()) {
                if (same->numericDate < row.numericDate)
                    *same = row;
            } else if (rows.size() < kMaxLocalBases) {
                rows << row;
            }
        }
    }
    return rows;
}

void markOutdatedLocalBases(QList<BaseRow> &local, const QList<BaseRow> &catalogue)
{
    for (BaseRow &row : local)
        for (const BaseRow &offered : catalogue)
            if (offered.text.toUpper() == row.text.toUpper() && row.numericDate < offered.numericDate)
                row.icon = row.smallIcon = BaseRow::Outdated;
}

} // namespace kz::download
