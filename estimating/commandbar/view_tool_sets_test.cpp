#include "view_tool_sets.h"

#include "bar_composition.h"
#include "command_bar_setup.h"
#include "estimating/estimate/interface_state.h"
#include "view_tool_sets_tables.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "tests/support/test_folders.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <gtest/gtest.h>

namespace kz {
namespace {

// What a case expects of one property: Any leaves it unchecked.
enum Expect { Any, No, Yes };

struct ToolCase
{
    const char *letter;
    const char *id;
    Expect visible, enabled, checked;
};

class ViewToolSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = folders.data();
        ComposeCommandBar(bar);
        for (int n : {1612, 1613})
            setMessage(n, QStringLiteral("message %1").arg(n));
        mode()->clearList();
        for (const char *entry : {"PR", "PV", "third"})
            mode()->addListEntry(QString::fromLatin1(entry));
        OperationInProgress = 0;
        // The window's own hooks: nothing beyond the inputs a test gives, no window.
        toolSetHooks().completeInputs = [](ToolSetInputs &) {};
        toolSetHooks().setWindowIcon = [](const QString &) {};
    }
    void TearDown() override
    {
        for (auto it = savedMessages.cbegin(); it != savedMessages.cend(); ++it)
            setMessageForTests(it.key(), it.value());
        toolSetHooks() = {};
        CommandBarReady = 0;
    }

    // Gives a message a text of the test's own, put back afterwards.
    void setMessage(int number, const QString &text)
    {
        if (!savedMessages.contains(number))
            savedMessages.insert(number, msg(number));
        setMessageForTests(number, text);
    }
    bar::Tool *tool(const char *id) const { return bar.tool(QString::fromUtf8(id)); }
    bar::Tool *mode() const { return tool("ID_Mode"); }
    void apply(const char *letter, bool keepRedrawOff = false)
    {
        SelectToolSetByView(bar, viewOfLetter(QString::fromLatin1(letter)), inputs, keepRedrawOff);
    }
    void expectCase(const ToolCase &c) const
    {
        const bar::Tool *t = tool(c.id);
        ASSERT_TRUE(t) << c.id;
        if (c.visible != Any) {
            EXPECT_EQ(t->isVisible(), c.visible == Yes) << c.letter << " visible " << c.id;
        }
        if (c.enabled != Any) {
            EXPECT_EQ(t->isEnabled(), c.enabled == Yes) << c.letter << " enabled " << c.id;
        }
        if (c.checked != Any) {
            EXPECT_EQ(t->isChecked(), c.checked == Yes) << c.letter << " checked " << c.id;
        }
    }
    bool bandShown(const char *name) const { return bar.band(QString::fromLatin1(name))->isVisible(); }

    TestFolders folders;
    bar::CommandBar bar;
    ToolSetInputs inputs;
    QMap<int, QString> savedMessages;
};

