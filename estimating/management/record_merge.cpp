/*
 * Turns the management record, the estimate's variables and its totals into named text fields and
 * merges them into a Word template. recordMergeSourceOf gathers the values from the open estimate,
 * recordMergeFields makes an ordered list of names and texts from them without touching the
 * estimate, and the command hands this one list both to the data workbook and to the template's
 * merge fields. The built-in field names come from the message table, so they depend on the table
 * that is loaded. Where names clash the first one added stays, which makes the order of the add
 * calls part of the result.
 */
#include "record_merge.h"

#include "record_commands.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "common/folders.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/quotation_settings.h"

#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/office/spreadsheet_document.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/office/word_package.h"
#include "platform/sys/shell_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace kz {

namespace {

// The data workbook beside the template, for a merge the user runs himself.
const QString kDataFileName = QStringLiteral("KZWORDFS.xlsx");
// The value of every amount while the selling prices are out of date.
const QString kStaleAmount = QStringLiteral("RECALULEZ!");
// Message numbers of the civilities a contact may begin with; the first is also the default for a
// name of several words.
constexpr int kCivilities[] = {4775, 4549, 4550, 4643, 4641, 4642};

QString withLineBreaks(const QString &text)
{
    // Trimming comes after the replacement, so a backslash at either end disappears too, as a line
    // break is white space.
    return QString(text).replace(QLatin1Char('\\'), QLatin1Char('\n')).trimmed();
}

QString twoDecimals(double value)
{
    // QString::number writes a point and no thousands separator whatever the locale, so only the
    // point needs replacing: 1234.5 gives 1234,50 in French.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString fourDigits(const QString &number)
{
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    // 7 becomes 0007; a text that is not a whole number is kept, only trimmed.
    return ok ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : number.trimmed();
}

// A value with a decimal point or comma, in the decimal separator of the user.
QString localDecimals(QString value)
{
    const QString separator = QLocale().decimalPoint();
    // At most one point and one comma are replaced, the first of each. In French 125.5 becomes
    // 125,5 on the first pass, and the second puts a comma in place of that comma.
    for (const QChar mark : {QLatin1Char('.'), QLatin1Char(',')})
        if (const qsizetype at = value.indexOf(mark); at >= 0)
            value.replace(at, 1, separator);
    return value;
}

QString properCase(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1).toLower();
}

struct CurrencyWords
{
    QString plural, singular, cent, cents;
};

CurrencyWords currencyWords(const QString &currency)
{
    const QString code = currency.trimmed().toUpper();
    if (code == u"EUR")
        return {QStringLiteral("euros"), QStringLiteral("euro"), QStringLiteral("cent"), QStringLiteral("cents")};
    if (code == u"USD")
        return {QStringLiteral("dollars"), QStringLiteral("dollar"), QStringLiteral("cent"), QStringLiteral("cents")};
    if (code == u"MAD")
        return {QStringLiteral("dirhams"), QStringLiteral("dirham"), QStringLiteral("centime"), QStringLiteral("centimes")};
    // An unlisted currency such as CHF leaves all four unit words empty for AmountInWords.
    return {};
}

QString languageOfLetters(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    return c == u"FR" ? QStringLiteral("Français (Standard)")
           : c == u"IT" ? QStringLiteral("Italiano")
           : c == u"DE" ? QStringLiteral("Deutsch")
                        : QStringLiteral("English");
}

// Bankers' rounding to the cent, as the VAT of a quotation is rounded.
double roundToCents(double value)
{
    const double cents = value * 100;
    double whole = std::floor(cents);
    const double rest = cents - whole;
    // A tie goes to the even cent: 0.125 stays at 12 cents, 0.375 goes up to 38. The tolerance is
    // there because the product may miss the half by a binary error: 1.015 * 100 comes out just
    // below 101.5, yet counts as a tie and gives 1.02.
    if (rest > 0.5 + 1e-9 || (std::abs(rest - 0.5) <= 1e-9 && std::fmod(whole, 2) != 0))
        whole += 1;
    return whole / 100;
}

} // namespace

