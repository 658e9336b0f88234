// Conversion definitions, code-table hand-offs and the currency list, as
// files written and read back.

#include "maintenance/core/conversion_definition.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

// Placed in the global namespace beside QString, where GoogleTest finds it by argument-dependent
// lookup; failed comparisons then print the text instead of its raw bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kz::maint {
namespace {

// Fixture for tests that go through real files: each test gets its own object and so its own
// m_folders, while the separators and TempPath are globals that SetUp sets anew before each test
// body.
class DefinitionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The message texts come first, because newConversionDefinition and sourceKindName take
        // some of their strings from msg().
        loadLanguageFileForTests();
        TempPath = m_folders.temp();
        // The separator is saved before it is overwritten, so that TearDown can put it back even
        // when a test stops at a failed ASSERT.
        m_savedSeparator = DecimalSeparator;
        // A decimal comma makes the local notation differ from the point in the files; with a
        // point on both sides the tests could not tell whether a value was converted.
        DecimalSeparator = QStringLiteral(",");
        DateSeparator = QStringLiteral("/");
    }
    void TearDown() override { DecimalSeparator = m_savedSeparator; }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A definition with a value in every field that differs from the default.
    static ConversionDefinition fullDefinition()
    {
        ConversionDefinition d = newConversionDefinition(QStringLiteral("04 - Plomberie"),
                                                         QStringLiteral("02 - Fourniture"),
                                                         QStringLiteral("03 - /srv/bases/"));
        d.sourceFileName = QStringLiteral("tarif été.csv");
        d.sourceFolder = QStringLiteral("/home/u/listes/");
        d.sourceKindName = sourceKindName(SeparatedLines);
        d.targetFileName = QStringLiteral("Tarif [0326]");
        // Zones are spaced 50 apart: field 0 gets 1 to 20, field 5 gets 251 to 270. Description
        // alone also has a second zone, 301 to 340, so both halves of TextZones are exercised.
        for (int f = 0; f < kTextFields; ++f)
            d.textZones[f] = {f * 50 + 1, f * 50 + 20, f == Description ? 301 : 0, f == Description ? 340 : 0};
        d.numberZones[CostPrice] = {151, 165, QStringLiteral("1,5"), QStringLiteral(".")};
        // An empty factor must come back empty and not as the default "1", which shows that the
        // reader stores a blank line as a value.
        d.numberZones[WorkTime].factor.clear();
        d.currency = QStringLiteral("CHF");
        d.dateFormat = QStringLiteral("mm.jj.aaaa");
        d.dateFrom = QStringLiteral("401");
        d.dateTo = QStringLiteral("410");
        // Codes and values are padded to 20 and 15 characters, since the reader returns them so
        // and equality counts the blanks. Entries 0 and 98 are the two ends of the table, where an
        // offset in the line order would show.
        d.discountTable.entries[0] = {QStringLiteral("A").leftJustified(20), QStringLiteral("12,5").leftJustified(15)};
        d.discountTable.entries[98] = {QStringLiteral("ZZ").leftJustified(20), QStringLiteral("150").leftJustified(15)};
        d.discountTable.from = 201;
        d.discountTable.to = 202;
        d.unitTable.entries[3] = {QStringLiteral("M2").leftJustified(20), QStringLiteral("m2").leftJustified(15)};
        d.unitTable.from = 203;
        d.unitTable.to = 205;
        d.supplier = QStringLiteral("Dupont");
        d.sourceKind = SeparatedLines;
        d.separatorCode = ';';
        d.recordLength = 0;
        d.dosCharacters = true;
        d.reserved = 7;
        d.textCaseMode = 2;
        d.merge[KeepVanishedArticles] = d.merge[KeepDiscounts] = d.merge[ReferencesMustMatch] = true;
        d.columnSlotChoice = 1;
        return d;
    }

    TestFolders m_folders;
    QString m_savedSeparator;
};

