// Snapshots of the report kept in the estimate: taken as the report shows,
// shown again from the album instead of a fresh build.
#include "report_gen.h"

#include "photo_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

#include <algorithm>
#include <tuple>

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
    sheet::Workbook &kept = Book(2);
    kept.fromBytes(profile);
    if (kept.sheetCount() == 4) {
        kept.insertSheets(5, 1);
        kept.setMaxRow(5, 1);
    }
    // The blocks of a snapshot within the bounds a printed report had.
    for (const auto &[sheetNumber, least, most] : {std::tuple{1, 5, 50}, {3, 1, 10}, {4, 1, 10}, {5, 1, 500}})
        kept.setMaxRow(sheetNumber, std::clamp(profileSheetRows(kept, sheetNumber), least, most));
    readTypeSettings();
    readLockSettings();
    // Shown as taken: the detail steps, the switches of the detail and the
    // folds of the bill tree do not apply to it; the lines are those kept.
    const bool withMinutes = m_type.DetailedType;
    m_type = ReportType();
    m_type.DetailedType = withMinutes;
    DisplayRefOn = PercentOn = NSZeroOn = MaskDetailOn = false;
    CollapseMarksInForce = false;
    clearTreeFoldMarks();
    TheMinutesToPrint.clear();
    Book(1).fromBytes(report);
    Book(1).setSheetProtected(kReport, true);
    Book(1).setMaxRow(kReport, std::max(1, Book(1).lastRow(kReport)));
    {
        sheet::SheetDisplay display = m_view->display();
        display.gridLines = false;
        m_view->setDisplay(display);
    }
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
    for (const char *id :
         {"ID_DisplayColumn", "ID_Supprimertouslessauts", "ID_MatchTree", "ID_Conformer", "ID_ShowHideBord",
          "ID_Showgrouped", "ID_Photo", "ID_LabelsInsteadOfNumbers", "ID_NSZero", "ID_CalcPV", "ID_Letters",
          "ID_Interligne", "ID_DisplayRef", "ID_OneDetail", "ID_Percent", "ID_MaskDetail", "ID_NoGroup",
          "ID_InsertPageBreak", "ID_Reinit", "ID_Type", "ID_Formatnombre", "ID_FirstPage", "ID_LastPage",
          "ID_CommonPage", "ID_OptionPage", "ID_BackPage"})
        setTool(id, false);
    // Rebuilt with the current values, the report is a new one again.
    setTool("ID_ApplyCurrentValues", true);
    ArrangeWindow();
    return true;
}

} // namespace kz::report