// The states each view gives, on an estimate that is neither read-only nor a
// situation, price mode 0, environment sheet 1 unlocked.
const ToolCase kViewCases[] = {
    // No estimate window: the main window's own menus, one File menu.
    {"X", "ID_Fichier", Yes, Any, Any},
    {"X", "ID_Fichierminutes", No, Any, Any},
    {"X", "ID_Fichierenvironnement", No, Any, Any},
    {"X", "ID_DonnéesMDI", Yes, Any, Any},
    {"X", "ID_OutilsMDI", Yes, Any, Any},
    {"X", "ID_Calcul", No, Any, Any},
    {"X", "ID_Save", Any, No, Any},
    {"X", "ID_SAVE_AS", Any, No, Any},
    {"X", "ID_Fermerdevis", Any, No, Any},
    {"X", "ID_Imprimer", Yes, No, Any},
    {"X", "ID_Generateuretats", Yes, No, Any},
    {"X", "ID_Gestionnairedeposte", Any, No, Any},
    {"X", "ID_Bordereau", Any, No, Any},
    {"X", "ID_CallOffContracts", Yes, No, Any},
    {"X", "ID_Mode", No, No, Any},
    {"X", "ID_AccessData", Any, Yes, Any},
    // Task tree.
    {"A", "ID_Fichier", Yes, Any, Any},
    {"A", "ID_DonnéesMDI", No, Any, Any},
    {"A", "ID_Calcul", Yes, Yes, Any},
    {"A", "ID_Format", No, No, Any},
    {"A", "ID_Gestionnairedeposte", Any, No, Any},
    {"A", "ID_Reorganiser", Any, Yes, Any},
    {"A", "ID_Nouveauposte", Yes, Yes, Any},
    {"A", "ID_Save", Any, Yes, Any},
    {"A", "ID_Mode", Yes, No, Any},
    {"A", "ID_Bold", No, Yes, Any},
    {"A", "ID_Reach0", No, Any, Any},
    {"A", "ID_Coefficientsbordereau", Any, No, Any},
    {"A", "ID_Situation", No, Any, Any},
    {"A", "ID_RecordManage", No, Any, Any},
    {"A", "ID_Afficherlagrille", Yes, Any, No},
    {"A", "ID_ContextLabel", No, Any, Any},
    // Reorganisation of the tree.
    {"T", "ID_Fichier", Yes, Any, Any},
    {"T", "ID_Calcul", No, No, Any},
    {"T", "ID_Options", No, Any, Any},
    {"T", "ID_Reorganiser", Any, No, Any},
    {"T", "ID_Gestionnairedeposte", Any, Yes, Any},
    {"T", "ID_Nouveauposte", Yes, No, Any},
    {"T", "ID_WorkSheetMsExcel", Yes, No, Any},
    {"T", "ID_Save", Any, No, Any},
    {"T", "ID_AccessData", Any, No, Any},
    {"T", "ID_ConfigEstimate", Any, No, Any},
    {"T", "ID_SommePR", No, Any, Any},
    {"T", "ID_Afficherlagrille", No, Any, Any},
    // Environment workbook.
    {"E", "ID_Fichier", No, Any, Any},
    {"E", "ID_Fichierenvironnement", Yes, Any, Any},
    {"E", "ID_Editionenvironnement", Yes, Any, Any},
    {"E", "ID_Format", Yes, Yes, Any},
    {"E", "ID_Bold", Yes, Yes, Any},
    {"E", "ID_Feuilled'environnement", Any, No, Any},
    {"E", "ID_Nouveauposte", No, Any, Any},
    {"E", "ID_Cut", Yes, Yes, Any},
    {"E", "ID_Zoom...", Yes, Yes, Any},
    {"E", "ID_Mode", Yes, Yes, Any},
    {"E", "ID_SpreadsheetGrid", Yes, Yes, Any},
    {"E", "ID_Protectiondescellules...", Yes, Yes, Any},
    {"E", "ID_PremiereLigne", No, Any, No},
    {"E", "ID_Coefficientsbordereau", Any, No, Any},
    // Bill.
    {"B", "ID_Fichier", Yes, Any, Any},
    {"B", "ID_Fichierminutes", No, Any, Any},
    {"B", "ID_Fichierenvironnement", No, Any, Any},
    {"B", "ID_Bordereau", Any, No, Any},
    {"B", "ID_Minutes", Any, Yes, Any},
    {"B", "ID_Format", Yes, Yes, Any},
    {"B", "ID_Font", Yes, Yes, Any},
    {"B", "ID_Nouveauposte", Yes, Yes, Any},
    {"B", "ID_PresMinutes", No, Any, Any},
    {"B", "ID_Annuler", No, Any, Any},
    {"B", "ID_WriteVar", Any, Yes, Any},
    {"B", "ID_Iteration", No, No, Any},
    {"B", "ID_Mode", Yes, No, Any},
    {"B", "ID_Save", Any, Yes, Any},
    {"B", "ID_Hauteurenviron", No, Yes, Any},
    // Minute of the current task.
    {"M", "ID_Fichier", No, Any, Any},
    {"M", "ID_Fichierminutes", Yes, Any, Any},
    {"M", "ID_Editionminutes", Yes, Any, Any},
    {"M", "ID_Minutes", Any, No, Any},
    {"M", "ID_Bordereau", Any, Yes, Any},
    {"M", "ID_Annuler", Yes, Any, Any},
    {"M", "ID_CopyCell", Yes, Yes, Any},
    {"M", "ID_CreateArray", Yes, No, Any},
    {"M", "ID_EditArrayCalc", No, No, Any},
    {"M", "ID_Font", No, Yes, Any},
    {"M", "ID_Bold", Yes, Yes, Any},
    {"M", "ID_Format", No, No, Any},
    {"M", "ID_Nouveauposte", No, Any, Any},
    {"M", "ID_ImportSchemelect", Any, Yes, Any},
    {"M", "ID_SpecMsWord", No, Yes, Any},
    {"M", "ID_HideNonQtyRows", Yes, Any, No},
    {"M", "ID_HiddenRows", No, Any, Any},
    // Nomenclature of all lines.
    {"N", "ID_Fichier", No, Any, Any},
    {"N", "ID_Fichierminutes", Yes, Yes, Any},
    {"N", "ID_EditionNOM", Yes, Yes, Any},
    {"N", "ID_DataNoms", Yes, Yes, Any},
    {"N", "ID_Nomenclatures", Any, No, Any},
    {"N", "ID_Minutes", Any, Yes, Any},
    {"N", "ID_Bold", No, Yes, Any},
    {"N", "ID_Calcul", No, Yes, Any},
    {"N", "ID_SommePR", No, Any, Any},
    {"N", "ID_SommePRPV", No, Any, Any},
    {"N", "ID_Mode", No, No, Any},
    {"N", "ID_KeyOne", Yes, Yes, Any},
    {"N", "ID_GroupedStatus", Yes, Yes, Any},
    {"N", "ID_Modeligne", Yes, Any, No},
    {"N", "ID_Reach0", No, Any, Any},
    {"N", "ID_Figerlesvolets", No, Any, Any},
    {"N", "ID_Libérerlesvolets", No, Any, Any},
    {"N", "ID_Cut", No, No, Any},
    {"N", "ID_Open...", Any, Yes, Any},
};

