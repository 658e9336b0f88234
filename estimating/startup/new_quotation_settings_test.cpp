/*
 * These tests drive the numbering dialog and the new-quotation settings dialog without showing
 * them, then compare widgets, the global Settings and the bytes on disk with what is expected. The
 * fixture points DataPath at its own data folder and puts Settings back to defaults, so each test
 * starts from a known state. Answers to questions and file choosers are queued in m_prompts before
 * the call that asks for them. Failed writes are provoked by making a file or folder unchangeable,
 * and such a test is skipped where the account can write regardless.
 */
#include "new_quotation_settings.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "tests/support/test_folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz {
namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so callers that
// care about existence check QFile::exists as well.
QByteArray contentOf(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper when it fails: the test is marked
// failed, but its body goes on.
void writeContent(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A file or folder that refuses every change for the life of the guard, even
// to an administrator (the immutable flag; plain permissions otherwise).
class Unchangeable
{
public:
    explicit Unchangeable(const QString &path) : m_path(path)
    {
        // The flag is tried first because permission bits don't stop root. In the fallback, 0555
        // keeps a folder listable and its files readable while no entry can be added or removed.
        m_flagged = setFlag(true);
        if (!m_flagged) {
            m_mode = QFileInfo(path).isDir() ? 0555 : 0444;
            ::chmod(QFile::encodeName(path).constData(), m_mode);
        }
    }
    // The guard is a local of the test body, so it is undone before the fixture's m_folders is
    // destroyed, also when an assertion or a skip leaves the test early.
    ~Unchangeable()
    {
        if (m_flagged)
            setFlag(false);
        else
            ::chmod(QFile::encodeName(m_path).constData(), 0755);
    }
    // Whether the refusal holds here (not for an administrator without the flag).
    bool holds() const { return m_flagged || ::geteuid() != 0; }

private:
    // Returns false when the file can't be opened, the file system has no such flags or the
    // account may not set them; the constructor then falls back to permissions.
    bool setFlag(bool on)
    {
        // Read-only access is enough for the flag calls, and it is the only access that still
        // works once the file is immutable.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // The flags are read first and only one bit is changed, so the file's other attributes
            // survive: 0x80000 becomes 0x80010 when on and 0x80000 again when off.
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_flagged = false;
    mode_t m_mode = 0;
};

// Gives each test its own folders and scripted prompts. DataPath and Settings are globals of the
// process, hence the reset of Settings both before and after a test.
class NewQuotationSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = m_folders.data();
        // Stands before the first write: a fatal failure in SetUp keeps the test body from
        // running, so nothing is written into a real data folder.
        ASSERT_TRUE(DataPath.startsWith(QDir::tempPath())) << "the tests write only in their own folders";
        QDir().mkpath(bases());
        Settings = SharedSettings();
    }
    void TearDown() override { Settings = SharedSettings(); }

    QString bases() const { return m_folders.temp() + QStringLiteral("bases/"); }
    // The tests only hand this path around and never write the register themselves; the numbering
    // paths below share its base name.
    QString firm() const { return bases() + QStringLiteral("Firme.KZC"); }
    QString shared() const { return bases() + QStringLiteral("Firme.kz2"); }
    QString personal() const { return DataPath + QStringLiteral("Firme.kz2"); }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

TEST_F(NewQuotationSettings, TheNumberingFieldsTakeWhatTheyShould)
{
    NumberingDialog dialog(firm());
    // Neither numbering file exists yet, so the pattern comes from the message table.
    EXPECT_EQ(dialog.pattern().text(), msg(2193));
    dialog.pattern().clear();
    // Real key events are sent so that the field's handling of typing runs: "dv-" becomes "DV-",
    // then an "a" typed at position 1 gives "DAV-" with the caret at 2.
    QTest::keyClicks(&dialog.pattern(), QStringLiteral("dv-"));
    dialog.pattern().setCursorPosition(1);
    QTest::keyClicks(&dialog.pattern(), QStringLiteral("a"));
    EXPECT_EQ(dialog.pattern().text(), QStringLiteral("DAV-"));
    EXPECT_EQ(dialog.pattern().cursorPosition(), 2) << "the caret stays after the typed letter";

    dialog.digits().setCurrentIndex(2);
    // setCurrentIndex doesn't emit activated, which Qt keeps for the user's own choice, so the
    // test emits it. Index 2 stands for four digits, hence "0001" and a maximum length of 4.
    emit dialog.digits().activated(2);
    EXPECT_EQ(dialog.firstNumber().text(), QStringLiteral("0001"));
    EXPECT_EQ(dialog.firstNumber().maxLength(), 4);
    dialog.firstNumber().clear();
    QTest::keyClicks(&dialog.firstNumber(), QStringLiteral("1x2y"));
    EXPECT_EQ(dialog.firstNumber().text(), QStringLiteral("12"));

    // A blank path counts as no register, so there is nowhere to write and the dialog is disabled.
    NumberingDialog withoutRegister(QStringLiteral(" "));
    EXPECT_FALSE(withoutRegister.okButton().isEnabled());
    EXPECT_FALSE(withoutRegister.pattern().isEnabled());
}

TEST_F(NewQuotationSettings, TheNumberingIsWrittenWhereTheUserSaysAfterHisYes)
{
    // Lines end in CR LF. The first four hold the flag, the pattern, the number of digits and the
    // first number; here five digits go with "00010".
    const QByteArray sharedBefore = "-1\r\nAB\\YYYY\\\r\n5\r\n00010\r\n0\r\n1\r\n";
    const struct
    {
        const char *name;
        bool sharedExists;
        int scope; // 0 for me only, 1 for all users
        MessageAnswer answer;
        // The expected state after confirm(): which of the two files exist and whether the dialog
        // was accepted. A personal numbering replaces the shared one, so a yes in the fourth row
        // leaves only the personal file.
        bool sharedAfter, personalAfter, closed;
    } cases[] = {
        {"for all, yes", false, 1, MessageAnswer::Yes, true, false, true},
        {"for all, no", false, 1, MessageAnswer::No, false, false, false},
        {"for me, no shared file", false, 0, MessageAnswer::Yes, false, true, true},
        {"for me over the shared one, yes", true, 0, MessageAnswer::Yes, false, true, true},
        {"for me over the shared one, no", true, 0, MessageAnswer::No, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so the files and any unused answer of the previous
        // row are cleared here.
        QFile::remove(shared());
        QFile::remove(personal());
        if (c.sharedExists)
            writeContent(shared(), sharedBefore);
        m_prompts->clear();
        m_prompts->queueAnswer(c.answer);
        // Built after the shared file is written, because the dialog loads its content, the flag
        // line included, at construction.
        NumberingDialog dialog(firm());
        dialog.scope().setCurrentIndex(c.scope);
        dialog.pattern().setText(QStringLiteral("\\YY\\-"));
        dialog.digits().setCurrentIndex(2);
        emit dialog.digits().activated(2);
        dialog.proposal().setCurrentIndex(1);
        dialog.editable().setCurrentIndex(0);
        dialog.confirm();
        // The dialog is never executed; its result stays 0, which is Rejected, until confirm()
        // accepts it.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closed);
        EXPECT_EQ(QFile::exists(shared()), c.sharedAfter);
        EXPECT_EQ(QFile::exists(personal()), c.personalAfter);
        if (c.sharedExists && c.sharedAfter) {
            EXPECT_EQ(contentOf(shared()), sharedBefore) << "a no leaves the shared numbering as it was";
        }
        // Rows answered with no wrote nothing and stop here. In the fourth row the personal file
        // begins with "-1", carried over from the shared file it replaced; without a shared file
        // the flag is "0".
        const QString written = c.personalAfter ? personal() : shared();
        if (!c.closed || !QFile::exists(written))
            continue;
        // Its flag line is kept; read back, the dialog shows what was written.
        EXPECT_EQ(contentOf(written),
                  QByteArray(c.sharedExists ? "-1" : "0") + "\r\n\\YY\\-\r\n4\r\n0001\r\n1\r\n1\r\n");
        NumberingDialog again(firm());
        EXPECT_EQ(again.pattern().text(), QStringLiteral("\\YY\\-"));
        EXPECT_EQ(again.digits().currentText(), QStringLiteral("4"));
        EXPECT_EQ(again.firstNumber().text(), QStringLiteral("0001"));
        EXPECT_EQ(again.proposal().currentIndex(), 1);
        // The scope isn't stored as such; it is expected to follow from which of the two files the
        // dialog finds.
        EXPECT_EQ(again.scope().currentIndex(), c.scope);
    }
}

TEST_F(NewQuotationSettings, APersonalNumberingThatCannotBeWrittenKeepsTheSharedOne)
{
    const QByteArray sharedBefore = "0\r\nAB\r\n3\r\n001\r\n1\r\n0\r\n";
    writeContent(shared(), sharedBefore);
    // absolutePath() drops the trailing slash and names the folder itself, where the personal file
    // would have to be created.
    const QString dataFolder = QDir(DataPath).absolutePath();
    Unchangeable refused(dataFolder);
    if (!refused.holds())
        GTEST_SKIP() << "this account writes everywhere";
    // With a shared file present, choosing "for me only" asks first; the yes takes the dialog as
    // far as the refused write.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    NumberingDialog dialog(firm());
    dialog.scope().setCurrentIndex(0);
    dialog.confirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open";
    EXPECT_EQ(contentOf(shared()), sharedBefore) << "the shared numbering goes only once the personal one is written";
    EXPECT_FALSE(QFile::exists(personal()));
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3339)))
        << m_prompts->messageTexts().join('|').toStdString();
}

