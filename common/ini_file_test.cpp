/*
 * Checks the INI reader and writer against real files in a temporary folder. Tests that need an
 * existing file put down exact bytes with writeAll or build it through WriteIniValue, then go
 * through IniFile or the two free functions. What was written is mostly compared as raw bytes,
 * since keeping untouched lines as they were is part of the contract. Each test gets its own
 * fixture and folder, so the same file name can be used again without one test seeing another's
 * file.
 */
#include "ini_file.h"

#include "tests/support/fsync_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to be void; on failure
// the calling test still runs on, with the failure recorded. The bytes are flushed when file goes
// out of scope, before the test reads the path.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class IniFileTest : public testing::Test
{
protected:
    QString pathOf(const char *name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_folder;
};

TEST_F(IniFileTest, ReadsValuesAsTheProfileReaderDoes)
{
    const QString path = pathOf("KZV.INI");
    // RecentFile1 stands twice so that the first occurrence is seen to win, and its value ends in
    // a blank that reading must trim. Key exists only under [Other], which shows whether a lookup
    // stops at the next header.
    writeAll(path, "\xEF\xBB\xBF; recent files\r\n"
                   "[Vazuziv]\r\n"
                   "RecentFile1 = /home/léa/Devis 1.dvz \r\n"
                   "Quoted=\"  entre guillemets  \"\r\n"
                   "Single='x'\r\n"
                   "Empty=\r\n"
                   "Equals=a=b\r\n"
                   "RecentFile1=second occurrence\r\n"
                   "\r\n"
                   "[Other]\r\n"
                   "Key=other\r\n");
    const struct
    {
        const char *section, *key, *value;
    } cases[] = {
        {"Vazuziv", "RecentFile1", "/home/léa/Devis 1.dvz"},
        {"VAZUZIV", "recentfile1", "/home/léa/Devis 1.dvz"},
        {"Vazuziv", "Quoted", "  entre guillemets  "},
        {"Vazuziv", "Single", "x"},
        {"Vazuziv", "Empty", ""},
        {"Vazuziv", "Equals", "a=b"},
        {"Vazuziv", "Missing", ""},
        {"Vazuziv", "Key", ""},
        {"Other", "Key", "other"},
        {"Missing", "Key", ""},
        {"Vazuziv", "; recent files", ""},
    };
    // Null and empty QStrings compare equal, so a missing key and "Empty=" both match an expected
    // "" here.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
        EXPECT_EQ(ReadIniValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), path),
                  QString::fromUtf8(c.value));
    }
    EXPECT_EQ(ReadIniValue(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile1"),
                           pathOf("none.ini")),
              QString());
    const IniFile file(path);
    // The comment before the first header must not appear as a section.
    EXPECT_EQ(file.sections(), (QStringList{QStringLiteral("Vazuziv"), QStringLiteral("Other")}));
    EXPECT_EQ(file.keys(QStringLiteral("other")), QStringList{QStringLiteral("Key")});
    // Empty and Missing both read as empty text; contains() is what tells them apart.
    EXPECT_TRUE(file.contains(QStringLiteral("Vazuziv"), QStringLiteral("Empty")));
    EXPECT_FALSE(file.contains(QStringLiteral("Vazuziv"), QStringLiteral("Missing")));
}

TEST_F(IniFileTest, WritingChangesOnlyTheKeysConcerned)
{
    const QString path = pathOf("KZV.INI");
    // The line without '=' and the blank line before the next header are there to show where a new
    // key goes: after the former, before the latter.
    writeAll(path, "; kept comment\n"
                   "[Vazuziv]\n"
                   "RecentFile1=old\n"
                   "odd line without equals\n"
                   "\n"
                   "[NoVisibleMenu]\n"
                   "NoVisibleItem1=ID_Tool\n");
    // All edits gather in one object and reach the disk in one save.
    IniFile file(path);
    // Names in another case find the existing line, and the expected bytes keep the file's own
    // spelling, RecentFile1.
    file.setValue(QStringLiteral("VAZUZIV"), QStringLiteral("recentfile1"), QStringLiteral("new"));
    // The line break inside the value must come out as a blank, or the second half would become a
    // line of its own.
    file.setValue(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile2"), QStringLiteral("é\nà"));
    file.setValue(QStringLiteral("PersonalizedMenu"), QStringLiteral("Size"), QStringLiteral("2"));
    // Removing the only key leaves the header [NoVisibleMenu] behind, as the expected bytes show.
    file.removeKey(QStringLiteral("NoVisibleMenu"), QStringLiteral("NoVisibleItem1"));
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readAll(path), QByteArray("; kept comment\n"
                                        "[Vazuziv]\n"
                                        "RecentFile1=new\n"
                                        "odd line without equals\n"
                                        "RecentFile2=\xC3\xA9 \xC3\xA0\n"
                                        "\n"
                                        "[NoVisibleMenu]\n"
                                        "[PersonalizedMenu]\n"
                                        "Size=2\n"));

    // A new object is used so that the values come from the saved file and not from the edited
    // lines in memory.
    const IniFile reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile2")),
              QString::fromUtf8("é à"));
    EXPECT_EQ(reread.value(QStringLiteral("PersonalizedMenu"), QStringLiteral("Size")),
              QStringLiteral("2"));
}