TEST_F(ViewToolSet, EachViewGivesItsToolsTheirStates)
{
    for (const ToolCase &c : kViewCases) {
        apply(c.letter);
        expectCase(c);
    }
}

TEST_F(ViewToolSet, EveryToolTheTablesNameIsOnTheBar)
{
    using namespace toolsets;
    for (auto table : {toolSetNoEstimate(), toolSetTaskManager(), toolSetReorganise(), toolSetEnvironment(),
                       toolSetBill(), toolSetMinutes(), toolSetNomenclature()}) {
        for (const ToolRule &rule : table) {
            for (const QString &id : QString::fromUtf8(rule.ids).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_TRUE(bar.tool(id)) << id.toStdString();
        }
    }
}

TEST_F(ViewToolSet, ViewXShowsOneFileMenu)
{
    apply("A");
    apply("E");
    apply("X");
    const bar::Band *menuBar = nullptr;
    for (int i = 0; i < bar.bandCount(); ++i) {
        if (bar.bandAt(i)->isMenuBar())
            menuBar = bar.bandAt(i);
    }
    ASSERT_TRUE(menuBar);
    int fileMenus = 0;
    for (const QString &id : menuBar->entries()) {
        const bar::Tool *t = bar.tool(id);
        if (t && t->isVisible() && t->caption() == QStringLiteral("&Fichier"))
            ++fileMenus;
    }
    EXPECT_EQ(fileMenus, 1);
}

struct BandCase
{
    const char *letter;
    bool highlighterChecked, wordChecked;
    bool general, poste, marqueurs, wordControl;
    const char *icon;
};

const BandCase kBandCases[] = {
    {"X", true, true, true, false, false, false, ""},
    {"A", false, false, true, true, false, false, "ARB"},
    {"A", true, true, true, true, true, true, "ARB"},
    {"T", true, true, true, true, false, true, "TREE"},
    {"E", true, false, true, true, false, false, "ENV"},
    {"B", true, true, true, true, true, true, "BOR"},
    {"M", true, false, true, true, true, false, "MIN"},
    {"N", true, true, true, true, false, true, "NOM"},
};

TEST_F(ViewToolSet, BandsAndIconFollowTheView)
{
    QString icon;
    toolSetHooks().setWindowIcon = [&icon](const QString &key) { icon = key; };
    for (const BandCase &c : kBandCases) {
        icon.clear();
        tool("ID_MarquageauStabilo")->setChecked(c.highlighterChecked);
        tool("ID_SpecMsWord")->setChecked(c.wordChecked);
        apply(c.letter);
        EXPECT_EQ(bandShown("General"), c.general) << c.letter;
        EXPECT_EQ(bandShown("Poste"), c.poste) << c.letter;
        EXPECT_EQ(bandShown("Marqueurs"), c.marqueurs) << c.letter;
        EXPECT_EQ(bandShown("WordControl"), c.wordControl) << c.letter;
        EXPECT_EQ(icon, QString::fromLatin1(c.icon)) << c.letter;
        EXPECT_EQ(tool("ID_MarquageauStabilo")->isChecked(), c.highlighterChecked) << c.letter;
    }
}

TEST_F(ViewToolSet, ARestrictedToolStaysHidden)
{
    for (const char *letter : {"X", "A", "T", "E", "B", "M", "N"}) {
        for (const char *id : {"ID_Fichier", "ID_Help", "ID_SommePR", "ID_ContextLabel"}) {
            tool(id)->setVisible(false);
            tool(id)->setTag(kRestrictedToolTag);
        }
        inputs.StringDiscountContext = QStringLiteral("chantier nord");
        apply(letter);
        for (const char *id : {"ID_Fichier", "ID_Help", "ID_SommePR", "ID_ContextLabel"})
            EXPECT_FALSE(tool(id)->isVisible()) << letter << ' ' << id;
    }
}

TEST_F(ViewToolSet, ToolsASetDoesNotNameKeepTheirState)
{
    // View X names neither the formatting buttons nor the task-tree tools.
    apply("E");
    tool("ID_Bold")->setEnabled(false);
    tool("ID_Nouveauposte")->setChecked(true);
    apply("X");
    EXPECT_TRUE(tool("ID_Bold")->isVisible());
    EXPECT_FALSE(tool("ID_Bold")->isEnabled());
    EXPECT_FALSE(tool("ID_Nouveauposte")->isVisible()); // left hidden by E
    EXPECT_TRUE(tool("ID_Nouveauposte")->isChecked());
    // ID_Grouperàl'impression belongs to the minute alone.
    tool("ID_Grouperàl'impression")->setVisible(true);
    for (const char *letter : {"X", "A", "T", "E"}) {
        apply(letter);
        EXPECT_TRUE(tool("ID_Grouperàl'impression")->isVisible()) << letter;
    }
}

struct StateCase
{
    const char *letter;
    bool readOnly, situation;
    const char *id;
    Expect visible, enabled;
};

const StateCase kStateCases[] = {
    {"A", true, false, "ID_Save", Any, No},
    {"A", true, false, "ID_SAVE_AS", Any, Yes},
    {"E", true, false, "ID_Save", Any, No},
    {"T", false, false, "ID_Save", Any, No},
    {"A", false, true, "ID_Situation", Yes, Any},
    {"A", false, true, "ID_Reach0", Yes, Any},
    {"A", false, true, "ID_Reach100", Yes, Any},
    {"A", false, true, "ID_TransformEstimate", Any, Yes},
    {"A", false, true, "ID_TransformTracking", Any, No},
    {"A", false, true, "ID_FrozenArea", Any, No},
    {"T", false, true, "ID_Situation", Yes, Any},
    {"T", false, true, "ID_Reach0", No, Any},
    {"E", false, true, "ID_TransformEstimate", Any, Yes},
    {"E", false, false, "ID_TransformTracking", Any, Yes},
    {"B", true, false, "ID_Save", Any, No},
    {"M", true, false, "ID_Save", Any, No},
    {"N", true, false, "ID_Save", Any, No},
    {"N", true, false, "ID_SAVE_AS", Any, Yes},
    {"B", false, true, "ID_Reach100", Yes, Any},
    {"M", false, true, "ID_TransformEstimate", Any, Yes},
    {"M", false, true, "ID_FrozenArea", Any, No},
    {"N", false, true, "ID_Situation", Yes, Any},
    {"N", false, true, "ID_Reach0", No, Any},
};

TEST_F(ViewToolSet, ReadOnlyEstimatesAndSituations)
{
    for (const StateCase &c : kStateCases) {
        inputs.MyFileIsReadOnly = c.readOnly;
        inputs.ThisEstimateIsASituation = c.situation;
        apply(c.letter);
        expectCase({c.letter, c.id, c.visible, c.enabled, Any});
    }
}

struct SumsCase
{
    int pvMode;
    bool autoSet;
    bool pr, pv, prpv;
    int label;
};

const SumsCase kSumsCases[] = {
    {2, true, true, true, false, 1612},
    {2, false, false, false, true, 1613},
    {0, false, true, true, false, 1613},
    {1, true, true, true, false, 1613},
};

TEST_F(ViewToolSet, SumsRuleFollowsThePriceMode)
{
    for (const char *letter : {"A", "E", "B", "M"}) {
        for (const SumsCase &c : kSumsCases) {
            inputs.PVMode = c.pvMode;
            inputs.CoeffsAreAutoSet = c.autoSet;
            apply(letter);
            EXPECT_EQ(tool("ID_SommePR")->isVisible(), c.pr) << letter << c.pvMode;
            EXPECT_EQ(tool("ID_SommePV")->isVisible(), c.pv) << letter << c.pvMode;
            EXPECT_EQ(tool("ID_SommePRPV")->isVisible(), c.prpv) << letter << c.pvMode;
            EXPECT_EQ(mode()->listEntry(2), msg(c.label)) << letter << c.pvMode;
            EXPECT_EQ(mode()->listIndex(), c.pvMode) << letter;
            if (QLatin1String(letter) == QLatin1String("E")) { // A leaves it alone
                EXPECT_EQ(tool("ID_FreezeCalculatedCoefficients")->isVisible(), c.pvMode == 2 && c.autoSet);
            }
        }
    }
}

TEST_F(ViewToolSet, ContextLabelShowsTheContextAndItsDate)
{
    tool("ID_ContextLabel")->setCaption(QStringLiteral("before"));
    apply("A");
    EXPECT_FALSE(tool("ID_ContextLabel")->isVisible());
    EXPECT_EQ(tool("ID_ContextLabel")->caption(), QStringLiteral("before"));

    inputs.StringDiscountContext = QStringLiteral("CHANTIER nord");
    apply("A");
    EXPECT_TRUE(tool("ID_ContextLabel")->isVisible());
    EXPECT_EQ(tool("ID_ContextLabel")->caption(),
              QStringLiteral("Chantier Nord (") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                  + QLatin1Char(')'));

    inputs.ContextDate = 45292; // 2024-01-01
    apply("A");
    EXPECT_EQ(tool("ID_ContextLabel")->caption(),
              QStringLiteral("Chantier Nord (") + QLocale().toString(QDate(2024, 1, 1), QLocale::ShortFormat)
                  + QLatin1Char(')'));
    apply("T");
    EXPECT_FALSE(tool("ID_ContextLabel")->isVisible());
}

TEST_F(ViewToolSet, GridLinesCheckAndCaption)
{
    setMessage(887, QStringLiteral("Grid lines"));
    tool("ID_Afficherlagrille")->setCaption(QStringLiteral("before"));
    apply("A");
    EXPECT_FALSE(tool("ID_Afficherlagrille")->isChecked());
    EXPECT_EQ(tool("ID_Afficherlagrille")->caption(), QStringLiteral("before"));
    inputs.quotationShowsGridLines = true;
    apply("A");
    EXPECT_TRUE(tool("ID_Afficherlagrille")->isChecked());
    EXPECT_EQ(tool("ID_Afficherlagrille")->caption(), QStringLiteral("Grid lines"));
}

struct SheetCase
{
    int sheet;
    bool locked;
    bool gridShown, gridEnabled, protectionEnabled, boldEnabled;
};

const SheetCase kSheetCases[] = {
    {5, false, false, true, false, true},
    {20, false, true, true, true, true},
    {20, true, true, false, false, false},
    {2, true, true, false, false, false},
    {38, true, false, true, false, true}, // beyond the lock string's marks
};

TEST_F(ViewToolSet, EnvironmentSheetAndItsLock)
{
    for (const SheetCase &c : kSheetCases) {
        tool("ID_Protectiondescellules...")->setEnabled(true);
        inputs.environmentSheet = c.sheet;
        inputs.EnvironIsLocked = c.locked;
        inputs.SharedLockEnvironString = QStringLiteral("XX") + QString(17, QLatin1Char(' ')) + QString(10, 'X');
        apply("E");
        EXPECT_EQ(tool("ID_SpreadsheetGrid")->isVisible(), c.gridShown) << c.sheet;
        EXPECT_EQ(tool("ID_SpreadsheetGrid")->isEnabled(), c.gridEnabled) << c.sheet;
        EXPECT_EQ(tool("ID_FindReplace")->isVisible(), c.gridShown) << c.sheet;
        EXPECT_TRUE(tool("ID_Protectiondescellules...")->isVisible()) << c.sheet;
        EXPECT_EQ(tool("ID_Protectiondescellules...")->isEnabled(), c.protectionEnabled) << c.sheet;
        EXPECT_EQ(tool("ID_Bold")->isEnabled(), c.boldEnabled) << c.sheet;
        EXPECT_EQ(tool("ID_Format")->isEnabled(), c.boldEnabled) << c.sheet;
        EXPECT_TRUE(tool("ID_OPTSafety")->isEnabled()) << c.sheet;
    }
}

TEST_F(ViewToolSet, SetFormatToolsEnabledWithoutLockCheckEnables)
{
    inputs.EnvironIsLocked = true;
    inputs.SharedLockEnvironString = QStringLiteral("XXXXX");
    inputs.environmentSheet = 5;
    tool("ID_Bold")->setEnabled(false);
    tool("ID_Protectiondescellules...")->setEnabled(false);
    bar.setRedraw(false);
    SetFormatToolsEnabled(bar, false, inputs);
    EXPECT_TRUE(tool("ID_Bold")->isEnabled());
    EXPECT_FALSE(tool("ID_Protectiondescellules...")->isEnabled()); // sheet 5: left as it was
    EXPECT_FALSE(bar.redraw());                                     // the setting found
    SetFormatToolsEnabled(bar, true, inputs);
    EXPECT_FALSE(tool("ID_Bold")->isEnabled());
    EXPECT_TRUE(tool("ID_OPTUpgrade")->isEnabled());
}

struct RecordCase
{
    bool on;
    int mode;
    bool shown;
};

const RecordCase kRecordCases[] = {
    {true, 0, true}, {true, 1, false}, {true, 2, false}, {true, 3, true}, {false, 0, false},
};

TEST_F(ViewToolSet, RecordToManagementToolOnRequestOnly)
{
    for (const RecordCase &c : kRecordCases) {
        inputs.RecordToManagementOn = c.on;
        inputs.RecordToManagementMode = c.mode;
        for (const char *letter : {"A", "T", "E", "B", "M", "N"}) {
            apply(letter);
            EXPECT_EQ(tool("ID_RecordManage")->isVisible(), c.shown) << letter << c.mode;
        }
        apply("X");
        EXPECT_FALSE(tool("ID_RecordManage")->isVisible());
    }
}

TEST_F(ViewToolSet, RedrawAndReadiness)
{
    apply("A", true);
    EXPECT_FALSE(bar.redraw());
    apply("A");
    EXPECT_TRUE(bar.redraw());
    OperationInProgress = -1;
    apply("E");
    EXPECT_FALSE(bar.redraw());
    OperationInProgress = 0;

    // An unknown letter runs no set but still lowers the guards and redraws.
    bar.band(QStringLiteral("Poste"))->setGuard(true);
    tool("ID_Fichier")->setVisible(false);
    apply("Q");
    EXPECT_FALSE(tool("ID_Fichier")->isVisible());
    EXPECT_FALSE(bar.band(QStringLiteral("Poste"))->guard());
    EXPECT_TRUE(bar.redraw());

    // The program's entry: no estimate window is view X, and the bar's armed
    // state comes back as it was found.
    for (qint16 ready : {qint16(-1), qint16(0)}) {
        apply("A");
        CommandBarReady = ready;
        qint16 seen = 1;
        QObject::connect(&bar, &bar::CommandBar::toolsChanged, &bar, [&seen] { seen = CommandBarReady; });
        ApplyViewToolSet(bar, false);
        EXPECT_EQ(seen, 0);
        EXPECT_EQ(CommandBarReady, ready);
        EXPECT_TRUE(tool("ID_DonnéesMDI")->isVisible());
        bar.disconnect();
    }
}

struct FreezeCase
{
    const char *letter;
    int frozenRows, frozenColumns;
    const char *restricted; // a tool on the user's restriction list, or ""
    bool freezeShown, unfreezeShown;
};

const FreezeCase kFreezeCases[] = {
    {"B", 0, 3, "", true, false},
    {"B", 2, 0, "", false, true},
    {"B", 2, 0, "ID_Libérerlesvolets", false, false},
    {"M", 2, 0, "", true, false},
    {"M", 0, 1, "", false, true},
    {"N", 2, 1, "", false, false},
};

TEST_F(ViewToolSet, FreezeToolsFollowTheFrozenPanes)
{
    for (const FreezeCase &c : kFreezeCases) {
        inputs.quotationFrozenRows = c.frozenRows;
        inputs.minuteFrozenColumns = c.frozenColumns;
        if (*c.restricted)
            tool(c.restricted)->setTag(kRestrictedToolTag);
        apply(c.letter);
        EXPECT_EQ(tool("ID_Figerlesvolets")->isVisible(), c.freezeShown) << c.letter << c.frozenRows;
        EXPECT_EQ(tool("ID_Libérerlesvolets")->isVisible(), c.unfreezeShown) << c.letter << c.frozenRows;
        if (*c.restricted)
            tool(c.restricted)->setTag(0);
    }
}

TEST_F(ViewToolSet, BillRowHeightTools)
{
    for (bool manual : {true, false}) {
        inputs.SetRowManual = manual;
        apply("B");
        EXPECT_EQ(tool("ID_Ajustementautomatique")->isVisible(), manual);
        EXPECT_EQ(tool("ID_Ajustementmanuel")->isVisible(), !manual);
        EXPECT_TRUE(tool("ID_Hauteur...")->isVisible());
        EXPECT_EQ(tool("ID_Hauteur...")->isEnabled(), manual);
    }
}

TEST_F(ViewToolSet, MinuteCaptionsAndBackAgain)
{
    struct Caption
    {
        const char *letter;
        int cut, paste, copy;
    };
    const Caption cases[] = {
        {"M", 1833, 1567, 196}, {"B", 1831, 1566, 192}, {"M", 1833, 1567, 196}, {"N", 1831, 1566, 192}};
    for (int n : {1831, 1833, 1566, 1567, 192, 196})
        setMessage(n, QStringLiteral("message %1").arg(n));
    for (const Caption &c : cases) {
        apply(c.letter);
        EXPECT_EQ(tool("ID_Cut")->caption(), msg(c.cut)) << c.letter;
        EXPECT_EQ(tool("ID_Paste")->caption(), msg(c.paste)) << c.letter;
        EXPECT_EQ(tool("ID_Copy")->caption(), msg(c.copy)) << c.letter;
    }
}

TEST_F(ViewToolSet, MinuteDisplayToggles)
{
    inputs.HideNonQtyRows = true;
    inputs.TheRowsAreShownGrouped = true;
    inputs.DisplayFullBord = true;
    inputs.ThereAreRowInColsShown = true;
    inputs.ShowMinGrid = true;
    apply("M");
    expectCase({"M", "ID_HiddenRows", Yes, Any, Any});
    expectCase({"M", "ID_HideNonQtyRows", Yes, Any, Yes});
    expectCase({"M", "ID_Masquerledétaildesgroupes", Yes, Any, Yes});
    expectCase({"M", "ID_PremiereLigne", Yes, Any, Yes});
    expectCase({"M", "ID_Reportersurtoutledevis", Yes, No, Any});
    expectCase({"M", "ID_Recopierverslebas", Any, No, Any});
    expectCase({"M", "ID_Afficherlagrille", Yes, Any, Yes});
}

struct KeyCase
{
    int keyOne, keyTwo;
    int wantKeyOne, wantKeyTwo; // the numbers written back
    int entryOne, entryTwo;     // the entries selected
};

// Names: KeyOneNames[0] = "code", [1] = "unit"; KeyTwoNames[0] = "kind",
// [1] = "supplier". Combo entries: "none", "unit", "code" and "supplier",
// "kind".
const KeyCase kKeyCases[] = {
    {1, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 2, 1},
    {67, 68, 0, 0, 2, 1},
    {-1, -3, 0, 0, 2, 1},
    {5, 5, 5, 5, 0, 0}, // no entry holds the name: entry 0
};

TEST_F(ViewToolSet, NomenclatureKeyRule)
{
    tool("ID_KeyOne")->clearList();
    for (const char *entry : {"none", "unit", "code"})
        tool("ID_KeyOne")->addListEntry(QString::fromLatin1(entry));
    tool("ID_KeyTwo")->clearList();
    for (const char *entry : {"supplier", "kind"})
        tool("ID_KeyTwo")->addListEntry(QString::fromLatin1(entry));
    for (const KeyCase &c : kKeyCases) {
        inputs.KeyOneNames = QStringList{"code", "unit"};
        inputs.KeyTwoNames = QStringList{"kind", "supplier"};
        inputs.TheKeyOne = c.keyOne;
        inputs.TheKeyTwo = c.keyTwo;
        apply("N");
        EXPECT_EQ(inputs.TheKeyOne, c.wantKeyOne) << c.keyOne;
        EXPECT_EQ(inputs.TheKeyTwo, c.wantKeyTwo) << c.keyTwo;
        EXPECT_EQ(tool("ID_KeyOne")->listIndex(), c.entryOne) << c.keyOne;
        EXPECT_EQ(tool("ID_KeyTwo")->listIndex(), c.entryTwo) << c.keyTwo;
    }
}

struct GroupingCase
{
    bool rowMode;
    int group;
    int wantGroup, entry;
    bool lineModeChecked, groupingEnabled;
};

const GroupingCase kGroupingCases[] = {
    {true, 2, 0, 0, true, false},
    {false, 2, 2, 2, false, true},
    {false, 1, 1, 1, false, true},
    {false, 5, 5, 0, false, true},
};

TEST_F(ViewToolSet, NomenclatureGroupingRule)
{
    for (const char *id : {"ID_SelectTheTree", "ID_GroupedStatus"}) {
        tool(id)->clearList();
        for (const char *entry : {"first", "second", "third"})
            tool(id)->addListEntry(QString::fromLatin1(entry));
    }
    for (const GroupingCase &c : kGroupingCases) {
        inputs.NomRowMode = c.rowMode;
        inputs.NomGroupTheRows = c.group;
        tool("ID_SelectTheTree")->setListIndex(1);
        apply("N");
        EXPECT_EQ(inputs.NomGroupTheRows, c.wantGroup) << c.group;
        EXPECT_EQ(tool("ID_GroupedStatus")->listIndex(), c.entry) << c.group;
        EXPECT_EQ(tool("ID_Modeligne")->isChecked(), c.lineModeChecked) << c.group;
        EXPECT_EQ(tool("ID_GroupedStatus")->isEnabled(), c.groupingEnabled) << c.group;
        EXPECT_EQ(tool("ID_SelectTheTree")->listIndex(), 0);
    }
}

TEST_F(ViewToolSet, ToolsOfTheMinuteStayAfterIt)
{
    // The minute alone names these; the bill and the nomenclature leave them.
    apply("M");
    EXPECT_TRUE(tool("ID_Grouperàl'impression")->isVisible());
    apply("B");
    EXPECT_TRUE(tool("ID_Grouperàl'impression")->isVisible());
    tool("ID_Open...")->setEnabled(false);
    apply("N");
    EXPECT_TRUE(tool("ID_Open...")->isEnabled());
    apply("M");
    EXPECT_TRUE(tool("ID_Open...")->isEnabled());
}

} // namespace
} // namespace kz
