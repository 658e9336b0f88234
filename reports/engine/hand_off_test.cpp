// The report generator's meeting with the main program: the hand-off file
// written by the shared helpers and read back, the short and misdirected
// hand-offs refused, the request files of a hand-back, the running marker.

#include "reports/engine/hand_off.h"
#include "reports/engine/running_marker.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Gives each test its own cache folder, scripted prompts and a cleared warning flag. The code
// under test reaches its paths, prompts and marker through globals, so SetUp points these at the
// fixture and TearDown detaches what would otherwise outlive it.
class ReportHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts are compared through msg(), so the messages must be loaded before a test
        // body runs.
        loadLanguageFileForTests();
        DataPath = folders.data();
        QDir().mkpath(DataPath);
        EstimatesRoot = folders.temp() + QStringLiteral("estimates");
        // workingCopy() opens a file straight inside this folder, and QFile creates no missing
        // folders.
        QDir().mkpath(cacheFolder());
        previous = setPrompts(&prompts);
        // The empty-number warning is said once and then remembered in this flag; clearing it
        // keeps the message count of one test independent of the tests run before it.
        emptyHandOffNumberWarned() = false;
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT never reaches its own release, and the marker
        // object is shared, so the next test would find it still held.
        runningMarker().release();
        // `prompts` dies with the fixture; without this the global pointer would be left on a
        // destroyed object.
        setPrompts(previous);
    }

    // A hand-off as the main program writes it, through the shared helpers.
    QStringList handOffLines(const QString &database)
    {
        QStringList lines;
        lines << QString() << database << handOffFlag(true) << QStringLiteral(",") << handOffWhole(255)
              << QStringLiteral("Arial") << handOffWhole(9) << QStringLiteral("EUR");
        while (lines.size() < 24)
            lines << handOffWhole(lines.size());
        lines << BlankLineBreaks(QStringLiteral("Villa\r\nDupont.DVZ")); // 25
        while (lines.size() < 932)
            lines << handOffWhole(0);
        // One hundred entries of nine lines each, which brings the count from 932 to 1832. The
        // rates differ by entry, so a table read one entry off would show. Entry 1 alone carries
        // an empty real, and entry 0 alone a code longer than three letters.
        for (int entry = 0; entry < 100; ++entry) {
            lines << QStringLiteral("VAR%1").arg(entry) << QStringLiteral("valeur") << handOffReal(1.5 + entry)
                  << (entry == 1 ? QString() : handOffReal(2.25)) << handOffReal(-3.125)
                  << handOffCode(entry == 0 ? QStringLiteral("EURO") : QStringLiteral("F"))
                  << QStringLiteral("Fourniture") << QStringLiteral("Taux") << QStringLiteral("h");
        }
        while (lines.size() < 2373)
            lines << handOffWhole(0);
        lines << QStringLiteral("1") << handOffFlag(true);
        // The last hundred lines repeat 0, 1, 2, 3, which ends the hand-off at 2475 lines; this
        // total has to equal kReportHandOffLines.
        for (int entry = 0; entry < 100; ++entry)
            lines << handOffWhole(entry % 4);
        return lines;
    }

    // Creates an empty Villa.DEV in the cache folder and returns its path. Opening for writing is
    // what creates the file, and the QFile closes it on leaving the function.
    QString workingCopy()
    {
        const QString path = cacheFolder() + QStringLiteral("Villa.DEV");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    TestFolders folders;
    ScriptedPrompts prompts;
    UserPrompts *previous = nullptr;
};

