// The ASCII stage built from each kind of source, and read back.

#include "maintenance/core/ascii_stage.h"

#include "common/folders.h"
#include "common/separators.h"
#include "platform/office/spreadsheet_files.h"
#include "tests/support/access_database.h"
#include "tests/support/article_databases.h"
#include "common/message_table.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <functional>

// Lives in the global namespace on purpose: GoogleTest finds PrintTo through the namespace of the
// argument's type, and QString is global. Inside kz::maint it would not be found for QString, and
// failed comparisons would not print as readable text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kz::maint {
namespace {

// Answers for the stage: cancels once `cancelAt` records were counted,
// picks `choice` in a chooser, keeps the messages.
class RecordingObserver : public StageObserver
{
public:
    // Returning true asks the stage to stop. With `cancelAt` at 0 the first half of the test is
    // false, so a run is never cancelled by default.
    bool progress(int records) override
    {
        counted.append(records);
        return cancelAt > 0 && records >= cancelAt;
    }
    // The kind of chooser is ignored. The result is an index into `entries`, so the default 0
    // takes the first one; the tests also return -1 for confirming without a choice and -2 for
    // cancelling.
    int choose(Choice, const QStringList &entries) override
    {
        offered = entries;
        return choice;
    }
    void warn(const QString &text) override { warnings.append(text); }
    void inform(const QString &text) override { information.append(text); }

