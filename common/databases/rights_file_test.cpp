/*
 * Checks the rights file from both ends, its bytes on disk and what readers get back, and the
 * rules for database names. The rights tests write records, compare the file or the reread list,
 * then set CurrentUser and go through GetUserRights, so writer, parser and lookup must agree. The
 * name tests check how a month and year tag is read, which edition counts as newest and which
 * names stay within a folder. CurrentUser and the administrator setting hold for the whole
 * process, so each test sets them before relying on them.
 */
#include "common/databases/database_names.h"
#include "common/databases/rights_and_discounts.h"
#include "common/databases/rights_file.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "platform/db/database.h"
#include "platform/db/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// A file that cannot be opened gives no bytes, so the size checks of the callers fail.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Follows the same records from the writer to the bytes and on to the lookup, then removes the
// file by writing a list without names.
TEST(RightsFile, RecordsAreWrittenByteForByteAndReadBackByTheLookup)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QList<RightsRecord> records;
    // Lower case, outer blanks, a blank right and a name of 60 characters each have to be evened
    // out on the way to the file.
    records << RightsRecord{QStringLiteral("bernard"), {"RW", "RW", "RW", "RW", "RW"}}
            << RightsRecord{QStringLiteral(" paul "), {"ro", "RO", "", "RO", "RO"}}
            << RightsRecord{QString(), {"RO", "RO", "RO", "RO", "RO"}} // no name: no record
            << RightsRecord{QString(60, QLatin1Char('X')), {"RW", "RWEP", "RW", "RW", "RO"}}
            << RightsRecord{QStringLiteral("Élise"), {"RW", "RWEP", "RO", "RO", "RO"}};
    writeRightsRecords(folder, records);
    const QByteArray bytes = fileBytes(folder + QStringLiteral("KZRIGHTS.RGT"));
    // Five records go in and four come out, as the one without a name is left out.
    ASSERT_EQ(bytes.size(), 4 * kRightsRecordLength);
    // 7 + 43 characters make the name field of 50; five rights of 5 fill the other 25.
    EXPECT_EQ(bytes.left(75), QByteArray("BERNARD") + QByteArray(43, ' ') + "RW   RW   RW   RW   RW   ");
    // The blank third right is written as RW.
    EXPECT_EQ(bytes.mid(75, 75), QByteArray("PAUL") + QByteArray(46, ' ') + "RO   RO   RW   RO   RO   ");
    // The name of 60 is cut to 50, so its rights still start at the 51st byte.
    EXPECT_EQ(bytes.mid(150, 75), QByteArray(50, 'X') + "RW   RWEP RW   RW   RO   ");
    EXPECT_EQ(bytes.mid(225, 5), QByteArray("\xC9LISE")); // one byte a character

    // The GROUPS right of PAUL was blank and now reads RW. DURAND is not in the file, hence RO.
    // The long name is asked for in its cut form, as the file holds it.
    const struct
    {
        const char *user, *kind, *right;
    } lookups[] = {{"Paul", "ARTICLES", "RO"},   {"PAUL", "GROUPS", "RW"},  {"bernard", "VIRTUAL", "RW"},
                   {"élise", "ARTICLES", "RWEP"}, {"DURAND", "ARTICLES", "RO"}, {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "ARTICLES", "RWEP"}};
    for (const auto &l : lookups) {
        CurrentUser = QString::fromUtf8(l.user);
        EXPECT_EQ(GetUserRights(folder, QString::fromLatin1(l.kind)), QString::fromLatin1(l.right)) << l.user << l.kind;
    }
    ASSERT_TRUE(readRightsRecords(folder).has_value());
    EXPECT_EQ(readRightsRecords(folder)->size(), 4);

    // Without any named user the file goes: every user may do everything.
    writeRightsRecords(folder, {RightsRecord{QStringLiteral("  "), {}}});
    // Removed rather than left empty, since a list without records would give PAUL RO below.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("KZRIGHTS.RGT")));
    CurrentUser = QStringLiteral("PAUL");
    EXPECT_EQ(GetUserRights(folder, QStringLiteral("ARTICLES")), "RW");
}