// Setting one key rewrites that line only: a Latin-1 line, a byte-order mark,
// CRLF line ends and a last line without its end keep their bytes.
TEST_F(IniFileTest, OtherLinesKeepTheirBytes)
{
    // A hex escape in a literal swallows every hex digit after it, so each one here is followed by
    // a character such as '=', 't' or '['. A new case with a letter from a to f or a digit there
    // needs the literal split in two.
    const struct
    {
        const char *story;
        // In "the same value", the bytes FF FE are not UTF-8, so encoding that line anew would
        // change them and show up. The new key in a CRLF file takes its line end from the first
        // line.
        QByteArray before, after;
    } cases[] = {
        {"a Latin-1 line", "[Vazuziv]\nLibell\xE9=Soci\xE9t\xE9\nKey=old\n",
         "[Vazuziv]\nLibell\xE9=Soci\xE9t\xE9\nKey=new\n"},
        {"a byte-order mark", "\xEF\xBB\xBF[Vazuziv]\nKey=old\n", "\xEF\xBB\xBF[Vazuziv]\nKey=new\n"},
        {"CRLF line ends", "[Vazuziv]\r\nKey=old\r\nOther=1\r\n", "[Vazuziv]\r\nKey=new\r\nOther=1\r\n"},
        {"a new key in a CRLF file", "[Vazuziv]\r\nOther=1\r\n", "[Vazuziv]\r\nOther=1\r\nKey=new\r\n"},
        {"no end on the last line", "[Vazuziv]\nKey=old\nLast=\xE9", "[Vazuziv]\nKey=new\nLast=\xE9"},
        {"the same value", "[Vazuziv]\nKey=new\n\xFF\xFE\n", "[Vazuziv]\nKey=new\n\xFF\xFE\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        const QString path = pathOf("KZV.INI");
        writeAll(path, c.before);
        ASSERT_TRUE(WriteIniValue(QStringLiteral("Vazuziv"), QStringLiteral("Key"), QStringLiteral("new"), path));
        // Hex text makes a failure readable, as some of these bytes are not valid UTF-8 and an odd
        // line end would be hard to see.
        EXPECT_EQ(readAll(path).toHex(' ').toStdString(), c.after.toHex(' ').toStdString());
    }
    // A Latin-1 line reads as Latin-1.
    writeAll(pathOf("KZV.INI"), "[Vazuziv]\nLibell\xE9=Soci\xE9t\xE9\n");
    // The name is stored as the single byte E9 and asked for as a decoded text; they match because
    // names are compared after decoding.
    EXPECT_EQ(ReadIniValue(QStringLiteral("Vazuziv"), QString::fromUtf8("Libellé"), pathOf("KZV.INI")),
              QString::fromUtf8("Société"));
}

// A saved file replaces the old one durably: its folder is flushed after
// the rename.
TEST_F(IniFileTest, SavingFlushesTheFolder)
{
    clearSyncedPaths();
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Paths"), QStringLiteral("Tableur"), QStringLiteral("x"), pathOf("KZV.INI")));
    EXPECT_TRUE(wasSynced(m_folder.path()));
}

TEST_F(IniFileTest, RoundTripsThroughANewFile)
{
    const QString path = pathOf("KZAPPPaths.ini");
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Paths"), QStringLiteral("Tableur"),
                              QStringLiteral("/usr/bin/tableur"), path));
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Paths"), QStringLiteral("Texte"),
                              QStringLiteral("/usr/bin/texte"), path));
    // The third write finds Tableur again and changes it in place, so it stays ahead of Texte.
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Paths"), QStringLiteral("Tableur"),
                              QStringLiteral("/opt/tableur"), path));
    EXPECT_EQ(readAll(path), QByteArray("[Paths]\nTableur=/opt/tableur\nTexte=/usr/bin/texte\n"));

    IniFile file(path);
    // The section is the whole file, so removing it leaves no lines and save() writes zero bytes.
    file.removeSection(QStringLiteral("paths"));
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenReportsAndKeepsNothingHalfDone)
{
    // Opening a path in a missing folder reads as an empty file without complaint; the failure
    // appears only at save(), since QSaveFile does not create folders.
    IniFile file(pathOf("missing-folder/KZV.INI"));
    file.setValue(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    EXPECT_FALSE(file.save());
    EXPECT_FALSE(file.errorText().isEmpty());
    EXPECT_FALSE(WriteIniValue(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                               pathOf("missing-folder/other.ini")));
}

} // namespace
} // namespace kz