TEST_F(DefinitionFiles, ANewDefinitionSavedAtOnceHoldsTheDefaults)
{
    const ConversionDefinition d = newConversionDefinition(QStringLiteral("01 - Maçonnerie"),
                                                           QStringLiteral("01 - Fourniture"),
                                                           QStringLiteral("01 - /srv/bases/"));
    const QString path = m_folders.temp() + QStringLiteral("Nouveau.CNV");
    ASSERT_TRUE(writeConversionDefinition(path, d));
    const QByteArray bytes = bytesOf(path);
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // The file ends with a line end, so the split leaves one empty piece after it; takeLast
    // removes that piece and 473 remain.
    QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty());
    ASSERT_EQ(lines.size(), kDefinitionLines);
    for (const QByteArray &line : lines)
        ASSERT_TRUE(line.endsWith('\r'));
    // Takes the line number counted from 1, as the struct's field comments do, and drops the CR
    // that the split at LF leaves.
    auto line = [&](int n) { return QString::fromLatin1(lines.at(n - 1).chopped(1)); };
    EXPECT_EQ(line(1), QStringLiteral("File converter for Vazuziv V3.xx databases"));
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(line(n), QString()) << n;
    for (int n = 7; n <= 30; ++n)
        EXPECT_EQ(line(n), QStringLiteral("0")) << n;
    for (int n = 31; n <= 42; n += 4) {
        EXPECT_EQ(line(n), QStringLiteral("0"));
        EXPECT_EQ(line(n + 1), QStringLiteral("0"));
        EXPECT_EQ(line(n + 2), QStringLiteral("1"));
        EXPECT_EQ(line(n + 3), QStringLiteral(","));
    }
    EXPECT_EQ(line(43), QStringLiteral("EUR"));
    EXPECT_EQ(line(44), msg(3079));
    EXPECT_EQ(line(45), QStringLiteral("jj/mm/aa"));
    EXPECT_EQ(line(48), QString());
    EXPECT_EQ(line(49), QString());
    EXPECT_EQ(line(50), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    for (int first : {51, 251}) {
        for (int n = first; n < first + 198; n += 2) {
            EXPECT_EQ(line(n), QString(20, QLatin1Char(' '))) << n;
            EXPECT_EQ(line(n + 1), QString(15, QLatin1Char(' '))) << n;
        }
        EXPECT_EQ(line(first + 198), QStringLiteral(" 0"));
        EXPECT_EQ(line(first + 199), QStringLiteral(" 0"));
    }
    EXPECT_EQ(line(451), QString());
    for (int n = 452; n <= 473; ++n)
        EXPECT_EQ(line(n), QStringLiteral(" 0")) << n;
}

TEST_F(DefinitionFiles, ADefinitionReadBackIsEqualAndItsFileTheSame)
{
    const ConversionDefinition written = fullDefinition();
    const QString path = m_folders.temp() + QStringLiteral("Fournisseur.CNV");
    ASSERT_TRUE(writeConversionDefinition(path, written));
    ConversionDefinition read;
    EXPECT_EQ(readConversionDefinition(path, read), kDefinitionLines);
    EXPECT_EQ(read, written);
    const QString again = m_folders.temp() + QStringLiteral("Encore.CNV");
    ASSERT_TRUE(writeConversionDefinition(again, read));
    EXPECT_EQ(bytesOf(again), bytesOf(path));

    // What the file holds for the local decimal comma and the options.
    const QStringList lines = QString::fromLatin1(bytesOf(path)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.at(32), QStringLiteral("1.5"));
    EXPECT_EQ(lines.at(51), QStringLiteral("12.5           "));
    EXPECT_EQ(lines.at(457), QStringLiteral("-1"));
    EXPECT_EQ(lines.at(452), QStringLiteral(" 59"));
    EXPECT_EQ(lines.at(472), QStringLiteral(" 1"));
    EXPECT_EQ(lines.at(1), QString::fromLatin1("tarif \xE9t\xE9.csv")); // Windows-1252
}