// The file holds one byte a character in the Windows code page: a name comes
// back as it was typed, upper case where the code page has the capital, and
// the lookup finds its user; a name the code page cannot hold is known before
// it is written (the window refuses it).
TEST(RightsFile, NamesKeepEveryLetterOfTheCodePage)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const struct
    {
        const char *typed, *stored;
        // A literal is split where the next letter could be taken into the hex escape, as the E
        // after \xDF would be.
        QByteArray bytes;
    } cases[] = {
        {"ÿves", "ŸVES", "\x9F" "VES"},         // a capital outside Latin-1 (was written "?")
        {"œuvre", "ŒUVRE", "\x8C" "UVRE"},
        {"šárka", "ŠÁRKA", "\x8A\xC1RKA"},
        {"µmaître", "µMAÎTRE", "\xB5MA\xCETRE"}, // no capital in the code page: as typed
        {"straße", "STRAßE", "STRA\xDF" "E"},     // one letter still
    };
    QList<RightsRecord> records;
    for (const auto &c : cases) {
        EXPECT_TRUE(rightsFileHolds(QString::fromUtf8(c.typed))) << c.typed;
        EXPECT_EQ(rightsName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
        records << RightsRecord{QString::fromUtf8(c.typed), {"RW", "RWEP", "RW", "RW", "RW"}};
    }
    writeRightsRecords(folder, records);
    const QByteArray bytes = fileBytes(folder + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_EQ(bytes.size(), qsizetype(std::size(cases)) * kRightsRecordLength);
    const auto read = readRightsRecords(folder);
    ASSERT_TRUE(read.has_value());
    for (size_t n = 0; n < std::size(cases); ++n) {
        // The blank after the expected bytes shows that the name ends there, with one byte for
        // each letter.
        EXPECT_TRUE(bytes.mid(qsizetype(n) * kRightsRecordLength).startsWith(cases[n].bytes + ' ')) << cases[n].typed;
        EXPECT_EQ(read->at(qsizetype(n)).user, QString::fromUtf8(cases[n].stored));
        // The lookup is asked with the name as typed, so it must reach the stored form by the same
        // conversion.
        CurrentUser = QString::fromUtf8(cases[n].typed);
        EXPECT_EQ(GetUserRights(folder, QStringLiteral("ARTICLES")), "RWEP") << cases[n].typed;
    }
    // One letter outside the code page is enough to refuse a name: Ø fits, Ğ does not.
    for (const char *foreign : {"Łukasz", "Ørjan Ğ", "李", "🙂"})
        EXPECT_FALSE(rightsFileHolds(QString::fromUtf8(foreign))) << foreign;
}

TEST(RightsFile, MoreThanNinetyFiveUsersAreKeptAndACutRecordEndsTheFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QList<RightsRecord> records;
    // These names are already trimmed and in upper case, so the reread list can equal this one
    // field by field.
    for (int i = 1; i <= 120; ++i)
        records << RightsRecord{QStringLiteral("USER%1").arg(i), {"RO", "RO", "RO", "RO", "RO"}};
    // The last record alone has RW, so the answer must come from record 120 and not from an
    // earlier one.
    records.last().rights[1] = QStringLiteral("RW");
    writeRightsRecords(folder, records);
    const auto read = readRightsRecords(folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, records);
    CurrentUser = QStringLiteral("user120");
    EXPECT_EQ(GetUserRights(folder, QStringLiteral("ARTICLES")), "RW");

    QFile file(folder + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // 13 bytes now follow 120 whole records of 75; the parser must drop them and keep the rest.
    file.write("HALF A RECORD");
    file.close();
    EXPECT_EQ(readRightsRecords(folder)->size(), 120);
}

TEST(RightsFile, TheAdministratorIsASettingWithTheUsualDefault)
{
    // Cleared first, since a value in the environment of the test run would replace the default.
    qunsetenv("KZ_RIGHTS_ADMIN");
    EXPECT_TRUE(isRightsAdministrator(QStringLiteral(" admin")));
    EXPECT_FALSE(isRightsAdministrator(QStringLiteral("PAUL")));
    // The setting replaces the default name and is not added to it, so ADMIN loses the role.
    qputenv("KZ_RIGHTS_ADMIN", "chef");
    EXPECT_TRUE(isRightsAdministrator(QStringLiteral("CHEF")));
    EXPECT_FALSE(isRightsAdministrator(QStringLiteral("ADMIN")));
    // The environment belongs to the whole process, so later tests would see the value.
    qunsetenv("KZ_RIGHTS_ADMIN");
}

TEST(DatedNames, OneYearRuleForEveryReader)
{
    // The tag is month, then year: 0105 is January 2005. 80 still gives 2080, while 81 gives 1981.
    // Months 13 and 00, a letter in the tag, the extension GRP and a missing base or tag are
    // refused.
    const struct
    {
        const char *name;
        bool dated;
        const char *base;
        int month, year;
    } cases[] = {
        {"Tarifs [0105].KZB", true, "Tarifs", 1, 2005},  {"Tarifs [0326].kzb", true, "Tarifs", 3, 2026},
        {"Tarifs [1280].KZB", true, "Tarifs", 12, 2080}, {"Tarifs [0181].KZB", true, "Tarifs", 1, 1981},
        {"Tarifs [1399].KZB", false, "", 0, 0},          {"Tarifs [0005].KZB", false, "", 0, 0},
        {"Tarifs [01a5].KZB", false, "", 0, 0},          {"Tarifs [0105].GRP", false, "", 0, 0},
        {"[0105].KZB", false, "", 0, 0},                 {"Tarifs.KZB", false, "", 0, 0},
    };
    for (const auto &c : cases) {
        const auto dated = datedArticleName(QString::fromUtf8(c.name));
        ASSERT_EQ(dated.has_value(), c.dated) << c.name;
        if (!dated)
            continue;
        EXPECT_EQ(dated->base, QString::fromUtf8(c.base));
        EXPECT_EQ(dated->month, c.month);
        EXPECT_EQ(dated->year, c.year);
        // Building the name from its parts must give it back; case is evened out because the
        // extension may come in either.
        EXPECT_EQ(datedFileName(dated->base, dated->month, dated->year).toUpper(), QString::fromUtf8(c.name).toUpper());
    }
    // The key is the year times 100 plus the month: 0305 gives 2005 * 100 + 3 = 200503, so a
    // larger key is a newer edition. -1 marks a tag that is no date.
    EXPECT_EQ(datedTagKey(QStringLiteral("0305")), 200503);
    EXPECT_EQ(datedTagKey(QStringLiteral("0199")), 199901);
    EXPECT_EQ(datedTagKey(QStringLiteral("03x5")), -1);
}

TEST(DatedDatabaseNames, TheNewestEditionIsFoundWhateverTheCaseAndTheBrackets)
{
    QTemporaryDir folder;
    // 0126 is January 2026 and beats 0125 as well as 0199, which is 1999. Autre [0130] is newer
    // but has another base, and Tarif.KZB has no tag.
    for (const char *name : {"Tarif [0199].KZB", "tarif [0126].kzb", "Tarif [0125].KZB", "Autre [0130].KZB", "Tarif.KZB"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString root = folder.path() + QLatin1Char('/');
    // What stands between the brackets of the name asked for plays no part, and the answer is
    // spelled as on disk.
    EXPECT_EQ(FindLatestDatedDatabase(root + QStringLiteral("Tarif [~WEB].kzb")), "tarif [0126].kzb");
    EXPECT_EQ(FindLatestDatedDatabase(root + QStringLiteral("TARIF [0101].KZB")), "tarif [0126].kzb");
    EXPECT_EQ(FindLatestDatedDatabase(root + QStringLiteral("Rien [~WEB].kzb")), "");
    EXPECT_EQ(findFileAnyCase(root, QStringLiteral("TARIF [0125].kzb")), root + QStringLiteral("Tarif [0125].KZB"));
    // Question marks are plain characters here, not wildcards.
    EXPECT_EQ(findFileAnyCase(root, QStringLiteral("Tarif [????].KZB")), "");
}

// The newest edition of a dated database is found among the databases of a
// folder of files or of a database server alike.
class DatedDatabaseOnEngines : public db::EngineTest
{
};

TEST_P(DatedDatabaseOnEngines, TheNewestEditionIsFoundInAFolderOfEitherEngine)
{
    db::Workspace workspace;
    // Created through the workspace rather than as empty files, so that the same steps serve a
    // folder and a server.
    for (const char *name : {"Tarif [1225].KZB", "tarif [0126].kzb", "Tarif [0125].KZB", "Autre [0127].KZB", "Tarif.KZB"})
        workspace.createDatabase(path(QString::fromUtf8(name))).close();
    // A designation's file is looked for as the folder followed by its name.
    const QString inFolder = folder() + QLatin1Char('/');
    // As text 1225 is the larger tag, but its key 202512 is below the 202601 of 0126.
    EXPECT_EQ(FindLatestDatedDatabase(inFolder + QStringLiteral("Tarif [0101].KZB")), QStringLiteral("tarif [0126].kzb"));
    EXPECT_EQ(FindLatestDatedDatabase(inFolder + QStringLiteral("Autre [0101].KZB")), QStringLiteral("Autre [0127].KZB"));
    EXPECT_EQ(FindLatestDatedDatabase(inFolder + QStringLiteral("Rien [0101].KZB")), QString());
}

// Without this the parameterised test above would have no engine to run on.
INSTANTIATE_TEST_SUITE_P(Engines, DatedDatabaseOnEngines, db::engines(), db::engineName);

TEST(DatedDatabaseNames, ADesignationNamesAPlainFileOfItsFolder)
{
    // Outer blanks are allowed, and so is a name that merely begins with two dots. Either kind of
    // slash, a drive colon, a tab, a bare "." or ".." and a blank name are refused: such a name
    // could lead out of the folder or names no proper file in it.
    const struct
    {
        const char *name;
        bool plain;
    } cases[] = {{"Base.kzb", true},          {" Tarif [0126].KZB ", true}, {"..kzb", true},
                 {"../Outside.kzb", false},   {"..\\Outside.kzb", false}, {"sub/Base.kzb", false},
                 {"C:Base.kzb", false},       {"/tmp/Base.kzb", false},     {"..", false},
                 {".", false},                {"", false},                  {"  ", false},
                 {"Base\tx.kzb", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isPlainFileName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

// Every edition of the folder counts, and the years read by one rule: up to
// 80 the 2000s, above the 1900s.
TEST(DatedDatabaseNames, TheNewestEditionAcrossYearsAndAnyNumberOfFiles)
{
    // Year counts before month: 1299 (199912) is older than 0100 (200001). In the case about 80,
    // 0180 (208001) is the newest, 1279 (207912) comes next and 1281 (198112) is the oldest.
    const struct
    {
        const char *label;
        QStringList files;
        const char *newest;
    } cases[] = {
        {"twelve monthly lists",
         {"Tarif [0125].KZB", "Tarif [0225].KZB", "Tarif [0325].KZB", "Tarif [0425].KZB", "Tarif [0525].KZB",
          "Tarif [0625].KZB", "Tarif [0725].KZB", "Tarif [0825].KZB", "Tarif [0925].KZB", "Tarif [1025].KZB",
          "Tarif [1125].KZB", "Tarif [1225].KZB"},
         "Tarif [1225].KZB"},
        {"december before january", {"Tarif [1225].KZB", "Tarif [0126].KZB"}, "Tarif [0126].KZB"},
        {"the 1900s before the 2000s", {"Tarif [1299].KZB", "Tarif [0100].KZB"}, "Tarif [0100].KZB"},
        {"80 is still the 2000s", {"Tarif [0180].KZB", "Tarif [1279].KZB", "Tarif [1281].KZB"}, "Tarif [0180].KZB"},
        {"a tag that is no date is passed over", {"Tarif [0126].KZB", "Tarif [12xx].KZB"}, "Tarif [0126].KZB"},
        {"twenty years of lists",
         {"Tarif [0107].KZB", "Tarif [0108].KZB", "Tarif [0109].KZB", "Tarif [0110].KZB", "Tarif [0111].KZB",
          "Tarif [0112].KZB", "Tarif [0113].KZB", "Tarif [0114].KZB", "Tarif [0115].KZB", "Tarif [0116].KZB",
          "Tarif [0117].KZB", "Tarif [0118].KZB", "Tarif [0119].KZB", "Tarif [0120].KZB", "Tarif [0121].KZB",
          "Tarif [0122].KZB", "Tarif [0123].KZB", "Tarif [0124].KZB", "Tarif [0125].KZB", "Tarif [0126].KZB"},
         "Tarif [0126].KZB"},
    };
    for (const auto &c : cases) {
        // A folder of its own for each case, or the editions of an earlier one would be counted
        // too.
        QTemporaryDir folder;
        for (const QString &name : c.files) {
            // Empty files will do, as the edition is read from the name.
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.label;
        }
        const QString root = folder.path() + QLatin1Char('/');
        EXPECT_EQ(FindLatestDatedDatabase(root + QStringLiteral("Tarif [0101].KZB")), QString::fromUtf8(c.newest))
            << c.label;
    }
    // 0180 and 0181 lie on either side of the change of century: 2080 and 1981.
    const struct
    {
        const char *tag;
        int key;
    } tags[] = {{"1225", 202512}, {"0126", 202601}, {"0180", 208001}, {"0181", 198101}, {"1299", 199912}, {"0100", 200001}};
    for (const auto &t : tags)
        EXPECT_EQ(datedTagKey(QString::fromUtf8(t.tag)), t.key) << t.tag;
}

} // namespace
