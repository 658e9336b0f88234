// A user keeps estimates: makes one, types into it, saves, closes and opens
// it again from disk; closes one right after opening it; finds the last ones
// in the File menu after starting the program again; tries to save a copy
// where nothing can be written; opens an archive that holds no estimate. The
// real main window and its estimate windows, driven only through the command
// bar, the grid and the answers to the program's questions.

#include "story.h"

#include "common/ui/qt_prompts.h"
#include "common/user_prompts.h"

#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/quotation_templates.h"
#include "estimating/startup/main_startup.h"
#include "estimating/startup/rorev.h"
#include "estimating/startup/shutdown.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"
#include "platform/tree/tree_view.h"
#include "platform/zip/archive.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"
#include "estimating/documents/window_file_names.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace kz;

namespace {

class DocumentsStory : public Story
{
protected:
    void click(const QString &toolId) { Story::click(toolId.toUtf8().constData()); }
    bar::Tool &tool(const QString &toolId) { return *program().commandBar().bar().tool(toolId); }

    QString messages() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    // The file the user knows for the active window, and its caption.
    QString openFile() const { return GetWindowFileName(CurrentWindowIndex); }
    QString caption() { return dynamic_cast<QWidget *>(activeEstimateWindow())->windowTitle(); }

    // "Ouvrir", the file chosen in the file dialog.
    void openEstimate(const QString &path)
    {
        m_prompts->queueFile(path);
        click(QStringLiteral("ID_Open..."));
    }

    // "Nouveau sous-poste" under the selected task.
    void newSubTask()
    {
        const int before = int(treeOutline().size());
        click(QStringLiteral("ID_Nouveausous-poste"));
        ASSERT_EQ(int(treeOutline().size()), before + 1) << messages().toStdString();
    }

    // The labels of the tasks the estimate database inside `archive` holds:
    // entry 0 alone, read aside, so no file beside the working copy counts.
    QStringList labelsInArchive(const QString &archive)
    {
        QStringList labels;
        for (const QStringList &row : archiveRows(archive, QStringLiteral("SELECT WPRLabel FROM WordProc ORDER BY WPRPosOnScreen")))
            labels << row.value(0).trimmed();
        return labels;
    }

    // The log and shared-memory files lying in the cache folder.
    QStringList logsInCache() const
    {
        return QDir(cacheFolder()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files);
    }

    static QStringList trimmed(QStringList lines)
    {
        for (QString &line : lines)
            line = line.trimmed();
        return lines;
    }

    QStringList recentFiles() const
    {
        QStringList entries;
        for (const QString &line : TestFolders::readLines(m_folders.data() + QStringLiteral("KZV.INI")))
            if (line.startsWith(QStringLiteral("RecentFile")))
                entries << line;
        return entries;
    }

    // A saved estimate with one task, made and closed through the program.
    QString makeSavedEstimate(const QString &name)
    {
        newEstimate(name + QStringLiteral(".dvz"));
        EXPECT_EQ(openWindows(), 1) << messages().toStdString();
        newSubTask();
        click(QStringLiteral("ID_Save"));
        click(QStringLiteral("ID_Fermerdevis"));
        EXPECT_EQ(openWindows(), 0) << messages().toStdString();
        const QString archive = dataFile(name + QStringLiteral(".DVZ"));
        EXPECT_TRUE(QFile::exists(archive)) << messages().toStdString();
        m_prompts->clear();
        return archive;
    }
};

} // namespace

