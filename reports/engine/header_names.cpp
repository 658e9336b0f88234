/*
 * Supplies the data that report headers refer to by name: management values are read from the
 * estimate database into parallel lists of names and values, then defined as quoted texts in the
 * source and profile workbooks. The names are built from messages of the current language, so a
 * profile recorded in another one is first renamed from its own lists. That renaming has to come
 * before the definitions, because formulas follow a name only when it is renamed, and the renamed
 * names still carry the old estimate's values until they are defined again.
 */
#include "header_names.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz::report {

namespace {

constexpr int kNamePrefix = 7085;
constexpr int kRevisionTooHigh = 1565;
constexpr int kFileNameName = 2427;
constexpr int kFolderName = 2426;
// Message numbers of the captions, in the order of the value indexes used by readManagementValues:
// position 0 is the client number, 11 the revision, 16 the currency. Moving an entry here without
// moving its index there puts a value under the wrong name.
constexpr int kCaptions[21] = {5084, 5085, 4459, 6037, 5010, 6245, 2780, 2335, 871,  6991, 6715,
                               5879, 5086, 5009, 5095, 5008, 4761, 1288, 1931, 5823, 6461};

// A definition is a formula, so the text must be a string literal with its inner quotes doubled:
// Dupont "et fils" becomes "Dupont ""et fils""".
QString quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// A null field reads as an empty text, the same as a blank one.
QString fieldText(const db::Recordset &table, const char *field)
{
    const db::Value value = table.value(QString::fromLatin1(field));
    return value.isNull() ? QString() : value.toString().trimmed();
}

// Pads a number to at least four digits and drops its decimals: "3" gives "0003" and "12,7" gives
// "0012". A text that is no number, the empty one included, comes back unchanged.
QString fourDigits(const QString &number)
{
    bool ok = false;
    const double value = QString(number).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? QStringLiteral("%1").arg(qint64(value), 4, 10, QLatin1Char('0')) : number;
}

// A caption without a text has no name and is skipped, while an empty value is still defined, as
// "", so that a formula naming it finds the name.
void defineAll(const ManagementValues &management, sheet::Workbook &book)
{
    for (int index = 0; index < management.names.size(); ++index)
        if (!management.names[index].isEmpty())
            book.defineName(management.names[index], quoted(management.values[index]));
}

} // namespace

// Counts like spreadsheet columns, from a zero-based state: 27 gives a = 26, c = 1, b = 1, hence
// "AA"; 650 gives a = 649, c = 24, b = 26, hence "XZ".
QString RevisionLetters(int storedState)
{
    const int a = storedState - 1;
    if (a < 0)
        return QStringLiteral("A");
    if (a >= 650)
        return msg(kRevisionTooHigh);
    const int c = a / 26;
    const int b = a - 26 * c + 1;
    QString letters;
    // With c at 0, states 1 to 26, there is no first letter. 64 is the character code just before
    // "A", so 1 maps to "A".
    if (c >= 1)
        letters += QChar(64 + c);
    letters += QChar(64 + b);
    return letters;
}

// Gives exactly three entries whatever the address holds, which readManagementValues relies on
// when it indexes them unchecked. Bars after the second stay in the third line: "a|b|c|d" ends
// with "c|d".
QStringList AddressLines(const QString &address)
{
    const int first = address.indexOf(QLatin1Char('|'));
    if (first < 0)
        return {address.trimmed(), QString(), QString()};
    // The limit of 255 characters covers everything after the first bar, so the second and third
    // lines share it.
    const QString rest = address.mid(first + 1, 255).trimmed();
    const int second = rest.indexOf(QLatin1Char('|'));
    if (second < 0)
        return {address.left(first).trimmed(), rest, QString()};
    return {address.left(first).trimmed(), rest.left(second).trimmed(), rest.mid(second + 1, 255).trimmed()};
}