TEST_F(NewQuotationSettings, AReadOnlySharedNumberingCannotBeChanged)
{
    writeContent(shared(), "0\r\nAB\r\n3\r\n001\r\n1\r\n0\r\n");
    Unchangeable refused(shared());
    if (!refused.holds())
        GTEST_SKIP() << "this account writes everywhere";
    NumberingDialog dialog(firm());
    // Only the shared file exists, so the dialog opens on "all users" and shows its pattern,
    // though nothing can be edited.
    EXPECT_EQ(dialog.scope().currentIndex(), 1);
    EXPECT_EQ(dialog.pattern().text(), QStringLiteral("AB"));
    EXPECT_FALSE(dialog.okButton().isEnabled());
    EXPECT_FALSE(dialog.pattern().isEnabled());
    bool noticeShown = false;
    // The notice has no accessor, so it is looked up by its text. isHidden() is used because
    // isVisible() is false for every child of a dialog that was never shown.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        noticeShown = noticeShown || (label->text() == msg(1386) && !label->isHidden());
    EXPECT_TRUE(noticeShown);
}

TEST_F(NewQuotationSettings, TheSettingsAndTemplatesAreKeptOnOkOnly)
{
    const QString list = DataPath + QStringLiteral("DefaultEstimates.ini");
    TestFolders::writeLines(list, {QStringLiteral("/Modeles/Maison.DVZ/;/Maison")});
    {
        NewQuotationSettingsDialog dialog;
        ASSERT_EQ(dialog.list().topLevelItemCount(), 1);
        EXPECT_FALSE(dialog.numberingButton().isEnabled()) << "no register yet";
        EXPECT_FALSE(dialog.recordAutomatically().isEnabled());
        // Opening the register box asks for a file and puts the choice into Settings at once,
        // before OK. That is why reject() has to restore the earlier value.
        m_prompts->queueFile(firm());
        dialog.registerBox().showPopup();
        EXPECT_EQ(Settings.ManagementDatabasePath, firm());
        m_prompts->queueFile(QStringLiteral("/Modeles/TOITURE.dvz"));
        dialog.addTemplate();
        dialog.reject();
    }
    EXPECT_TRUE(Settings.ManagementDatabasePath.isEmpty()) << "Cancel gives the register back";
    EXPECT_EQ(TestFolders::readLines(list), QStringList{QStringLiteral("/Modeles/Maison.DVZ/;/Maison")});

    NewQuotationSettingsDialog dialog;
    m_prompts->queueFile(firm());
    dialog.registerBox().showPopup();
    m_prompts->queueFile(QStringLiteral("/Modeles/TOITURE.dvz"));
    dialog.addTemplate();
    // The added template comes after Maison, so removing item 0 leaves only TOITURE in the list.
    dialog.list().setCurrentItem(dialog.list().topLevelItem(0));
    dialog.removeTemplate();
    dialog.recordAutomatically().setChecked(true);
    // setChecked() emits toggled but not clicked, so the click is emitted by hand for the handler
    // to run.
    emit dialog.recordAutomatically().clicked(true);
    dialog.moment(2).setChecked(true);
    dialog.confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Settings.ManagementDatabasePath, firm());
    EXPECT_TRUE(Settings.AutoRecordInManagement);
    EXPECT_EQ(Settings.AutoRecordMoment, 2);
    // A line is the path, the separator "/;/" and the shown name; a newly added template takes its
    // file name as that name.
    EXPECT_EQ(TestFolders::readLines(list), QStringList{QStringLiteral("/Modeles/TOITURE.dvz/;/TOITURE.dvz")})
        << "paths are written as chosen, never in another case";
}