TEST_F(DefinitionFiles, ShortDamagedAndOversizedFilesAreReadSafely)
{
    const QString path = m_folders.temp() + QStringLiteral("x.CNV");
    const ConversionDefinition full = fullDefinition();
    QStringList lines = conversionDefinitionLines(full);

    // Each case damages a copy of the full definition's lines and states the resulting struct as
    // changes to the full definition, plus the number of lines the reader should report.
    struct Case
    {
        const char *what;
        std::function<void(QStringList &)> change;
        std::function<void(ConversionDefinition &)> expect; // applied to `full`
        int taken;
    };
    const Case cases[] = {
        {"472 lines load whole and keep the slot choice", [](QStringList &l) { l.removeLast(); },
         [](ConversionDefinition &d) { d.columnSlotChoice = 0; }, 472},
        {"a file that stops after the source kind keeps the rest",
         [](QStringList &l) { l = l.mid(0, 4); },
         [](ConversionDefinition &d) {
             const ConversionDefinition fresh;
             const QString name = d.sourceFileName, folder = d.sourceFolder, kind = d.sourceKindName;
             d = fresh;
             d.sourceFileName = name;
             d.sourceFolder = folder;
             d.sourceKindName = kind;
         },
         4},
        {"codes and values are cut", [](QStringList &l) { l[50] = QString(40, 'C'); l[51] = QStringLiteral("1.23456789012345678"); },
         [](ConversionDefinition &d) {
             d.discountTable.entries[0] = {QString(20, 'C'), QStringLiteral("1,2345678901234")};
         },
         473},
        {"zones out of range are not used", [](QStringList &l) { l[6] = QStringLiteral("99999"); l[7] = QStringLiteral("-3"); l[248] = QStringLiteral("abc"); },
         [](ConversionDefinition &d) { d.textZones[Description].from1 = 0; d.textZones[Description].to1 = 0; d.discountTable.from = 0; },
         473},
        {"kinds, separators and modes out of range take their defaults",
         [](QStringList &l) { l[451] = QStringLiteral(" 12"); l[452] = QStringLiteral(" 300"); l[456] = QStringLiteral(" 9"); l[472] = QStringLiteral(" 2"); },
         [](ConversionDefinition &d) { d.sourceKind = 0; d.separatorCode = 0; d.textCaseMode = 0; d.columnSlotChoice = 0; },
         473},
        {"a long target name and supplier are cut", [](QStringList &l) { l[4] = QString(300, 'T'); l[450] = QString(30, 'S'); },
         [](ConversionDefinition &d) { d.targetFileName = QString(100, 'T'); d.supplier = QString(20, 'S'); },
         473},
        {"a supplier and a factor cut where a space stands end without it",
         [](QStringList &l) { l[450] = QString(19, 'S') + QStringLiteral(" et fils"); l[40] = QLatin1Char('1') + QString(29, ' ') + QLatin1Char('5'); },
         [](ConversionDefinition &d) { d.supplier = QString(19, 'S'); d.numberZones[2].factor = QStringLiteral("1"); },
         473},
        {"a blank base date is today", [](QStringList &l) { l[49] = QString(); },
         [](ConversionDefinition &d) { d.baseDate = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); },
         473},
    };
    for (const Case &c : cases) {
        QStringList changed = lines;
        c.change(changed);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written directly instead of through writeConversionDefinition, whose cuts and padding
        // would repair some of the damage before the reader sees it.
        file.write(changed.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        file.close();
        ConversionDefinition read;
        ConversionDefinition expected = full;
        c.expect(expected);
        EXPECT_EQ(readConversionDefinition(path, read), c.taken) << c.what;
        EXPECT_EQ(read, expected) << c.what;
    }

    // A line of a megabyte is cut and the lines after it still read.
    lines[1] = QString(1 << 20, QLatin1Char('x'));
    {
        // The block ends before the read so that the destructor closes the file and its buffered
        // data reaches the disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QStringLiteral("\n")).toLatin1());
    }
    ConversionDefinition read;
    EXPECT_EQ(readConversionDefinition(path, read), kDefinitionLines);
    EXPECT_EQ(read.sourceFolder, full.sourceFolder);
    // The cap on a line is 4096, private to the implementation, so the test only asks for less
    // than 5000.
    EXPECT_LT(read.sourceFileName.size(), 5000);
    EXPECT_EQ(readConversionDefinition(m_folders.temp() + QStringLiteral("absent.CNV"), read), 0);
}