QString versionLettersOfState(int state)
{
    if (state <= 0)
        return QStringLiteral("A");
    if (state > 650)
        return QStringLiteral("CLOTURE");
    const int n = state - 1;
    if (n < 26)
        return QString(QChar(65 + n));
    // n is at least 26 here, so the quotient is at least 1 and the first letter starts at A. State
    // 27 gives n = 26 and AA; state 650 gives n = 649, quotient 24 and remainder 25, so XZ.
    return QString(QChar(64 + n / 26)) + QChar(65 + n % 26);
}

MergeFields recordMergeFields(const RecordMergeSource &source)
{
    MergeFields fields;
    // Skips unnamed fields and keeps the first of two names that differ only in case. A variable
    // therefore cannot replace a record field added before it, but it does take the place of a
    // totals field added after it.
    const auto add = [&](const QString &name, const QString &value) {
        const QString trimmedName = name.trimmed();
        if (trimmedName.isEmpty())
            return;
        for (const auto &[existing, unused] : fields)
            if (existing.compare(trimmedName, Qt::CaseInsensitive) == 0)
                return;
        fields.emplace_back(trimmedName, value);
    };
    const EstimateRecord &record = source.record;
    const QFileInfo file(source.estimatePath);
    add(msg(2427), file.fileName());
    add(msg(2426), file.path().isEmpty() ? QString() : QDir::toNativeSeparators(file.path()) + QDir::separator());

    // The contact's civility: its first word when it is one, else "Monsieur"
    // before a name of several words, else none.
    QString civility, contact;
    QString street, postCode, town;
    if (record.exists) {
        contact = record.contact.trimmed();
        // The contact is already trimmed, so a blank means at least two words; a single word is
        // taken as a name without civility.
        if (const qsizetype blank = contact.indexOf(QLatin1Char(' ')); blank >= 1) {
            const QString word = contact.left(blank);
            civility = msg(4775);
            for (const int c : kCivilities)
                if (word.toUpper() == msg(c).toUpper()) {
                    civility = properCase(word);
                    contact = contact.mid(blank + 1).trimmed();
                }
        }
        const QString address = record.address.trimmed();
        if (!address.contains(QLatin1Char('|'))) {
            street = address;
        } else {
            // In "12 rue des Lilas\Bâtiment B | 69003 | Lyon" the first bar ends the street, the
            // next ends the post code, and the town takes all that is left, further bars included.
            street = withLineBreaks(address.section(QLatin1Char('|'), 0, 0));
            const QString rest = address.section(QLatin1Char('|'), 1).trimmed();
            postCode = rest.section(QLatin1Char('|'), 0, 0).trimmed();
            town = rest.contains(QLatin1Char('|')) ? rest.section(QLatin1Char('|'), 1).trimmed() : QString();
        }
    }
    // Without a record the field is still added, with an empty text, so a template that names it
    // finds a value.
    const auto fromRecord = [&](const QString &value) { return record.exists ? value.trimmed() : QString(); };
    add(msg(2997), fromRecord(record.clientNumber));
    add(msg(2998), fromRecord(record.quotationNumber));
    add(msg(2992), record.exists ? withLineBreaks(record.title) : QString());
    add(msg(3007), record.exists ? withLineBreaks(record.company) : QString());
    add(msg(2996), contact);
    add(msg(3008), fromRecord(record.telephone));
    add(msg(2990), fromRecord(record.telefax));
    add(msg(2989), fromRecord(record.email));
    add(msg(3013), town);
    add(msg(3014), postCode);
    add(msg(2985), street);
    add(msg(3006), record.exists ? versionLettersOfState(record.state) : QString());

    // The last version row: the current version, the result row aside.
    const EstimateRecordVersion *version = nullptr;
    int versionNumber = 0;
    // The last row met wins, so the rows must come in ascending order of their numbers.
    for (const auto &[number, row] : record.versions)
        if (number != kResultVersion) {
            version = &row;
            versionNumber = number;
        }
    const auto fromVersion = [&](const QString &value) { return version ? value.trimmed() : QString(); };
    add(msg(2999), version ? fourDigits(QString::number(versionNumber)) : QString());
    // version is tested in the argument as well, because the argument is evaluated before
    // fromVersion can look at the pointer.
    add(msg(2995), fromVersion(version ? version->whoQuote : QString()));
    add(msg(3000), version ? fourDigits(version->qualityNumber) : QString());
    add(msg(2994), fromRecord(record.whoManage));
    add(msg(2993), source.masterMoney.trimmed());
    add(msg(3001), fromVersion(version ? version->price : QString()));
    // The names of the three prices, and those of the four texts below, must stay consecutive in
    // the message table.
    for (int v = 0; v < 3; ++v)
        add(msg(3002 + v), fromVersion(version ? version->variantPrices[v] : QString()));
    for (int t = 0; t < 4; ++t)
        add(msg(3009 + t), version ? withLineBreaks(version->variantTexts[t]) : QString());
    add(msg(2988), fromVersion(version ? version->date : QString()));
    add(msg(2991), fromVersion(version ? version->time : QString()));
    add(msg(2986), version ? withLineBreaks(version->comments) : QString());
    const auto result = record.versions.find(kResultVersion);
    add(msg(3005), result != record.versions.end() ? QString::number(result->second.result) : QString());

    // Name and value share an index; slots without a name are dropped by add.
    for (size_t v = 0; v < source.variableNames.size(); ++v)
        add(source.variableNames[v], localDecimals(source.variableValues[v].trimmed()));

    // The totals, in figures and in words, unless the prices are out of date.
    const bool stale = source.totalText.trimmed() == u"#N/A";
    // Rounding before the sum makes the total with VAT agree with the two printed amounts: 1234.50
    // at 5.5 percent gives 67.8975, so 67.90, and 1302.40 together.
    const double vat = roundToCents(source.total * source.vatRate / 100);
    const CurrencyWords words = currencyWords(source.masterMoney);
    const QString language = languageOfLetters(source.languageCode);
    const auto inWords = [&](double amount) {
        return AmountInWords(amount, language, words.plural, 0, words.singular, words.cent, words.cents);
    };
    add(msg(4553), stale ? kStaleAmount : twoDecimals(source.total));
    add(msg(4554), stale ? kStaleAmount : inWords(source.total));
    add(msg(2987), civility);
    add(msg(6439), stale ? kStaleAmount : twoDecimals(vat));
    add(msg(6440), stale ? kStaleAmount : inWords(vat));
    add(msg(6437), stale ? kStaleAmount : twoDecimals(vat + source.total));
    add(msg(6438), stale ? kStaleAmount : inWords(vat + source.total));

    const auto dated = [](const QString &date, const QString &time) {
        return time.trimmed().isEmpty() ? date.trimmed() : date.trimmed() + QLatin1Char(' ') + time.trimmed();
    };
    // Builds a name from a common prefix message and a label, with underscores for blanks so that
    // it is one word.
    const auto managed = [](int message) {
        QString name = msg(7085) + msg(message);
        return name.replace(QLatin1Char(' '), QLatin1Char('_'));
    };
    add(managed(1288), fromRecord(record.estimatedPrice));
    add(managed(1931), record.exists ? dated(record.boundDate, record.boundTime) : QString());
    add(managed(5823), record.exists ? dated(record.delayedDate, record.delayedTime) : QString());
    add(managed(6461), fromRecord(record.projectKind));
    return fields;
}