TEST_F(NewQuotationSettings, TheSimpleRegisterLeavesNoAutomaticRecording)
{
    // Set before the dialog is built, since it takes its initial state from Settings.
    Settings.ManagementDatabasePath = firm();
    Settings.AutoRecordInManagement = true;
    Settings.AutoRecordMoment = 1;
    NewQuotationSettingsDialog dialog;
    EXPECT_TRUE(dialog.recordAutomatically().isChecked());
    EXPECT_TRUE(dialog.moment(1).isChecked());
    // The simple register's box has no accessor and is picked by its place among the check boxes;
    // the text check below catches a change in that order.
    auto *simple = dialog.findChildren<QCheckBox *>().value(2);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->text(), msg(850));
    // click() emits clicked itself, unlike setChecked(), so no signal has to be emitted by hand.
    simple->click();
    EXPECT_FALSE(dialog.recordAutomatically().isChecked());
    EXPECT_FALSE(dialog.recordAutomatically().isEnabled());
    EXPECT_FALSE(dialog.numberingButton().isEnabled());
}

TEST_F(NewQuotationSettings, ATemplateListThatCannotBeWrittenIsReportedAndKept)
{
    const QString list = DataPath + QStringLiteral("DefaultEstimates.ini");
    TestFolders::writeLines(list, {QStringLiteral("/Modeles/Maison.DVZ/;/Maison")});
    NewQuotationSettingsDialog dialog;
    dialog.list().setCurrentItem(dialog.list().topLevelItem(0));
    // Only the list in memory changes here. The removal also makes confirm() attempt the write, as
    // an unchanged list isn't rewritten.
    dialog.removeTemplate();
    Unchangeable refused(QDir(DataPath).absolutePath());
    if (!refused.holds())
        GTEST_SKIP() << "this account writes everywhere";
    dialog.confirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TestFolders::readLines(list), QStringList{QStringLiteral("/Modeles/Maison.DVZ/;/Maison")});
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(list));
}

} // namespace
} // namespace kz
