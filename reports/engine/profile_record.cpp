#include "profile_record.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QFile>


namespace kz::report {

namespace {

constexpr int kSettingsSheet = 2;
// The lists of the recording language: layout words, cost codes, management
// names and the other header names, in settings rows 110 to 113.
constexpr int kLanguageLists[4] = {7008, 7004, 7009, 7006};

} // namespace

QString genericProfilePath()
{
    return DataPath + QStringLiteral("Generic.PFL");
}

namespace {

// Written beside and renamed in one step: a file is never found half written.
QString writeBeside(const sheet::Workbook &book, const QString &path)
{
    const QString part = path + QStringLiteral(".part");
    const sheet::SheetError error = book.write(part);
    if (error != sheet::SheetError::None) {
        QFile::remove(part);
        return QStringLiteral("error %1").arg(int(error));
    }
    if (!sys::renameDurably(part, path)) {
        QFile::remove(part);
        return QStringLiteral("rename");
    }
    return {};
}

} // namespace

QString RecordProfile(sheet::Workbook &profile, const QString &path)
{
    if (profile.sheetCount() < kSettingsSheet)
        profile.insertSheets(profile.sheetCount() + 1, kSettingsSheet - profile.sheetCount());
    for (int i = 0; i < 4; ++i)
        profile.setText(kSettingsSheet, 110 + i, 1, msg(kLanguageLists[i]));
    return writeBeside(profile, path);
}

QString secondWorkbookPath(const QString &profilePath)
{
    return profilePath + QLatin1Char('2');
}

QString RecordSecondWorkbook(const sheet::Workbook &report, const QString &profilePath)
{
    return writeBeside(report, secondWorkbookPath(profilePath));
}

} // namespace kz::report