office::FileResult writeMergeDataWorkbook(const MergeFields &fields, const QString &path)
{
    office::SpreadsheetDocument book;
    office::Sheet sheet;
    sheet.name = QStringLiteral("Fusion");
    int column = 1;
    for (const auto &[name, value] : fields) {
        for (const auto &[row, text] : {std::pair{1, name}, std::pair{2, value}}) {
            office::Cell cell;
            cell.row = row;
            cell.column = column;
            cell.kind = text.isEmpty() ? office::CellKind::Empty : office::CellKind::Text;
            cell.text = text;
            if (!text.isEmpty())
                sheet.cells.push_back(cell);
        }
        // The column advances even when an empty text was not stored, so each value stays under
        // its own name.
        ++column;
    }
    book.sheets.push_back(std::move(sheet));
    return office::writeXlsx(book, path);
}

RecordMergeSource recordMergeSourceOf(EstimateContext &estimate)
{
    RecordMergeSource source;
    source.estimatePath = GetWindowFileName(CurrentWindowIndex);
    try {
        source.record = readEstimateRecord(estimate.WPRObject());
    } catch (const db::Error &) {
        source.record = EstimateRecord(); // a record that cannot be read merges as none
    }
    source.masterMoney = estimate.window().MasterMoney;
    const EnvironmentVariables &variables = environmentVariables(estimate);
    source.variableNames = variables.EnvVarNames;
    source.variableValues = variables.EnvVarValues;
    // The same cell is read twice: its text tells whether the total is out of date, its number is
    // what the VAT is worked out on.
    source.totalText = estimate.quotation().text(1, 3, 9);
    source.total = estimate.quotation().number(1, 3, 9);
    source.vatRate = quotationSettings(estimate).TVADouble;
    source.languageCode = msg(7078);
    return source;
}

