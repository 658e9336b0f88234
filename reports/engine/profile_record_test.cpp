// The generic profile recorded at the end of a report: whole, with the lists
// of the language it was recorded in.

#include "reports/engine/layout_captions.h"
#include "reports/engine/profile_record.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

TEST(ProfileRecord, TheProfileIsRecordedWithTheListsOfItsLanguage)
{
    loadLanguageFileForTests();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Generic.PFL"));
    sheet::Workbook profile;
    profile.setText(1, 7, 1, QStringLiteral("Devis de M. Dupont"));
    ASSERT_TRUE(RecordProfile(profile, path).isEmpty());
    sheet::Workbook recorded;
    ASSERT_EQ(recorded.read(path), sheet::SheetError::None);
    EXPECT_EQ(recorded.text(1, 7, 1), QStringLiteral("Devis de M. Dupont"));
    const int lists[] = {7008, 7004, 7009, 7006};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorded.text(2, 110 + i, 1), msg(lists[i])) << 110 + i;
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    // A folder that is not there: said, nothing written.
    const QString nowhere = folder.filePath(QStringLiteral("absent/Generic.PFL"));
    EXPECT_FALSE(RecordProfile(profile, nowhere).isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
} // namespace kz::report