TEST_F(DocumentsStory, WhatIsMadeIsSavedClosedAndFoundAgainFromDisk)
{
    startProgram();
    newEstimate(QStringLiteral("Atelier.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    newSubTask();
    click(QStringLiteral("ID_Save"));
    const QString archive = dataFile(QStringLiteral("Atelier.DVZ"));
    ASSERT_TRUE(QFile::exists(archive)) << messages().toStdString();
    // The archive alone holds what is on screen while the window stays open.
    EXPECT_EQ(labelsInArchive(archive), trimmed(treeOutline()));

    const QStringList shown = treeOutline();
    click(QStringLiteral("ID_Save"));
    EXPECT_EQ(labelsInArchive(archive), trimmed(shown)) << "a second save of the open estimate";
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(messages().isEmpty()) << "saved, so closing asks nothing: " << messages().toStdString();
    EXPECT_TRUE(logsInCache().isEmpty()) << logsInCache().join(' ').toStdString();

    openEstimate(archive);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_EQ(openFile(), archive);
    EXPECT_EQ(treeOutline(), shown);
    newSubTask();
    const QStringList changed = treeOutline();
    ASSERT_EQ(changed.size(), shown.size() + 1);
    click(QStringLiteral("ID_Save"));
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_EQ(labelsInArchive(archive), trimmed(changed)) << "the reopened estimate saved again";
    EXPECT_TRUE(messages().isEmpty()) << messages().toStdString();

    openEstimate(archive);
    EXPECT_EQ(treeOutline(), changed);
}

TEST_F(DocumentsStory, AnEstimateClosedRightAfterOpeningAsksNothingAndOpensCleanlyAgain)
{
    startProgram();
    const QString archive = makeSavedEstimate(QStringLiteral("Garage"));

    openEstimate(archive);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_FALSE(estimate().document().NeedToSave) << "opening changes nothing";
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(messages().isEmpty()) << "nothing is asked: " << messages().toStdString();

    // A change closed with "No" leaves the archive as it was, and the next
    // opening finds nothing left behind to report.
    openEstimate(archive);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    const QStringList saved = treeOutline();
    newSubTask();
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_EQ(openWindows(), 0);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << "only the question to save: " << messages().toStdString();
    m_prompts->clear();
    openEstimate(archive);
    ASSERT_EQ(openWindows(), 1);
    EXPECT_TRUE(messages().isEmpty()) << "no estimate left open to take up: " << messages().toStdString();
    EXPECT_EQ(treeOutline(), saved) << "the change was not kept";
    EXPECT_TRUE(QDir(recoveryFolder()).isEmpty());
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_TRUE(messages().isEmpty()) << messages().toStdString();
}

TEST_F(DocumentsStory, TheFileMenuListsTheLastEstimatesAfterAStartAndOpensThem)
{
    startProgram();
    const QString kitchen = makeSavedEstimate(QStringLiteral("Cuisine"));
    const QString bathroom = makeSavedEstimate(QStringLiteral("Salle de Bains"));
    quitProgram();

    startProgram();
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).isVisible());
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).caption().endsWith(QStringLiteral("Salle de Bains.DVZ")))
        << tool(QStringLiteral("ID_RecentFile1")).caption().toStdString() << " (the path keeps its case)";
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile2")).caption().endsWith(QStringLiteral("Cuisine.DVZ")));
    EXPECT_FALSE(tool(QStringLiteral("ID_RecentFile3")).isVisible()) << "no empty entries";
    EXPECT_FALSE(tool(QStringLiteral("ID_RecentFile4")).isVisible());

    click(QStringLiteral("ID_RecentFile2"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_EQ(openFile(), kitchen);
    EXPECT_EQ(trimmed(treeOutline()), labelsInArchive(kitchen));
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).caption().endsWith(QStringLiteral("Cuisine.DVZ")))
        << "the closed estimate goes to the top";
    quitProgram();

    // An estimate deleted meanwhile leaves the list.
    ASSERT_TRUE(QFile::remove(bathroom));
    startProgram();
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).caption().endsWith(QStringLiteral("Cuisine.DVZ")));
    EXPECT_FALSE(tool(QStringLiteral("ID_RecentFile2")).isVisible());
    EXPECT_FALSE(recentFiles().join(' ').contains(QStringLiteral("Salle de Bains"))) << recentFiles().join(' ').toStdString();
}

TEST_F(DocumentsStory, AProgramQuitBeforeItsSplashClosesStartsAgainCleanly)
{
    // The splash closes two seconds after loading and then shows the news; a
    // program quit within those two seconds must take its splash with it.
    startProgram();
    quitProgram();
    QTest::qWait(2500);
    startProgram();
    newEstimate(QStringLiteral("Garage.dvz"));
    EXPECT_EQ(openWindows(), 1) << messages().toStdString();
    quitProgram();
}