// Goes the whole way from written lines to parsed fields, with samples taken near the start,
// inside the entry table and on the last line, so that a shift anywhere in between is noticed.
TEST_F(ReportHandOffTest, WhatTheMainProgramWritesIsReadBackAtItsPlace)
{
    const QString database = workingCopy();
    ASSERT_TRUE(writeHandOffLines(reportHandOffPath(), handOffLines(database)).isEmpty());
    QStringList lines;
    QString reason;
    ASSERT_TRUE(readHandOffLines(reportHandOffPath(), lines, reason)) << reason.toStdString();
    ASSERT_EQ(lines.size(), kReportHandOffLines);

    ReportHandOff handOff;
    QString failure;
    ASSERT_TRUE(parseHandOffLines(lines, handOff, failure)) << failure.toStdString();
    EXPECT_EQ(handOff.EstimateDatabasePath, database);
    EXPECT_TRUE(handOff.SellingPricesOutOfDate);
    EXPECT_EQ(handOff.DecimalSeparator, QStringLiteral(","));
    EXPECT_EQ(handOff.MinuteExtendColor, 255);
    EXPECT_EQ(handOff.MinuteFontName, QStringLiteral("Arial"));
    EXPECT_EQ(handOff.MasterMoney, QStringLiteral("EUR"));
    // A line break of the main program's text arrives as a blank, and every
    // later line stays in place.
    EXPECT_EQ(handOff.DisplayFileName, QStringLiteral("Villa  Dupont.DVZ"));
    EXPECT_EQ(handOff.EnvVarNames[99], QStringLiteral("VAR99"));
    // Entry 7 was written as 1.5 + 7.
    EXPECT_DOUBLE_EQ(handOff.CurrencyRate[7], 8.5);
    EXPECT_DOUBLE_EQ(handOff.HoursRateInBasis[3], -3.125);
    // The empty real reads as 0, said once.
    EXPECT_DOUBLE_EQ(handOff.HoursRateUnitPerHour[1], 0.0);
    EXPECT_DOUBLE_EQ(handOff.HoursRateUnitPerHour[2], 2.25);
    EXPECT_EQ(handOff.emptyRealLines, 1);
    EXPECT_EQ(prompts.messageTexts(), QStringList{msg(6552)});
    // Codes: cut to three or padded.
    EXPECT_EQ(handOff.CurrencyCode[0], QStringLiteral("EUR"));
    EXPECT_EQ(handOff.CurrencyCode[1], QStringLiteral("F  "));
    // "1" is not the exact "-1" of the kinds-first line, while a flag line
    // holding 1 reads as true.
    EXPECT_EQ(handOff.KindNamesFirst, 0);
    EXPECT_EQ(handOff.SituationEstimate, -1);
    // The last line of the hand-off: entry 99 holds 99 % 4 = 3.
    EXPECT_EQ(handOff.HoursRateCurrency[99], 3);
}

TEST_F(ReportHandOffTest, AShortHandOffIsRefusedNeverReadAsZeros)
{
    const QStringList whole = handOffLines(workingCopy());
    // Nothing at all, one line, a cut among the leading lines, and a hand-off lacking just its
    // last line.
    for (const int kept : {0, 1, 43, kReportHandOffLines - 1}) {
        ReportHandOff handOff;
        // A value put in beforehand shows that a refused parse leaves the caller's structure as it
        // was.
        handOff.MasterMoney = QStringLiteral("kept");
        QString failure;
        EXPECT_FALSE(parseHandOffLines(whole.mid(0, kept), handOff, failure)) << kept;
        EXPECT_EQ(failure, msg(9591).arg(reportHandOffPath()).arg(kept).arg(kReportHandOffLines));
        EXPECT_EQ(handOff.MasterMoney, QStringLiteral("kept"));
    }
}

// Refusals must come with a reason and leave the decimal separator alone; acceptance must fill
// both the hand-off and the workbook.
TEST_F(ReportHandOffTest, TheReaderOpensOnlyAWorkingCopyOfTheCacheFolderAndAWorkbookThatLoads)
{
    sheet::Workbook quotation;
    quotation.insertSheets(2, 1);
    quotation.setText(2, 3, 2, QStringLiteral("Maçonnerie"));
    quotation.setMaxRow(2, 40);
    ASSERT_EQ(quotation.write(reportWorkbookPath()), sheet::SheetError::None);

    const QString outside = folders.data() + QStringLiteral("Ailleurs.DEV");
    // The file really exists, so its refusal comes from where it lies and not from its absence.
    QFile(outside).open(QIODevice::WriteOnly);
    struct Case
    {
        QString database;
        bool workbook;
        bool read;
    };
    // The case without a workbook has to stay last: the loop deletes the workbook file for it and
    // never writes it again.
    const Case cases[] = {
        {workingCopy(), true, true},
        {outside, true, false},
        {cacheFolder() + QStringLiteral("Absent.DEV"), true, false},
        {cacheFolder() + QStringLiteral("../Villa.DEV"), true, false},
        {workingCopy(), false, false},
    };
    const QString ownSeparator = DecimalSeparator;
    SecondPath = folders.data() + QStringLiteral("Devis/");
    for (const Case &c : cases) {
        // Starting each case from "." means that a "," afterwards can only have come from the
        // hand-off's fourth line.
        DecimalSeparator = QStringLiteral(".");
        if (!c.workbook)
            QFile::remove(reportWorkbookPath());
        ASSERT_TRUE(writeHandOffLines(reportHandOffPath(), handOffLines(c.database)).isEmpty());
        ReportHandOff handOff;
        sheet::Workbook source;
        QString failure;
        EXPECT_EQ(ReadHandOffFile(handOff, source, failure), c.read) << c.database.toStdString();
        EXPECT_EQ(failure.isEmpty(), c.read) << failure.toStdString();
        if (c.read) {
            EXPECT_EQ(source.text(2, 3, 2), QStringLiteral("Maçonnerie"));
            EXPECT_EQ(handOff.EstimateDatabasePath, c.database);
            // The main program's decimal separator and last dialog folder.
            EXPECT_EQ(DecimalSeparator, QStringLiteral(","));
            EXPECT_EQ(handOff.DialogStartFolder, SecondPath);
        } else {
            EXPECT_EQ(DecimalSeparator, QStringLiteral("."));
        }
    }
    DecimalSeparator = ownSeparator;
}