namespace {

void sayFailure(int message, const QString &path, const QString &detail)
{
    showMessage(msg(message) + QStringLiteral("\n") + QDir::toNativeSeparators(path)
                    + (detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail),
                MessageIcon::Critical);
}

} // namespace

// The template is opened before anything is written, so a file that cannot be read leaves no
// workbook behind. The workbook comes next, and a failure to write it ends the command before the
// merged copy is made. Declining the question or cancelling the file dialog ends it without a
// message.
void MergeManagementRecordIntoWord(QWidget *)
{
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    if (!EstimateHasManagementBase()
        && showMessage(msg(4086) + QStringLiteral("\n\n") + msg(6096), MessageIcon::Question, msg(5259),
                       MessageButtons::YesNo, 2)
               != MessageAnswer::Yes)
        return;
    FileRequest request;
    request.title = msg(2747);
    request.filter = msg(2880);
    request.folder = DataPath;
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString templatePath = chosen->trimmed();
    office::WordPackage document;
    if (const office::FileResult opened = document.open(templatePath); !opened.ok()) {
        showMessage(msg(4103) + QStringLiteral("\n") + QDir::toNativeSeparators(templatePath) + QStringLiteral("\n\n") + msg(4104),
                    MessageIcon::Exclamation);
        return;
    }
    const MergeFields fields = recordMergeFields(recordMergeSourceOf(*estimate));
    const QFileInfo templateFile(templatePath);
    const QString dataPath = templateFile.absoluteDir().filePath(kDataFileName);
    if (const office::FileResult written = writeMergeDataWorkbook(fields, dataPath); !written.ok()) {
        sayFailure(7715, dataPath, written.detail);
        return;
    }
    // Returning no value for an unknown name keeps it apart from a field that exists but is empty.
    // Case is ignored as in add, so at most one field can match.
    document.fillMergeFields([&](const QString &name) -> std::optional<QString> {
        for (const auto &[field, value] : fields)
            if (field.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    });
    // completeBaseName drops only the last extension: offre.v2.docx is saved as
    // offre.v2-fusion.docx, beside the template and never over it.
    const QString mergedPath =
        templateFile.absoluteDir().filePath(templateFile.completeBaseName() + QStringLiteral("-fusion.docx"));
    if (const office::FileResult saved = document.save(mergedPath); !saved.ok()) {
        sayFailure(7716, mergedPath, saved.detail);
        return;
    }
    // The copy is already saved at this point, so the message gives its path.
    if (!sys::openWithDesktop(mergedPath))
        showMessage(msg(4666) + QStringLiteral("\n\n") + msg(4370) + QStringLiteral("\n") + QDir::toNativeSeparators(mergedPath),
                    MessageIcon::Exclamation);
}

void registerRecordMergeCommand()
{
    commandRegistry().add(QStringLiteral("ID_DocumentMsWord"), "ABMNET", [] {
        // This has to come before the merge, which reads the estimate as it stands at that moment.
        if (WhereAmI() == View::M)
            commitOnlyInMinuteViews();
        MergeManagementRecordIntoWord();
    });
}

} // namespace kz