TEST_F(DocumentsStory, ASaveAsWhereNothingCanBeWrittenKeepsTheEstimateOnItsOwnFile)
{
    startProgram();
    newEstimate(QStringLiteral("Veranda.dvz"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    newSubTask();
    click(QStringLiteral("ID_Save"));
    const QString archive = dataFile(QStringLiteral("Veranda.DVZ"));
    ASSERT_EQ(openFile(), archive) << messages().toStdString();
    const QString captionBefore = caption();

    // A folder that no user can write into, root included: its path runs
    // through a plain file.
    TestFolders::writeLines(dataFile(QStringLiteral("notes")), {QStringLiteral("a file, not a folder")});
    const QString refused = dataFile(QStringLiteral("notes/Copie.dvz"));
    m_prompts->clear();
    m_prompts->queueFile(refused);
    click(QStringLiteral("ID_SAVE_AS"));
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messages().toStdString();
    const QString text = m_prompts->messageTexts().first();
    EXPECT_TRUE(text.contains(QStringLiteral("n'a pas été enregistré"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\d{3,}|Erreur|errno|[Pp]ermission")))) << text.toStdString();
    EXPECT_EQ(openFile(), archive);
    EXPECT_EQ(caption(), captionBefore);
    EXPECT_FALSE(recentFiles().join(' ').contains(QStringLiteral("notes/"))) << recentFiles().join(' ').toStdString();

    // The estimate goes on on its own file.
    m_prompts->clear();
    const QStringList shown = treeOutline();
    click(QStringLiteral("ID_Save"));
    click(QStringLiteral("ID_Fermerdevis"));
    EXPECT_TRUE(messages().isEmpty()) << messages().toStdString();
    EXPECT_EQ(labelsInArchive(archive), trimmed(shown));
}

TEST_F(DocumentsStory, AnEstimateDatabaseSavedAsAnArchiveIsListedUnderItsNewName)
{
    startProgram();
    const QString archive = makeSavedEstimate(QStringLiteral("Atelier"));
    // The estimate's database as someone gave it: a ".DEV" file of its own.
    const QString database = dataFile(QStringLiteral("Atelier.DEV"));
    ASSERT_EQ(zip::extractEntry(archive, 0, database), zip::ReadResult::Ok);
    ASSERT_TRUE(QFile::remove(archive));

    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).caption().endsWith(QStringLiteral("Atelier.DEV")))
        << tool(QStringLiteral("ID_RecentFile1")).caption().toStdString();
    // The first save makes it an archive: the list names the archive, not the
    // database that is gone.
    newSubTask();
    click(QStringLiteral("ID_Save"));
    ASSERT_TRUE(QFile::exists(archive)) << messages().toStdString();
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_EQ(openFile(), archive);
    EXPECT_TRUE(tool(QStringLiteral("ID_RecentFile1")).caption().endsWith(QStringLiteral("Atelier.DVZ")))
        << tool(QStringLiteral("ID_RecentFile1")).caption().toStdString();
    EXPECT_FALSE(recentFiles().join(' ').contains(QStringLiteral("Atelier.DEV"))) << recentFiles().join(' ').toStdString();
}

TEST_F(DocumentsStory, AnArchiveHoldingSomethingElseThanAnEstimateIsRefusedNamingTheUsersFile)
{
    startProgram();
    // An archive of the estimates' extension whose database is a plain text.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString inside = scratch.filePath(QStringLiteral("Hangar.DEV"));
    TestFolders::writeLines(inside, {QStringLiteral("pas un devis")});
    const QString archive = dataFile(QStringLiteral("Hangar.DVZ"));
    ASSERT_EQ(zip::addFile(archive, inside), zip::WriteResult::Ok);

    m_prompts->clear();
    openEstimate(archive);
    EXPECT_EQ(openWindows(), 0);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messages().toStdString();
    const QString text = m_prompts->messageTexts().first();
    EXPECT_TRUE(text.contains(archive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hangar.DEV"))) << "the working copy is the program's own: " << text.toStdString();
    EXPECT_TRUE(QFile::exists(archive)) << "the user's file is left as it was";
}

TEST_F(DocumentsStory, ClosingOneOfTwoEstimatesLeavesTheOtherOneWorkingWithItsViews)
{
    startProgram();
    // The program is the window the user works in: its estimate windows are
    // activated and deactivated as he goes from one to the other.
    program().activateWindow();
    QApplication::setActiveWindow(&program());
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &program(); }));
    newEstimate(QStringLiteral("Grange.dvz"));
    newEstimate(QStringLiteral("Appentis.dvz"));
    ASSERT_EQ(openWindows(), 2) << messages().toStdString();
    const auto estimateWindows = [] {
        QList<Poste *> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            windows << top->findChildren<Poste *>();
        return windows;
    };
    // Both windows finish their opening, however slow the machine: the
    // first one then does it behind the second.
    ASSERT_TRUE(waitUntil([&] {
        const QList<Poste *> windows = estimateWindows();
        return std::none_of(windows.begin(), windows.end(), [](Poste *w) { return w->finishingPutOffWork(); });
    }));
    // The window behind takes no input once the new one is in front: its
    // views cannot be chosen.
    const auto disabledTabBars = [&] {
        int disabled = 0;
        for (Poste *estimateWindow : estimateWindows())
            for (QTabBar *bar : estimateWindow->findChildren<QTabBar *>())
                for (int tab = 0; tab < bar->count(); ++tab)
                    if (bar->tabText(tab) == QStringLiteral("Bordereau"))
                        disabled += bar->isEnabled() ? 0 : 1;
        return disabled;
    };
    ASSERT_TRUE(waitUntil([&] { return disabledTabBars() == 1; })) << disabledTabBars();
    // The second one is changed, then closed without keeping the change.
    typeInto(rowOfTask(QStringLiteral("A")), 2, QStringLiteral("Charpente"));
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click(QStringLiteral("ID_Fermerdevis"));
    ASSERT_EQ(openWindows(), 1) << messages().toStdString();
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messages().toStdString();
    ASSERT_TRUE(waitForWindow());

    // The first one answers: its views can be chosen and the bill comes up.
    ASSERT_TRUE(openFile().endsWith(QStringLiteral("Grange.DEV"), Qt::CaseInsensitive)) << openFile().toStdString();
    QTabBar *views = nullptr;
    for (QTabBar *bar : window().findChildren<QTabBar *>())
        for (int tab = 0; tab < bar->count(); ++tab)
            if (bar->tabText(tab) == QStringLiteral("Bordereau"))
                views = bar;
    ASSERT_TRUE(views);
    EXPECT_TRUE(waitUntil([views] { return views->isEnabled(); }));
    QTest::mouseClick(views, Qt::LeftButton, {}, views->tabRect(2).center());
    EXPECT_TRUE(waitUntil([this] { return window().TheWhereAmI() == View::B; })) << int(window().TheWhereAmI());
}

// With two estimates open, he asks for another estimate to open and thinks
// better of it: the file dialog is closed without a file. The estimate he was
// working in is still the one in front.
TEST_F(DocumentsStory, ACancelledFileDialogLeavesTheEstimateInFrontWhereItWas)
{
    startProgram();
    program().activateWindow();
    QApplication::setActiveWindow(&program());
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &program(); }));
    newEstimate(QStringLiteral("Grange.dvz"));
    newEstimate(QStringLiteral("Appentis.dvz"));
    ASSERT_EQ(openWindows(), 2) << messages().toStdString();
    auto *area = program().findChild<QMdiArea *>();
    ASSERT_TRUE(area && area->activeSubWindow());
    QWidget *front = area->activeSubWindow()->widget();
    ASSERT_EQ(front, &window());
    // The estimate file to open, then the one to optimise.
    for (const char *tool : {"ID_Open...", "ID_Optimiserundevisouunebase..."}) {
        // He works in the tree of the estimate in front, then asks for a file:
        // the real file dialog, closed without one.
        clickTask(QStringLiteral("A"));
        QtPrompts real;
        UserPrompts *scripted = setPrompts(&real);
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                // The dialog is the window he works in, then the program again.
                dialog.activateWindow();
                QApplication::setActiveWindow(&dialog);
                EXPECT_TRUE(waitUntil([&dialog] { return QApplication::activeWindow() == &dialog; }));
                static_cast<QDialog &>(dialog).reject();
            },
            "QFileDialog");
        click(tool);
        setPrompts(scripted);
        program().activateWindow();
        QApplication::setActiveWindow(&program());
        ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &program(); })) << tool;
        settle();
        ASSERT_TRUE(shown) << tool;
        ASSERT_TRUE(area->activeSubWindow()) << tool;
        EXPECT_EQ(area->activeSubWindow()->widget(), front) << tool;
        EXPECT_TRUE(GetWindowFileName(CurrentWindowIndex).endsWith(QStringLiteral("Appentis.DEV"), Qt::CaseInsensitive))
            << tool << " " << GetWindowFileName(CurrentWindowIndex).toStdString();
    }
}