// The recalculation request goes out with each combination of flags. Of the other three files at
// most one is written: noCompensation goes before minuteMode, and minuteMode before callOptions.
TEST_F(ReportHandOffTest, AHandBackWritesTheRequestFilesOfItsFlags)
{
    struct Case
    {
        HandBackRequest request;
        QStringList written;
    };
    const QString recalc = QStringLiteral("PVCalc.TMP"), options = QStringLiteral("COption.TMP"),
                  mode = QStringLiteral("ModeChg.TMP"), noComp = QStringLiteral("NoComp.TMP");
    const Case cases[] = {
        {{false, false, false}, {recalc}},
        {{false, true, false}, {options, recalc}},
        {{true, false, false}, {mode, recalc}},
        {{true, true, false}, {mode, recalc}},
        {{false, true, true}, {noComp, recalc}},
        {{true, true, true}, {noComp, recalc}},
    };
    for (const Case &c : cases) {
        QDir data(DataPath);
        for (const QString &name : {recalc, options, mode, noComp})
            QFile::remove(DataPath + name);
        // Stale requests of an earlier hand-back that this one replaces.
        for (const QString &name : {mode, noComp})
            TestFolders::writeLines(DataPath + name, {QStringLiteral("old")});
        ASSERT_TRUE(WriteHandBackRequests(c.request).isEmpty());
        QStringList present;
        // Names are gathered in the order the expected lists use, since lists compare by position.
        // A file still holding "old" counts as not written by this hand-back.
        for (const QString &name : {noComp, mode, options, recalc})
            if (QFile::exists(DataPath + name) && !(TestFolders::readLines(DataPath + name) == QStringList{QStringLiteral("old")}))
                present << name;
        EXPECT_EQ(present, c.written) << c.request.minuteMode << c.request.callOptions << c.request.noCompensation;
        QFile file(requestRecalcPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("Should recalc selling prices\r\n"));
    }
}

// Whether a generator runs is told by the marker being held, not by the file being there: the file
// exists before the marker is taken and after it is released.
TEST_F(ReportHandOffTest, TheMarkerIsSeenHeldWhileTheGeneratorRunsAndFreeAfter)
{
    // A marker left by an earlier run is replaced and held again.
    TestFolders::writeLines(reportRunningMarkerPath(), {QStringLiteral("ancien")});
    EXPECT_FALSE(reportGeneratorIsRunning());
    QString failure;
    ASSERT_TRUE(runningMarker().take(failure)) << failure.toStdString();
    EXPECT_TRUE(reportGeneratorIsRunning());
    // The marker can still be opened for reading while it is held.
    QFile marker(reportRunningMarkerPath());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("TryToRemoveMe\r\n"));

    // A second generator is refused and leaves the marker held.
    RunningMarker second;
    EXPECT_FALSE(second.take(failure));
    EXPECT_EQ(failure, msg(9594));
    EXPECT_TRUE(reportGeneratorIsRunning());

    runningMarker().release();
    EXPECT_FALSE(reportGeneratorIsRunning());
    EXPECT_TRUE(QFile::exists(reportRunningMarkerPath()));
}

} // namespace
} // namespace kz::report