// Both lists get their full length before the database is touched, so each early return still
// hands back 21 names, with empty values for whatever was not read.
ManagementValues readManagementValues(db::Database &estimate, bool simpleRegisterMode)
{
    ManagementValues management;
    const QString prefix = msg(kNamePrefix);
    for (const int caption : kCaptions) {
        const QString text = msg(caption).trimmed();
        // Blanks become underscores because a defined name cannot contain them; the copy is needed
        // because replace() changes its own string.
        management.names << (text.isEmpty() ? QString() : prefix + QString(text).replace(QLatin1Char(' '), QLatin1Char('_')));
        management.values << QString();
    }
    QStringList &v = management.values;
    try {
        db::Recordset quotation = estimate.openTable(QStringLiteral("ManagementQuotationTable"));
        if (quotation.eof())
            return management;
        quotation.moveFirst();
        v[0] = fieldText(quotation, "QUO-ClientNumber");
        v[1] = fieldText(quotation, "QUO-QuotationNumber");
        v[2] = fieldText(quotation, "QUO-Title");
        v[3] = fieldText(quotation, "QUO-Company");
        v[4] = fieldText(quotation, "QUO-Contact");
        v[5] = fieldText(quotation, "QUO-Telephone");
        v[6] = fieldText(quotation, "QUO-Telefax");
        v[7] = fieldText(quotation, "QUO-Email");
        const QStringList address = AddressLines(fieldText(quotation, "QUO-Address"));
        v[8] = address[0];
        v[9] = address[1];
        v[10] = address[2];
        const db::Value state = quotation.value(QStringLiteral("QUO-StoredState"));
        // A null state leaves the revision empty, whereas a state that is no number converts to 0
        // and gives "A".
        if (!state.isNull())
            v[11] = RevisionLetters(state.toString().toInt());
        v[15] = fieldText(quotation, "QUO-WhoManageString");
        v[17] = fieldText(quotation, "QUO-EstimatedPrice");
        // Trimming the joined text avoids a stray blank when the date or the time is missing.
        v[18] = (fieldText(quotation, "QUO-BoundDate") + QLatin1Char(' ') + fieldText(quotation, "QUO-BoundTime")).trimmed();
        v[19] = (fieldText(quotation, "QUO-DelayedDate") + QLatin1Char(' ') + fieldText(quotation, "QUO-DelayedTime")).trimmed();
        v[20] = fieldText(quotation, "QUO-ProjectKindString");
    } catch (const db::Error &) {
        // Values read before the error are kept, and the version table is then not tried.
        return management;
    }
    if (simpleRegisterMode)
        return management;
    // A separate try, so that a missing version table does not cost the quotation's values already
    // read.
    try {
        db::Recordset versions = estimate.openTable(QStringLiteral("ManagementVersionTable"));
        if (versions.eof())
            return management;
        // Of several versions the last record is the one reported.
        versions.moveLast();
        v[12] = fourDigits(fieldText(versions, "VS-VersionNumber"));
        v[16] = fieldText(versions, "VS-Currency");
        v[13] = fieldText(versions, "VS-WhoQuoteString");
        v[14] = fourDigits(fieldText(versions, "VS-QualityNumber"));
    } catch (const db::Error &) {
    }
    return management;
}

void FillManagementSheet(db::Database &estimate, bool simpleRegisterMode, sheet::Workbook &source,
                         sheet::Workbook &profile)
{
    // One reading serves both workbooks, which therefore receive the same values.
    const ManagementValues management = readManagementValues(estimate, simpleRegisterMode);
    defineAll(management, source);
    defineAll(management, profile);
}

void DefineFileNames(const QString &displayFileName, sheet::Workbook &source, sheet::Workbook &profile)
{
    for (sheet::Workbook *book : {&source, &profile}) {
        book->defineName(msg(kFileNameName), quoted(FileNameOfPath(displayFileName)));
        book->defineName(msg(kFolderName), quoted(FolderOfPath(displayFileName)));
    }
}