TEST_F(DefinitionFiles, ATargetNameGetsItsExtensionAndTheFolderItsSlotCut)
{
    ConversionDefinition d;
    d.targetFolderLine = QStringLiteral("03 - /srv/bases/ ");
    for (const auto &[typed, expected] : {std::pair{"Tarif", "Tarif.KZB"}, {"Tarif.kzb", "Tarif.kzb"},
                                          {"Tarif.KZB", "Tarif.KZB"}, {"T.kz", "T.kz.KZB"}}) {
        d.targetFileName = QString::fromUtf8(typed);
        EXPECT_EQ(d.targetFileWithExtension(), QString::fromUtf8(expected));
    }
    EXPECT_EQ(d.targetFolder(), QStringLiteral("/srv/bases/"));
}

TEST_F(DefinitionFiles, TheCodeTableHandOffCarriesOneTableBothWays)
{
    CodeTable table;
    table.entries[0] = {QStringLiteral("M2").leftJustified(20), QStringLiteral("m2,1").leftJustified(15)};
    table.from = 12;
    table.to = 14;
    const QString path = definitionHandOffPath();
    // Both notations must read back to the same table: "m2.1" gets its comma on reading, and
    // "m2,1" has no point to exchange.
    for (bool local : {false, true}) {
        ASSERT_TRUE(writeCodeTableHandOff(path, table, local));
        const QByteArray bytes = bytesOf(path);
        EXPECT_EQ(bytes.count('\n'), kCodeTableHandOffLines);
        EXPECT_TRUE(bytes.startsWith(QByteArray("M2                  \r\n") + (local ? "m2,1" : "m2.1")));
        CodeTable read;
        EXPECT_EQ(readCodeTableHandOff(path, read), kCodeTableHandOffLines);
        EXPECT_EQ(read, table);
    }
}

TEST_F(DefinitionFiles, TheCurrencyListHoldsOnlyAddedCodesOnceAndSorted)
{
    const QString path = currencyListPath();
    // Has to run before the write: the file does not exist yet and must read as an empty list.
    EXPECT_TRUE(readAddedCurrencies(path).isEmpty());
    // Of the five codes EUR and USD are built in, the second XOF is a repeat, and sorting puts AUD
    // first.
    ASSERT_TRUE(writeAddedCurrencies(path, {QStringLiteral("XOF"), QStringLiteral("EUR"), QStringLiteral("AUD"),
                                            QStringLiteral("XOF"), QStringLiteral("USD")}));
    EXPECT_EQ(bytesOf(path), QByteArray("AUD\r\nXOF\r\n"));
    EXPECT_EQ(readAddedCurrencies(path), (QStringList{QStringLiteral("AUD"), QStringLiteral("XOF")}));
}

TEST_F(DefinitionFiles, ALineSelectsTheEntryOfItsNumberOrTheFirstThatContainsIt)
{
    const QStringList kinds = {QStringLiteral("01 - Maçonnerie"), QStringLiteral("04 - Électricité")};
    // Only "04" decides, although the names after it differ; "07" matches no entry, and its text
    // is not tried.
    EXPECT_EQ(listEntryForLine(kinds, QStringLiteral("04 - Plomberie")), 1);
    EXPECT_EQ(listEntryForLine(kinds, QStringLiteral("07 - Peinture")), -1);
    EXPECT_EQ(listEntryForLine(dateFormatPatterns(), QStringLiteral("jj/mm/aa")), 0);
    // The trailing blank is trimmed; entry 0 is too short to contain the text, so the search goes
    // on to entry 4.
    EXPECT_EQ(listEntryForLine(dateFormatPatterns(), QStringLiteral("jj/mm/aaaa ")), 4);
    const QStringList currencies = {QStringLiteral("CHF"), QStringLiteral("EUR")};
    EXPECT_EQ(listEntryForLine(currencies, QStringLiteral("EUR")), 1);
    EXPECT_EQ(listEntryForLine(currencies, QStringLiteral("XYZ")), -1);
    EXPECT_EQ(listEntryForLine(currencies, QStringLiteral("  ")), -1);
}

} // namespace
} // namespace kz::maint
