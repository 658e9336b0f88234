// Where an estimate's environment workbook comes from when its window opens,
// where it goes when it is saved, and the environment taken from another
// estimate's file.

#include "environment_storage.h"

#include "common/scripted_prompts.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The fixture holds one window at a time, and estimate() and environment() dereference it, so they
// are valid only between open() and close(). A test first prepares an estimate file with no window
// on it, then opens the window and reads the outcome in the workbook and in the messages the
// scripted prompts collected.
class EnvironmentStorageTest : public ::testing::Test
{
protected:
    // Also closes the window when a failed ASSERT leaves the test body early.
    void TearDown() override { close(); }

    QString estimateFile(const QString &name) { return m_bed.makeEstimate(name, kSmallTree); }

    // Puts arbitrary bytes where a save would put a workbook, without going through
    // StoreEnvironmentWorkbook. A negative `mode` leaves "Envir_Mode" as the estimate has it.
    void setRecord(const QString &path, const QByteArray &bytes, int mode = -1)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE EnvironTable SET DataString = ?"), {bytes});
        // Closed here because setOption opens the same file again through a workspace of its own.
        database.close();
        if (mode >= 0)
            setOption(path, "Envir_Mode", mode);
    }

    void setOption(const QString &path, const char *label, double value)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // An update that touches 0 rows means the label has no row yet; only then is one inserted,
        // so a label set twice keeps a single row.
        if (database.execute(QStringLiteral("UPDATE OptionsTable SET OptionValue = ? WHERE OptionLabel = ?"),
                             {value, QString::fromLatin1(label)}) == 0)
            database.execute(QStringLiteral("INSERT INTO OptionsTable (OptionLabel, OptionValue) VALUES (?, ?)"),
                             {QString::fromLatin1(label), value});
    }

    // Loading runs inside openWindow, so its messages are already collected on return. close()
    // must come before a second open(), since the pointer to the first window is overwritten.
    Poste &open(const QString &path)
    {
        m_window = m_bed.openWindow(path);
        EXPECT_FALSE(m_window->loadingFailed());
        return *m_window;
    }
    // Can be called twice: the pointer is reset, so TearDown does nothing after a test that closed
    // its window itself.
    void close()
    {
        if (!m_window)
            return;
        // The slot is given back while the window still exists; slot 0 is enough for a fixture
        // with a single window.
        FreeEstimateWindowSlot(0);
        delete m_window;
        m_window = nullptr;
    }

    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &environment() { return estimate().workbook(1); }
    // Everything shown since the test began; the list is not emptied between steps, so a test with
    // several steps compares its size before and after.
    QStringList messages() { return m_bed.prompts().messageTexts(); }

    // The hash covers the content alone, so it shows a rewrite even where the file's size stays
    // the same.
    static QByteArray digest(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    EstimateWindowTestBed m_bed;
    // Owned by the fixture and deleted in close(); null while no window is open.
    Poste *m_window = nullptr;
};