namespace {

// The canonical lists of header names (the recording language when a profile
// keeps none) and the message of each name in the current language.
const QString kManagementNames = QStringLiteral(
    "/GES_Num_Client/GES_Num_Devis/GES_Libelle_Devis/GES_Societe_Client/GES_Nom_Contact/GES_Tel_Client/"
    "GES_Fax_Client/GES_Email_Client/GES_Ville_Client/GES_ZipCode_Client/GES_Adresse_Client/GES_Revision_Devis/");
// Ties each canonical name to the message holding its present name; `fileName` chooses which of
// the profile's two lists is searched for the recorded form.
constexpr struct
{
    const char *canonical;
    int message;
    bool fileName;
} kRenamed[] = {
    {"ENV_NomDeFichier", 2427, true},    {"ENV_CheminDeFichier", 2426, true}, {"GES_Num_Client", 2997, false},
    {"GES_Num_Devis", 2998, false},      {"GES_Libelle_Devis", 2992, false},  {"GES_Societe_Client", 3007, false},
    {"GES_Nom_Contact", 2996, false},    {"GES_Tel_Client", 3008, false},     {"GES_Fax_Client", 2990, false},
    {"GES_Email_Client", 2989, false},   {"GES_Ville_Client", 3013, false},   {"GES_ZipCode_Client", 3014, false},
    {"GES_Adresse_Client", 2985, false}, {"GES_Revision_Devis", 2999, false},
};
constexpr int kCurrentManagementNames = 7009;
constexpr int kCurrentLanguage = 7002;
constexpr int kSettingsSheet = 2;

// A profile without a settings sheet gives an empty text, which the callers take as a profile that
// keeps no list.
QString settingsText(const sheet::Workbook &profile, int row)
{
    return profile.sheetCount() >= kSettingsSheet ? profile.text(kSettingsSheet, row, 1).trimmed() : QString();
}

} // namespace

QList<QPair<QString, QString>> HeaderNamesToRename(const QString &managementList, const QString &fileNameList)
{
    // A profile without a list counts as recorded in French, so only a current language other than
    // French calls for renaming. With a list, its text is compared whole with the current one.
    const bool renaming = managementList.isEmpty() ? msg(kCurrentLanguage) != QLatin1String("French")
                                                   : managementList != msg(kCurrentManagementNames);
    if (!renaming)
        return {};
    const QString management = managementList.isEmpty() ? kManagementNames : managementList;
    QList<QPair<QString, QString>> pairs;
    for (const auto &name : kRenamed) {
        const QString recorded = CVMULTILANG(QString::fromLatin1(name.canonical), name.fileName ? fileNameList : management);
        const QString current = msg(name.message);
        // A name spelled alike in both languages gives no pair, so TranslateHeaderNames treats it
        // as one of the other names and deletes it.
        if (!recorded.isEmpty() && !current.isEmpty() && recorded != current)
            pairs.append({recorded, current});
    }
    return pairs;
}

bool TranslateHeaderNames(const QString &displayFileName, db::Database &estimate, bool simpleRegisterMode,
                          sheet::Workbook &source, sheet::Workbook &profile)
{
    const QString managementList = settingsText(profile, 112);
    const QString fileNameList = settingsText(profile, 113);
    // The same test as in HeaderNamesToRename; the two must stay alike, or names would be renamed
    // without being defined again, or the reverse.
    const bool renaming = managementList.isEmpty() ? msg(kCurrentLanguage) != QLatin1String("French")
                                                   : managementList != msg(kCurrentManagementNames);
    const QList<QPair<QString, QString>> pairs = HeaderNamesToRename(managementList, fileNameList);
    // The names of the recording language become those of this one, so the
    // header formulas that use them follow (texts of cells stay as they
    // are); every other name of the profile goes, its values defined again
    // below.
    for (int n = profile.nameCount(); n >= 1; --n) {
        const QString name = profile.nameAt(n);
        const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == name; });
        // A name whose renaming is refused is deleted like the unlisted ones.
        if (pair == pairs.end() || profile.renameName(name, pair->second) != sheet::SheetError::None)
            profile.deleteName(name);
    }
    // By now the profile's names have gone through the loop even when no renaming was due, and on
    // this path they are not defined again here.
    if (!renaming)
        return false;
    DefineFileNames(displayFileName, source, profile);
    FillManagementSheet(estimate, simpleRegisterMode, source, profile);
    return true;
}

} // namespace kz::report