    int cancelAt = 0;
    int choice = 0;
    // Every count reported through progress(), in order, so a test can check the rhythm of the
    // reports as well as the cancel.
    QList<int> counted;
    // `offered` is overwritten by each chooser and keeps only the last list, while the two message
    // lists grow over the observer's life. Tests that count messages therefore use a new observer
    // for each run.
    QStringList offered, warnings, information;
};

// GoogleTest builds a new fixture object for each test, so each test has its own TestFolders and
// SetUp() points the global TempPath at the new temporary folder before any stage is built.
class AsciiStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare warnings with msg(), so the message texts are loaded before anything
        // else runs.
        loadLanguageFileForTests();
        TempPath = m_folders.temp();
    }

    // Writes the bytes under the name that request() puts in sourceFileName, so the two belong
    // together. EXPECT is used because an ASSERT macro needs a function returning void. The QFile
    // closes when it goes out of scope, so the content is on disk when the caller starts the
    // stage.
    QString writeSource(const QByteArray &bytes)
    {
        const QString path = m_folders.data() + QStringLiteral("source.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Fields not set here keep the defaults of StageRequest. A test adds what its kind needs, such
    // as separatorCode or recordLength; the fixed records case without a length relies on the
    // default being refused.
    StageRequest request(int kind) const
    {
        StageRequest r;
        r.sourceFolder = m_folders.data();
        r.sourceFileName = QStringLiteral("source.txt");
        r.sourceKind = kind;
        return r;
    }

    // All records of the stage file as texts.
    static QStringList stageRecords(int *length = nullptr)
    {
        AsciiStageReader reader;
        // A file that cannot be opened gives one marker text instead of an empty list, so it
        // cannot be mistaken for a valid stage without records.
        if (!reader.open())
            return {QStringLiteral("<unreadable>")};
        if (length)
            *length = reader.recordLength();
        QStringList records;
        // Record numbers start at 1 and run up to and including count().
        for (int n = 1; n <= reader.count(); ++n)
            records.append(reader.record(n));
        return records;
    }

    // The end is added after every line, the last one included. A source whose last line has no
    // end must be written out by hand, as in the "ab\rcd\r\nef" case.
    static QByteArray lines(const QList<QByteArray> &lines, const char *end = "\r\n")
    {
        QByteArray bytes;
        for (const QByteArray &line : lines)
            bytes += line + end;
        return bytes;
    }

    TestFolders m_folders;
};

QString slot(const QString &text, int width = 50)
{
    // The last argument makes leftJustified() cut as well as pad, so the result is exactly `width`
    // characters: slot("REF1") is REF1 and 46 blanks, and a text of 60 characters would keep its
    // first 50.
    return text.leftJustified(width, QLatin1Char(' '), true);
}

TEST_F(AsciiStage, EachTextKindGivesItsRecords)
{
    // Ten sample lines, of which the fifth is the longest with 120 characters, giving a record
    // length of 120 + 50 = 170. The eleventh line of 200 lies outside the sample, so it does not
    // widen the records and is cut to 170.
    QList<QByteArray> fixedColumns;
    for (int i = 0; i < 10; ++i)
        fixedColumns.append(QByteArray(i == 4 ? 120 : 80, char('a' + i)));
    fixedColumns.append(QByteArray(200, 'z'));

    // The first ten lines hold four separators each, which makes five slots of 50 and a record of
    // 250. Line eleven has two fields too many and line twelve has three too few. Quotes around a
    // whole field are dropped, those inside a field stay.
    QList<QByteArray> separated(9, "REF1;Vis \"M6\" inox;U;1,5;");
    separated.append("R10;\"Boulon\";PCE;2;X");
    separated.append("R11;D;U;3;A;B;C");
    separated.append("R12;Court");

    // Ten blocks of 99 equal digits and a line feed, 1000 bytes in all. With a record length of
    // 100 each line feed is the last byte of its record.
    QByteArray thousandBytes;
    for (int i = 0; i < 10; ++i)
        thousandBytes += QByteArray(99, char('0' + i)) + '\n'; // line ends kept as bytes

    struct Case
    {
        const char *what;
        int kind;
        QByteArray source;
        // May be empty for cases that need no further request fields, so it is tested before it is
        // called.
        std::function<void(StageRequest &)> set;
        bool failed;
        // Compared only for runs that succeed; a failed run must give back the former length
        // instead.
        int length;
        QStringList records;           // the first ones, or all when `count` is -1
        int count;
        int warning;                   // message expected first in the warning, 0: none
    };
    // Lengths follow from the source: "ab", "cd" and "ef" give 2 + 50 = 52, and an empty text file
    // gives 0 + 50 = 50. An empty source is a valid stage of no records for fixed columns and
    // fixed records, but an error for separated lines, where no separator can be found.
    const Case cases[] = {
        {"fixed columns: longest sample line plus 50, a later longer line cut", FixedColumnLines, lines(fixedColumns), {},
         false, 170, {slot(QString(80, 'a'), 170)}, 11, 0},
        {"fixed columns with the wide slot", FixedColumnLines, lines({"abc", "abcdef"}, "\n"),
         [](StageRequest &r) { r.columnSlotChoice = 1; }, false, 256, {slot("abc", 256), slot("abcdef", 256)}, -1, 0},
        {"fixed columns, a last line without its end and CR alone", FixedColumnLines, "ab\rcd\r\nef",
         {}, false, 52, {slot("ab", 52), slot("cd", 52), slot("ef", 52)}, -1, 0},
        {"an empty text file", FixedColumnLines, "", {}, false, 50, {}, -1, 0},
        {"a sample line over 32000 characters", FixedColumnLines, QByteArray(32001, 'x') + "\r\n", {}, true, 0, {}, -1,
         1785},
        {"separated: four separators in the tenth line", SeparatedLines, lines(separated),
         [](StageRequest &r) { r.separatorCode = ';'; }, false, 250,
         {slot("REF1") + slot("Vis \"M6\" inox") + slot("U") + slot("1,5") + slot("")}, 12, 0},
        {"separated: an empty file has no separator", SeparatedLines, "",
         [](StageRequest &r) { r.separatorCode = ';'; }, true, 0, {}, -1, 4009},
        {"separated: no separator in the sample", SeparatedLines, lines({"a,b,c"}),
         [](StageRequest &r) { r.separatorCode = ';'; }, true, 0, {}, -1, 4009},
        {"fixed records: 1000 bytes of 100", FixedLengthRecords, thousandBytes,
         [](StageRequest &r) { r.recordLength = 100; }, false, 100,
         {QString(99, '0') + QLatin1Char('\n'), QString(99, '1') + QLatin1Char('\n')}, 10, 0},
        {"fixed records: 1001 bytes", FixedLengthRecords, thousandBytes + 'x',
         [](StageRequest &r) { r.recordLength = 100; }, true, 0, {}, -1, 3901},
        {"fixed records: no record length", FixedLengthRecords, thousandBytes, {}, true, 0, {}, -1, 3901},
        {"fixed records: an empty file", FixedLengthRecords, "", [](StageRequest &r) { r.recordLength = 10; }, false,
         10, {}, -1, 0},
        {"Btrieve is refused", Btrieve, "x", {}, true, 0, {}, -1, 8872},
        {"the old DOS databases are refused, not reported built", OldDosDatabase, "x", {}, true, 0, {}, -1, 8873},
    };
    for (const Case &c : cases) {
        // An earlier stage never survives a failed run.
        QFile::remove(asciiStagePath());
        // A stale stage file is put in place before every case, so the check after a failed run
        // proves that the stage removed it and not merely that none was written.
        QFile old(asciiStagePath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        writeSource(c.source);
        StageRequest r = request(c.kind);
        if (c.set)
            c.set(r);
        RecordingObserver observer;
        // 33 stands for the length known before the run. No case expects it as a new length, so
        // getting it back shows that a failed run left the former value alone.
        const StageOutcome outcome = buildAsciiStage(r, observer, 33);
        EXPECT_EQ(outcome.failed, c.failed) << c.what;
        EXPECT_EQ(outcome.recordLength, c.failed ? 33 : c.length) << c.what;
        if (c.warning) {
            ASSERT_EQ(observer.warnings.size(), 1) << c.what;
            // The message may hold a placeholder that the stage fills in, so only the text before
            // the first '%' is compared. Without a '%', indexOf() gives -1 and left(-1) returns
            // the whole message.
            const QString first = msg(c.warning);
            EXPECT_TRUE(observer.warnings.at(0).startsWith(first.left(first.indexOf(QLatin1Char('%')))))
                << c.what << " " << observer.warnings.at(0).toStdString();
        } else {
            EXPECT_TRUE(observer.warnings.isEmpty()) << c.what << " " << observer.warnings.value(0).toStdString();
        }
        if (c.failed) {
            EXPECT_FALSE(QFile::exists(asciiStagePath())) << c.what;
            // Nothing is left to read after a failure, so the checks below see successful runs
            // only.
            continue;
        }
        int length = 0;
        const QStringList records = stageRecords(&length);
        const int count = c.count < 0 ? int(c.records.size()) : c.count;
        EXPECT_EQ(outcome.count, count) << c.what;
        ASSERT_EQ(records.size(), count) << c.what;
        // An empty stage file has no record header from which a length could be read, so the
        // reader's length is compared only when there are records. The outcome's length was
        // already checked above.
        if (count > 0) {
            EXPECT_EQ(length, c.length) << c.what;
        }
        for (int i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(records.at(i), c.records.at(i)) << c.what << " record " << i + 1;
        // The length of 170 singles out the first case, the only one with eleven lines. Record 5
        // keeps its 120 characters and gets 50 blanks; record 11 is cut from 200 to 170.
        if (c.kind == FixedColumnLines && c.length == 170) {
            EXPECT_EQ(records.at(4), slot(QString(120, 'e'), 170));
            EXPECT_EQ(records.at(10), QString(170, 'z'));
        }
        // Reached only by the twelve-line source, because the other separated cases fail. The
        // surplus fields B and C of record 11 are gone, and record 12 is filled with 150 blanks
        // for its three absent fields.
        if (c.kind == SeparatedLines) {
            EXPECT_EQ(records.at(9), slot("R10") + slot("Boulon") + slot("PCE") + slot("2") + slot("X"));
            EXPECT_EQ(records.at(10), slot("R11") + slot("D") + slot("U") + slot("3") + slot("A"));
            EXPECT_EQ(records.at(11), slot("R12") + slot("Court") + QString(150, ' '));
            // An interactive run of this kind ends with exactly one information message; a run
            // with `fromRun` set must give none.
            EXPECT_EQ(observer.information.size(), 1);
            EXPECT_TRUE(observer.information.value(0).contains(QStringLiteral(" 50 ")));
        }
        // The count leaves out the empty source, which has the same kind but no tenth record.
        if (c.kind == FixedLengthRecords && count == 10) {
            EXPECT_EQ(records.at(9), QString(99, '9') + QLatin1Char('\n'));
        }
    }
}

TEST_F(AsciiStage, TheFileHoldsTypedRecordsOfTheLengthPlusFour)
{
    writeSource(lines({"ab", "c"}));
    RecordingObserver observer;
    const StageOutcome outcome = buildAsciiStage(request(FixedColumnLines), observer, 0);
    ASSERT_FALSE(outcome.failed);
    QFile file(asciiStagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each record is a header of four bytes and the text: "ab" is the longest line, so 2 + 50 =
    // 52, and two records take 2 * 56 = 112 bytes.
    ASSERT_EQ(bytes.size(), 2 * (52 + 4));
    // The header is two 16-bit numbers, low byte first: 8 for a text value, then the length 0x34 =
    // 52. The literal is split before "ab" because those letters would otherwise be read as part
    // of the hex escape, and the size is given because of the zero bytes.
    EXPECT_EQ(bytes.left(6), QByteArray("\x08\x00\x34\x00" "ab", 6));
    // The second record starts at byte 56, straight after the first, with no line end between
    // them.
    EXPECT_EQ(bytes.mid(56, 5), QByteArray("\x08\x00\x34\x00" "c", 5));
}

TEST_F(AsciiStage, ARunFromTheConversionItselfTellsNothingAtTheEnd)
{
    writeSource(lines({"a;b"}));
    StageRequest r = request(SeparatedLines);
    r.separatorCode = ';';
    // The only difference from an ordinary run of the same kind, which would end with an
    // information message.
    r.fromRun = true;
    RecordingObserver observer;
    EXPECT_FALSE(buildAsciiStage(r, observer, 0).failed);
    EXPECT_TRUE(observer.information.isEmpty());
}

TEST_F(AsciiStage, ACancelLeavesNoStageAndTheFormerLength)
{
    QList<QByteArray> many(100, "une ligne");
    writeSource(lines(many));
    RecordingObserver observer;
    // Progress is reported at every tenth record, so a limit of 30 is met at the third report,
    // well before the 100 lines are used up.
    observer.cancelAt = 30;
    const StageOutcome outcome = buildAsciiStage(request(FixedColumnLines), observer, 77);
    EXPECT_TRUE(outcome.failed);
    // A cancel sets both flags, so a caller that tests only `failed` still stops; `cancelled`
    // tells it apart from an error, and no warning is shown.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.recordLength, 77);
    // The cancel at the report for 30 comes before that record is counted, so 29 remain.
    EXPECT_EQ(outcome.count, 29);
    EXPECT_EQ(observer.counted.mid(0, 3), (QList<int>{10, 20, 30}));
    EXPECT_FALSE(QFile::exists(asciiStagePath()));
    EXPECT_TRUE(observer.warnings.isEmpty());
}

TEST_F(AsciiStage, AMissingSourceIsAConversionError)
{
    StageRequest r = request(FixedColumnLines);
    r.sourceFileName = QStringLiteral("absent.txt");
    RecordingObserver observer;
    EXPECT_TRUE(buildAsciiStage(r, observer, 0).failed);
    ASSERT_EQ(observer.warnings.size(), 1);
    // The warning opens with the general conversion message and carries the specific reason,
    // message 2536, further on.
    EXPECT_TRUE(observer.warnings.at(0).startsWith(msg(1786)));
    EXPECT_TRUE(observer.warnings.at(0).contains(msg(2536)));
}

TEST_F(AsciiStage, TheReaderRefusesWhatIsNoStage)
{
    const QString path = m_folders.temp() + QStringLiteral("x.TMP");
    struct Case { const char *what; QByteArray bytes; bool opens; int count; };
    // The valid file is two records of 4 + 2 bytes. The others each break one rule: the type must
    // be 8, the length must not be zero, and the file must end exactly at the end of a record. An
    // empty file opens with a count of 0.
    const Case cases[] = {
        {"empty", "", true, 0},
        {"two records", QByteArray("\x08\x00\x02\x00" "ab" "\x08\x00\x02\x00" "cd", 12), true, 2},
        {"not a text value", QByteArray("\x07\x00\x02\x00" "ab", 6), false, 0},
        {"a partial record", QByteArray("\x08\x00\x02\x00" "ab" "\x08", 7), false, 0},
        {"a zero length", QByteArray("\x08\x00\x00\x00", 4), false, 0},
        {"too short", "\x08", false, 0},
    };
    for (const Case &c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closed before the reader opens the same path, so that the buffered bytes are in the
        // file.
        file.close();
        AsciiStageReader reader;
        EXPECT_EQ(reader.open(path), c.opens) << c.what;
        EXPECT_EQ(reader.count(), c.count) << c.what;
        // The numbers just outside the valid range, 0 and count + 1, must give an empty text, also
        // after open() has refused the file.
        EXPECT_TRUE(reader.record(c.count + 1).isEmpty()) << c.what;
        EXPECT_TRUE(reader.record(0).isEmpty()) << c.what;
    }
}

// A dBase table of `fields` character fields of 3, rows "v000" style
// values; the second row deleted.
QByteArray wideDbf(int fields, int rows)
{
    // One byte for the deletion mark, then three for each field: 120 fields make 361 bytes.
    const int recordLength = 1 + 3 * fields;
    // The file header, one descriptor of 32 bytes for each field, and the closing byte: 120 fields
    // make 32 + 3840 + 1 = 3873.
    const int headerLength = 32 + 32 * fields + 1;
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    // Month and day of the last update. Both are 1 because zero would be no valid date.
    bytes[2] = 1;
    bytes[3] = 1;
    // Only the low byte of the row count is written, the higher ones stay zero, so this helper
    // suits small tables only.
    bytes[4] = char(rows);
    // Lengths are stored low byte first: 3873 is 0x0F21, so 0x21 is written and then 0x0F.
    bytes[8] = char(headerLength);
    bytes[9] = char(headerLength >> 8);
    bytes[10] = char(recordLength);
    bytes[11] = char(recordLength >> 8);
    for (int f = 0; f < fields; ++f) {
        QByteArray d(32, '\0');
        // The name has four characters, F000 to F999, and replaces four bytes, so the descriptor
        // stays 32 bytes long. From 1000 fields on the name would grow and shift everything after
        // it.
        d.replace(0, 4, QStringLiteral("F%1").arg(f, 3, 10, QLatin1Char('0')).toLatin1());
        d[11] = 'C';
        d[16] = 3;
        bytes += d;
    }
    bytes += '\x0D';
    for (int r = 0; r < rows; ++r) {
        // The mark before each row: '*' for the deleted second row, a blank for the others. A
        // table of three rows thus gives two records.
        bytes += r == 1 ? '*' : ' ';
        for (int f = 0; f < fields; ++f)
            bytes += QByteArray::number(f % 1000).rightJustified(3, '0');
    }
    return bytes + '\x1A';
}

TEST_F(AsciiStage, TablesGiveOneSlotAFieldAndAtMostAHundred)
{
    // Numbers and dates become text with these global separators, so they are set here to make the
    // expected "12,5" and "31/01/2025" independent of earlier tests.
    DecimalSeparator = QStringLiteral(",");
    DateSeparator = QStringLiteral("/");
    // A workbook of one sheet "Prices" with a print area, and a named block.
    office::SpreadsheetDocument book;
    // The date cell below names its style by index 1 and depends on this one being found there;
    // the date format is what turns its number into a date.
    office::CellStyle dateStyle;
    dateStyle.numberFormat = QStringLiteral("dd/mm/yyyy");
    book.styles.push_back(dateStyle);
    office::Sheet sheet;
    sheet.name = QStringLiteral("Prices");
    auto text = [](int row, int column, const char *value) {
        office::Cell cell;
        cell.row = row;
        cell.column = column;
        cell.kind = office::CellKind::Text;
        cell.text = QString::fromUtf8(value);
        return cell;
    };
    auto number = [](int row, int column, double value, int style = 0) {
        office::Cell cell;
        cell.row = row;
        cell.column = column;
        cell.kind = office::CellKind::Number;
        cell.number = value;
        cell.style = style;
        return cell;
    };
    // Row 3 has no cells at all, and row 4 has no date. 45688 is the day number of 31 January
    // 2025.
    sheet.cells = {text(1, 2, "Référence"), text(1, 3, "Prix"), text(1, 4, "Date"), text(2, 2, "Vis"),
                   number(2, 3, 12.5), number(2, 4, 45688, 1), text(4, 2, "Écrou"), number(4, 3, 1e6)};
    // Rows 1 to 4 and columns 2 to 4. Three columns give a length of 150, and the four rows less
    // the headings give three records; the empty column 1 gets no slot.
    sheet.print.printAreas.push_back({1, 2, 4, 4});
    book.sheets.push_back(sheet);
    const QString workbook = m_folders.data() + QStringLiteral("tarif.xlsx");
    ASSERT_TRUE(office::writeXlsx(book, workbook).ok());

    const QString articles = makeArticleDatabase(m_folders.data(), QStringLiteral("Ancien.KZB"),
                                                 {{QStringLiteral("Vis inox"), QStringLiteral("V1")}});

    struct Case
    {
        const char *what;
        int kind;
        QString file;
        QByteArray bytes; // written as the file when not empty
        int choice;
        bool failed, cancelled;
        QStringList offered;
        int length, count;
        std::function<void(const QStringList &)> check;
    };
    // The 120 fields stop at 100 slots of 50, hence 5000. The cut table has a header of 129 bytes
    // and rows of 10, so 150 bytes hold only two whole rows of the five announced, and the run
    // must fail instead of giving those two.
    const Case cases[] = {
        {"a dBase table of 120 fields: the first 100, the deleted row skipped", DBase, QStringLiteral("prix.dbf"),
         wideDbf(120, 3), 0, false, false, {}, 5000, 2,
         [](const QStringList &records) {
             EXPECT_EQ(records.at(0).left(100), slot("000") + slot("001"));
             // The hundredth and last slot holds field number 99, since the fields are numbered
             // from 0.
             EXPECT_EQ(records.at(0).mid(99 * 50, 50), slot("099"));
         }},
        {"a FoxPro table named without its extension", FoxPro, QStringLiteral("prix"), wideDbf(2, 2), 0, false, false,
         {}, 100, 1, [](const QStringList &records) { EXPECT_EQ(records.at(0), slot("000") + slot("001")); }},
        {"a cut dBase table", DBase, QStringLiteral("prix.dbf"), wideDbf(3, 5).left(150), 0, true, false, {}, 0, 0, {}},
        {"the sheet chosen, its headings row left out, the empty row kept", Spreadsheet, QStringLiteral("tarif.xlsx"),
         {}, 0, false, false, {QStringLiteral("Prices")}, 150, 3,
         [](const QStringList &records) {
             EXPECT_EQ(records.at(0), slot("Vis") + slot("12,5") + slot("31/01/2025"));
             EXPECT_EQ(records.at(1), QString(150, QLatin1Char(' ')));
             // A million must come out in plain digits, not with an exponent, and the absent date
             // as a blank slot.
             EXPECT_EQ(records.at(2), slot(QStringLiteral("Écrou")) + slot("1000000") + slot(""));
         }},
        {"the chooser cancelled", Spreadsheet, QStringLiteral("tarif.xlsx"), {}, -2, true, true,
         {QStringLiteral("Prices")}, 0, 0, {}},
        {"the chooser confirmed without a choice", Spreadsheet, QStringLiteral("tarif.xlsx"), {}, -1, true, false,
         {QStringLiteral("Prices")}, 0, 0, {}},
        {"a file that is no workbook", Spreadsheet, QStringLiteral("faux.xlsx"), "pas un classeur", 0, true, false,
         {}, 0, 0, {}},
        {"an article database of the suite", OwnDatabase, QStringLiteral("Ancien.KZB"), {}, 0, false, false, {}, -1,
         1, [](const QStringList &records) { EXPECT_TRUE(records.at(0).contains(QStringLiteral("Vis inox"))); }},
    };
    Q_UNUSED(articles);
    for (const Case &c : cases) {
        if (!c.bytes.isEmpty()) {
            // The FoxPro case names the file without an extension. It is written as prix.dbf while
            // the request keeps the bare name, so the stage has to find the file itself. Several
            // cases reuse prix.dbf, which is why it is truncated.
            QFile file(m_folders.data() + (c.file.contains(QLatin1Char('.')) ? c.file : c.file + QStringLiteral(".dbf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        StageRequest r = request(c.kind);
        r.sourceFileName = c.file;
        RecordingObserver observer;
        observer.choice = c.choice;
        const StageOutcome outcome = buildAsciiStage(r, observer, 9);
        EXPECT_EQ(outcome.failed, c.failed) << c.what;
        EXPECT_EQ(outcome.cancelled, c.cancelled) << c.what;
        // Checked for failed runs too: the file that is no workbook must fail before any chooser
        // is shown.
        EXPECT_EQ(observer.offered, c.offered) << c.what;
        // An error warns once, a cancel does not. Confirming without a choice counts as an error.
        EXPECT_EQ(observer.warnings.size(), c.failed && !c.cancelled ? 1 : 0) << c.what;
        if (c.failed) {
            EXPECT_FALSE(QFile::exists(asciiStagePath())) << c.what;
            EXPECT_EQ(outcome.recordLength, 9) << c.what;
            continue;
        }
        int length = 0;
        const QStringList records = stageRecords(&length);
        ASSERT_EQ(records.size(), c.count) << c.what;
        if (c.length > 0) {
            EXPECT_EQ(length, c.length) << c.what;
        } else {
            // The columns of the article database are set by the helper that makes it, so only
            // whole slots are required here, not a fixed length.
            EXPECT_EQ(length % 50, 0) << c.what;
        }
        EXPECT_EQ(outcome.recordLength, length) << c.what;
        if (c.check)
            c.check(records);
    }
}

TEST_F(AsciiStage, AnOdbcSourceOrAnAccessTableIsChosenAndRead)
{
    DecimalSeparator = QStringLiteral(",");
    DateSeparator = QStringLiteral("/");
    // A private ODBC set-up: the SQLite driver and one data source over a
    // file made here.
    const QString folder = m_folders.data();
    const QString database = folder + QStringLiteral("tarifs.sqlite");
    TestFolders::writeLines(folder + QStringLiteral("odbcinst.ini"),
                            {"[SQLite3]", "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"});
    TestFolders::writeLines(folder + QStringLiteral("odbc.ini"),
                            {"[Tarifs]", "Driver=SQLite3", "Database=" + database});
    // An empty user file, with ODBCINI pointing to it, keeps the data sources of the account
    // running the tests out of the chooser, whose list must be exactly one entry.
    TestFolders::writeLines(folder + QStringLiteral("user.ini"), {});
    // unixODBC looks for odbcinst.ini and odbc.ini in this folder. Both variables apply to the
    // whole process and must be set before the stage first uses ODBC; they are removed at the end
    // of the test.
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    qputenv("ODBCINI", QFile::encodeName(folder + QStringLiteral("user.ini")));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Tarif (Ref TEXT, Prix DOUBLE, Jour DATE);"
                           "INSERT INTO Tarif VALUES ('R1', 12.5, '2025-02-03');"
                           "INSERT INTO Tarif VALUES ('R2', NULL, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    StageRequest r = request(Odbc);
    // For an ODBC source this field holds the table's name, while the data source itself is picked
    // in the chooser.
    r.sourceFileName = QStringLiteral("Tarif");
    RecordingObserver observer;
    const StageOutcome outcome = buildAsciiStage(r, observer, 0);
    ASSERT_FALSE(outcome.failed) << observer.warnings.value(0).toStdString();
    EXPECT_EQ(observer.offered, QStringList{QStringLiteral("Tarifs")});
    // The stored date 2025-02-03 comes out day first with the global separator, and NULL gives a
    // blank slot, so every record keeps its 150 characters.
    EXPECT_EQ(stageRecords(), (QStringList{slot("R1") + slot("12,5") + slot("03/02/2025"), slot("R2") + slot("") + slot("")}));

    // Cancelled in the chooser of the sources; an Access file that is none.
    observer.choice = -2;
    EXPECT_TRUE(buildAsciiStage(r, observer, 0).cancelled);
    // The successful run above left a stage file, so this also shows that a cancel in the chooser
    // removes an earlier stage.
    EXPECT_FALSE(QFile::exists(asciiStagePath()));
    // An Access database: its system tables are not offered.
    {
        // The inner block ends the life of the QFile, which closes it before the stage opens the
        // database.
        QFile access(folder + QStringLiteral("tarif.mdb"));
        ASSERT_TRUE(access.open(QIODevice::WriteOnly));
        access.write(jet_fixture::accessDatabase());
    }
    r = request(Access);
    r.sourceFileName = QStringLiteral("tarif.mdb");
    RecordingObserver chosen;
    ASSERT_FALSE(buildAsciiStage(r, chosen, 0).failed) << chosen.warnings.value(0).toStdString();
    EXPECT_EQ(chosen.offered, QStringList{QStringLiteral("Tarif")});
    // The yes/no column is stored as the word Vrai or Faux, in a slot like any other field.
    EXPECT_EQ(stageRecords(), (QStringList{slot("R1") + slot("12,5") + slot("03/02/2025") + slot("Vrai"),
                                           slot("R2") + slot("") + slot("") + slot("Faux")}));
    TestFolders::writeLines(folder + QStringLiteral("faux.mdb"), {"pas une base"});
    r = request(Access);
    r.sourceFileName = QStringLiteral("faux.mdb");
    RecordingObserver access;
    EXPECT_TRUE(buildAsciiStage(r, access, 0).failed);
    // One warning only, for a file that has the right extension but not the content of an Access
    // database.
    ASSERT_EQ(access.warnings.size(), 1);
    EXPECT_TRUE(access.warnings.at(0).startsWith(msg(1786)));
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

} // namespace
} // namespace kz::maint