TEST_F(EnvironmentStorageTest, ANewEstimateStartsFromTheTemplate)
{
    open(estimateFile(QStringLiteral("New.DEV")));
    EXPECT_EQ(environment().sheetCount(), 37);
    // Sheet 2, row 10, column 3 is cell C10 of the totals sheet, the coefficient, which the
    // template sets to 1.
    EXPECT_EQ(environment().number(2, 10, 3), 1);
    EXPECT_EQ(estimate().window().PVMode, 0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(EnvironmentStorageTest, AStoredEnvironmentComesBackAsSaved)
{
    const QString path = estimateFile(QStringLiteral("Kept.DEV"));
    open(path);
    // Both values differ from the template's (coefficient 1, totals sheet shown), so falling back
    // to the template would fail the test.
    environment().setNumber(2, 10, 3, 1.25);
    environment().setCurrentSheet(3);
    ASSERT_EQ(StoreEnvironmentWorkbook(estimate()), QString());
    // The window is closed and reopened so that the values checked come from the file and not from
    // memory.
    close();
    open(path);
    EXPECT_DOUBLE_EQ(environment().number(2, 10, 3), 1.25);
    EXPECT_EQ(environment().currentSheet(), 3);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(EnvironmentStorageTest, AnUnreadableEnvironmentIsKeptAsideAndTheTemplateTakesItsPlace)
{
    const QString path = estimateFile(QStringLiteral("Damaged.DEV"));
    const QByteArray garbage(70000, 'x');
    // Mode 1 is written so that the mode 0 checked below can only come from the loading, not from
    // the estimate's initial value.
    setRecord(path, garbage, 1);
    open(path);
    // Both texts share one box, parted by a blank line; the check is on the start only, as more
    // text may follow.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("<3876>\r\r<5693>"))) << messages().first().toStdString();
    EXPECT_EQ(m_bed.prompts().calls().last().message.title, QString()) << "the box bears the default title";
    EXPECT_EQ(environment().sheetCount(), 37);
    EXPECT_EQ(estimate().window().PVMode, 0) << "the template is in mode 0";
    // The copy's name starts with the estimate's own and a dash; the pattern leaves the part after
    // the dash open.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("Damaged-*.VTS")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    // The record itself is left for the user's next save.
    db::Recordset record = estimate().WPRObject().openTable(QStringLiteral("EnvironTable"));
    record.moveFirst();
    // The whole field is read, from offset 0 over its full size, so a shortened or replaced record
    // would show.
    EXPECT_EQ(record.chunk(u"DataString", 0, record.byteSize(u"DataString")), garbage);
}

TEST_F(EnvironmentStorageTest, AnEnvironmentLeftUnstoredIsNotReadAndTheUserIsTold)
{
    const QString path = estimateFile(QStringLiteral("Unstored.DEV"));
    setOption(path, "Dont_Load_Env", -1);
    open(path);
    // The single message tells this case from a new estimate, which gets the same 37 sheets in
    // silence.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), QStringLiteral("<1138>"));
    EXPECT_EQ(m_bed.prompts().calls().last().message.title, QString()) << "the box bears the default title";
    EXPECT_EQ(environment().sheetCount(), 37);
}

TEST_F(EnvironmentStorageTest, AStoreThatFailsSaysWhy)
{
    open(estimateFile(QStringLiteral("NoTable.DEV")));
    // The table is dropped once the window is open, so that loading succeeds and the store alone
    // meets the failure.
    estimate().WPRObject().execute(QStringLiteral("DROP TABLE EnvironTable"));
    EXPECT_FALSE(StoreEnvironmentWorkbook(estimate()).isEmpty());
}

// Adds source estimates whose workbook is written by the store itself, so that reading them back
// covers the real stored format.
class OtherEnvironmentTest : public EnvironmentStorageTest
{
protected:
    // Another estimate whose environment sells with coefficient 1,5, in mode `mode`.
    QString otherEstimate(const QString &name, int mode = 0)
    {
        const QString path = estimateFile(name);
        open(path);
        environment().setNumber(2, 10, 3, 1.5);
        EXPECT_EQ(StoreEnvironmentWorkbook(estimate()), QString());
        close();
        setOption(path, "Envir_Mode", mode);
        // 32 is 0x20, the bit of this word that shows sheet 20; being non-zero, it proves that the
        // word is read from the file.
        setOption(path, "SecondEnvir_Word", 32);
        return path;
    }
};

TEST_F(OtherEnvironmentTest, IsReadFromADatabaseOrAnArchiveWithoutTouchingTheFile)
{
    const QString database = otherEstimate(QStringLiteral("Other.DEV"));
    // The second estimate only lends its folder: its path with the name changed becomes that of
    // the archive.
    const QString archive = m_bed.makeEstimate(QStringLiteral("Unused.DEV"), kSmallTree).replace(
        QStringLiteral("Unused.DEV"), QStringLiteral("Other.DVZ"));
    ASSERT_EQ(zip::addFile(archive, database), zip::WriteResult::Ok);
    for (const QString &path : {database, archive}) {
        // Digest and modification time are taken before the read, as the checks below compare
        // against them.
        const QByteArray before = digest(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        OtherEnvironment other;
        QString error;
        ASSERT_TRUE(ReadEnvironmentOfEstimateFile(path, other, error)) << error.toStdString();
        EXPECT_FALSE(other.bytes.isEmpty());
        EXPECT_EQ(other.SecondEnvirWord, 32);
        EXPECT_EQ(digest(path), before) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        sheet::Workbook book;
        ASSERT_TRUE(readWorkbookBytes(book, other.bytes));
        EXPECT_DOUBLE_EQ(book.number(2, 10, 3), 1.5);
    }
}

TEST_F(OtherEnvironmentTest, ReplacesTheWindowsEnvironmentOnlyWhenItCanTakeIt)
{
    const QString same = otherEstimate(QStringLiteral("Same.DEV"));
    const QString otherMode = otherEstimate(QStringLiteral("Mode2.DEV"), 2);
    const QString empty = estimateFile(QStringLiteral("Empty.DEV"));
    const QString own = estimateFile(QStringLiteral("Own.DEV"));
    const QString broken = m_bed.makeEstimate(QStringLiteral("Broken.DEV"), kSmallTree);
    // Cut to 100 bytes, the file still exists but can no longer be opened as a database.
    QFile::resize(broken, 100);
    // Environments that read half-way: cut short, or a workbook of one sheet.
    const QString cut = otherEstimate(QStringLiteral("Cut.DEV"));
    {
        OtherEnvironment whole;
        QString error;
        ASSERT_TRUE(ReadEnvironmentOfEstimateFile(cut, whole, error));
        setRecord(cut, whole.bytes.left(whole.bytes.size() / 2));
    }
    const QString oneSheet = otherEstimate(QStringLiteral("OneSheet.DEV"));
    {
        // A readable workbook, but one sheet short of the two that takeWorkbookBytes asks for.
        sheet::Workbook single;
        single.setNumber(1, 10, 3, 1.5);
        setRecord(oneSheet, single.toBytes());
    }
    // Opened last, because otherEstimate opens and closes windows through the same pointer.
    open(own);
    // The 7 in D10 marks this very workbook: C10 holds 1 in the template too and could not tell
    // the two apart.
    environment().setNumber(2, 10, 4, 7);
    struct Case
    {
        QString file, message;
    };
    const Case refusals[] = {
        {own, QStringLiteral("<4098>")},
        {empty, QStringLiteral("<4087>")},
        {otherMode, QStringLiteral("<4100>\r<5318><1614>")},
        {broken, QStringLiteral("<4137>\r<2344>\r\r")},
        {cut, QStringLiteral("<3879>")},
        {oneSheet, QStringLiteral("<3879>")},
    };
    const int sheets = environment().sheetCount();
    // Cleared so that a refused load that asks for a refresh is caught in the loop.
    estimate().window().NeedEnvirRefresh = 0;
    for (const Case &refusal : refusals) {
        m_bed.prompts().queueFile(refusal.file);
        const int before = int(messages().size());
        EXPECT_FALSE(ELoadFullSheetMnu_Click(estimate()));
        ASSERT_EQ(messages().size(), before + 1) << refusal.file.toStdString();
        EXPECT_TRUE(messages().last().startsWith(refusal.message)) << messages().last().toStdString();
        EXPECT_EQ(environment().number(2, 10, 3), 1) << "the window keeps its environment";
        EXPECT_EQ(environment().number(2, 10, 4), 7);
        EXPECT_EQ(environment().sheetCount(), sheets);
        EXPECT_EQ(estimate().window().NeedEnvirRefresh, 0);
    }
    // The accepted file comes after the refusals, since it replaces the environment they are
    // checked against.
    m_bed.prompts().queueFile(same);
    EXPECT_TRUE(ELoadFullSheetMnu_Click(estimate()));
    EXPECT_DOUBLE_EQ(environment().number(2, 10, 3), 1.5);
    EXPECT_EQ(estimate().window().SecondEnvirWord, 32);
}

TEST(TakingAWorkbook, ReplacesTheBookOnlyWithAWholeWorkbook)
{
    sheet::Workbook two;
    // A new workbook has one sheet; one more inserted at position 2 makes the smallest workbook
    // that is accepted.
    two.insertSheets(2, 1);
    two.setNumber(2, 1, 1, 42);
    const QByteArray whole = two.toBytes();
    sheet::Workbook one;
    one.setNumber(1, 1, 1, 42);
    const struct
    {
        const char *story;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"a whole workbook", whole, true},
        {"nothing", QByteArray(), false},
        {"no workbook", QByteArrayLiteral("Ceci n'est pas un classeur"), false},
        {"a workbook cut short", whole.left(whole.size() / 2), false},
        {"a workbook of one sheet", one.toBytes(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        sheet::Workbook book;
        // Two sheets added make three, so the count tells the outcomes apart: 2 when the bytes
        // were taken, 3 when the book was kept.
        book.insertSheets(2, 2);
        book.setNumber(2, 1, 1, 7);
        // The name is checked in both outcomes, as taking another workbook's content must not
        // bring a name with it.
        book.setName(QStringLiteral("Environnement"));
        EXPECT_EQ(takeWorkbookBytes(book, c.bytes), c.taken);
        EXPECT_EQ(book.sheetCount(), c.taken ? 2 : 3);
        EXPECT_EQ(book.number(2, 1, 1), c.taken ? 42 : 7);
        EXPECT_EQ(book.name(), QStringLiteral("Environnement")) << "the book keeps its name";
    }
}

} // namespace
} // namespace kz
