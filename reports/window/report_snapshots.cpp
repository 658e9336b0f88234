// Snapshots of the report kept in the estimate: taken as the report shows,
// shown again from the album instead of a fresh build.
#include "report_gen.h"

#include "photo_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

namespace kz::report {

namespace {

constexpr int kReport = 1;
constexpr int kStoreTitle = 2462, kNotStored = 2530, kEmptySnapshot = 5253, kCaption = 3986;

} // namespace

Photo::Actions ReportGen::snapshotActions()
{
    Photo::Actions actions;
    actions.list = [this] {
        try {
            return readSnapshots(m_estimate);
        } catch (const db::Error &) {
            return std::vector<Snapshot>();
        }
    };
    actions.take = [this](const QString &name, const QString &comment) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RecordProfile(true);
        QString failure;
        try {
            storeSnapshot(m_handOff.EstimateDatabasePath, name, comment, Book(1).toBytes(), Book(2).toBytes(),
                          QDateTime::currentDateTime());
        } catch (const db::Error &error) {
            failure = error.description();
        }
        QApplication::restoreOverrideCursor();
        if (!failure.isEmpty())
            showMessage(msg(kNotStored) + QStringLiteral("\r\n") + failure, MessageIcon::Critical, msg(kStoreTitle));
        return failure.isEmpty();
    };
    actions.remove = [this](const QDateTime &date) {
        try {
            deleteSnapshot(m_handOff.EstimateDatabasePath, date);
        } catch (const db::Error &error) {
            showMessage(error.description(), MessageIcon::Critical);
        }
    };
    actions.load = [this](const Snapshot &snapshot) {
        QByteArray report, profile;
        bool read = false;
        try {
            read = readSnapshotBooks(m_estimate, snapshot.date, report, profile);
        } catch (const db::Error &) {
        }
        if (!read || !SetValForLoadingExternal(report, profile)) {
            showMessage(msg(kEmptySnapshot), MessageIcon::Critical, QStringLiteral(" "));
            return;
        }
        setWindowTitle(msg(kCaption) + QStringLiteral(" [") + snapshot.name.trimmed().toUpper() + QStringLiteral(" - ")
                       + snapshotDateText(snapshot.date) + QLatin1Char(']'));
    };
    return actions;
}

void ReportGen::takeSnapshot()
{
    if (!paginateToTheEnd())
        return;
    Photo dialog(false, snapshotActions(), this);
    dialog.exec();
    m_view->setEnabled(true);
    m_view->setFocus();
}

void ReportGen::showAlbum()
{
    Photo dialog(true, snapshotActions(), this);
    if (dialog.hasSnapshots())
        dialog.exec();
    m_view->setEnabled(true);
    m_view->setFocus();
}

bool ReportGen::SetValForLoadingExternal(const QByteArray &report, const QByteArray &profile)
{
    // Both read aside first: a snapshot that cannot be read changes nothing.
    sheet::Workbook shownReport, shownProfile;
    if (shownReport.fromBytes(report) != sheet::SheetError::None
        || shownProfile.fromBytes(profile) != sheet::SheetError::None || shownProfile.sheetCount() < 4)
        return false;
    m_view->setWorkbook(nullptr);
    Book(2).fromBytes(profile);
    readTypeSettings();
    readLockSettings();
    m_type.ShowOnlyTheMinutes = false;
    Book(1).fromBytes(report);
    Book(1).setSheetProtected(kReport, true);
    m_blocks = profileBlocks(Book(2));
    m_pages = PaginationState();
    // An old report: shown as it was taken, never paginated again.
    m_pages.LastLineMade = LastLineMade = kPaginationComplete;
    WeReGettingAnOldOne = true;
    m_view->setWorkbook(&Book(1));
    m_view->setSheet(kReport);
    m_view->refresh();
    m_view->setTopLeft(1, 1);
    m_view->show();
    UpdateToolStates();
    for (const char *id : {"ID_Photo", "ID_Letters", "ID_Type", "ID_DisplayColumn", "ID_Supprimertouslessauts",
                           "ID_MatchTree", "ID_InsertPageBreak", "ID_FirstPage", "ID_OptionPage", "ID_BackPage"})
        setTool(id, false);
    ArrangeWindow();
    return true;
}

} // namespace kz::report
