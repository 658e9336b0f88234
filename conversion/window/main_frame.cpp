/*
 * Runs the main window of the conversion program: an MDI area of sheet windows driven by one
 * command bar. The bar is built from the static tables below, then the user's saved layout and
 * hidden tools are laid over it. A click arrives by tool id, is matched in one long dispatch and
 * acts on the sheet window that activeSheetWindow finds, directly or through the shared sheet
 * tools. m_commandBarReady is held false while the program itself changes the bar, so that such
 * changes are not taken for user commands. Opening reads, prepares and dresses a workbook before
 * its window joins the area, and quitting closes the windows one by one and stops at the first
 * that refuses.
 */
#include "main_frame.h"

#include "conversion_dialogs.h"
#include "fill_window.h"
#include "generation_window.h"
#include "update_window.h"
#include "sheet_window.h"

#include "conversion/core/conversion_sheet.h"
#include "conversion/core/sheet_preparation.h"
#include "conversion/core/whole_lines.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/sheettools/sheet_tools.h"
#include "common/ui/bar_customize_dialogs.h"
#include "common/ui/paste_special_dialog.h"
#include "common/ui/presentation.h"
#include "common/user_prompts.h"
#include "common/workbook_files.h"
#include "platform/bar/bar_layout.h"
#include "platform/bar/command_bar_view.h"
#include "platform/sheetview/font_families.h"
#include "platform/sheetview/format_cells_dialog.h"
#include "platform/sheetview/format_edit.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>

namespace kz::conversion {

namespace {

using bar::ToolKind;

// Numbers of texts in the message table, looked up through msg(). Texts with a %1 are completed by
// arg() where they are shown.
constexpr int kFrameCaption = 5615;
constexpr int kOpenTitle = 1793;
constexpr int kNotOpened = 3410;
constexpr int kReadQuestion1 = 3726;
constexpr int kReadQuestion2 = 2556;
constexpr int kReadQuestion3 = 6598;
constexpr int kReadQuestion4 = 6098;
constexpr int kReadQuestionTitle = 2487;
constexpr int kDressingFailed = 2454;
constexpr int kDressingFailedTitle = 1500;
constexpr int kNoNewWindow = 1850;
constexpr int kUntitledName = 6935;
constexpr int kUntitledPrefixCapitals = 5898;
constexpr int kPasteFailed = 3376;
constexpr int kProtectionOnKeyColumn = 3192;
constexpr int kUpdateWithSheetsOpen = 2803;
constexpr int kNotYetThere = 9661;
constexpr int kUpdatedByPackage = 9662;
constexpr int kHelpNotThere = 9663;
constexpr int kUnableToSave = 9666;
constexpr int kUnableToWrite = 9667;
constexpr int kAbout = 9679;
constexpr int kSumsNotThere = 9720;
constexpr int kCustomizeCaption = 356;
constexpr int kCustomizeToolTip = 5301;

// One row of the tool table. The id is the key by which menus, bands and the click dispatch find
// the tool, so a changed id has to be changed in all of them.
struct ToolDesign
{
    const char *id;
    ToolKind kind;
    int caption;         // 0: the design caption below
    int toolTip;         // 0: none
    const char *design;  // the caption a tool without message keeps
    const char *category;
    // An icon name, left empty for a tool that shows no picture.
    const char *picture = "";
};

// The tools of the bar, in the order of their design.
constexpr ToolDesign kTools[] = {
    {"ID_Fichier", ToolKind::Menu, 247, 4636, "&Fichier", "Menu MDI"},
    {"ID_Conversion", ToolKind::Menu, 189, 0, "&Conversion", "Menu MDI"},
    {"ID_Edition", ToolKind::Menu, 225, 0, "&Edition", "Menu MDI"},
    {"ID_Format", ToolKind::Menu, 2907, 2928, "Fo&rmat", "Menu MDI"},
    {"ID_Ecran", ToolKind::Menu, 2781, 2783, "Fe&nêtre", "Menu MDI"},
    {"ID_Help", ToolKind::Menu, 0, 0, "&?", "Menu MDI"},
    {"ID_Open", ToolKind::Button, 346, 5188, "Ouvrir", "Fichier", "document-open"},
    {"ID_Fermer", ToolKind::Button, 244, 2793, "Fermer", "Fichier", "window-close"},
    {"ID_Save", ToolKind::Button, 232, 2375, "Enregistrer", "Fichier", "document-save"},
    {"ID_SAVE_AS", ToolKind::Button, 2365, 2365, "Enregistrer sous", "Fichier", "document-save-as"},
    {"ID_Imprimer", ToolKind::Button, 285, 3542, "Imprimer", "Impression", "document-print"},
    {"ID_Zoned'impression", ToolKind::Button, 468, 6992, "Zone d'impression", "Impression"},
    {"ID_Impressiondestitres", ToolKind::Button, 283, 0, "Impression des titres", "Impression"},
    {"ID_Miseenpage", ToolKind::Button, 319, 0, "Mise en page", "Impression"},
    {"ID_Configurerl'imprimante", ToolKind::Button, 1300, 0, "Configurer l'imprimante", "Impression"},
    {"ID_Exit", ToolKind::Button, 374, 375, "Quitter", "Fichier"},
    {"ID_GénérerfichierVazuziv", ToolKind::Button, 259, 2980, "Générer", "Conversion"},
    {"ID_MettreàjourfichierVazuziv", ToolKind::Button, 312, 4662, "Mettre à jour", "Conversion"},
    {"ID_RenseigneràpartirdeVazuziv", ToolKind::Button, 401, 5788, "Renseigner", "Conversion"},
    {"ID_Cut", ToolKind::Button, 1831, 1831, "Couper", "Edition", "edit-cut"},
    {"ID_Copy", ToolKind::Button, 192, 1809, "Copier", "Edition", "edit-copy"},
    {"ID_Paste", ToolKind::Button, 1566, 1622, "Coller", "Edition", "edit-paste"},
    {"ID_Effacer", ToolKind::Button, 226, 2314, "Effacer", "Edition"},
    {"ID_Insérer", ToolKind::Button, 298, 0, "Insérer", "Edition"},
    {"ID_Détruire", ToolKind::Button, 208, 0, "Supprimer", "Edition"},
    {"ID_Alignement", ToolKind::Button, 136, 963, "Alignement", "Format"},
    {"ID_Police...", ToolKind::Button, 363, 5328, "Police", "Format"},
    {"ID_Bordure...", ToolKind::Button, 158, 1285, "Bordure", "Format"},
    {"ID_Remplissage", ToolKind::Button, 399, 5779, "Remplissage", "Format"},
    {"ID_Formatnombre...", ToolKind::Button, 252, 2942, "Format de nombre", "Format"},
    {"ID_Largeurdecolonne...", ToolKind::Button, 305, 4003, "Largeur de colonne", "Format"},
    {"ID_Ligne", ToolKind::Button, 9664, 9665, "Hauteur de ligne", "Format"},
    {"ID_Protectiondescellules", ToolKind::Button, 5506, 5505, "Protection des cellules", "Format"},
    {"ID_Zoom...", ToolKind::Combo, 470, 6996, "Zoom", "Format"},
    {"ID_Cascade", ToolKind::Button, 161, 1332, "Cascade", "Ecran"},
    {"ID_Horizontal", ToolKind::Button, 276, 3082, "Mosaïque horizontale", "Ecran"},
    {"ID_Vertical", ToolKind::Button, 465, 6709, "Mosaïque verticale", "Ecran"},
    {"ID_Réorganiserlesicônes", ToolKind::Button, 402, 5792, "Réorganiser les icônes", "Ecran"},
    {"ID_Pleinécran", ToolKind::Button, 362, 5319, "Plein écran", "Ecran"},
    {"ID_Aide", ToolKind::Button, 126, 918, "Aide", "Aide", "help-contents"},
    {"ID_What'sNew", ToolKind::Button, 467, 0, "Quoi de neuf", "Aide"},
    {"ID_MiseAjourWEB...", ToolKind::Button, 4695, 4696, "Mise à jour", "Aide"},
    {"ID_Aproposde", ToolKind::Button, 290, 3563, "A propos", "Aide", "help-about"},
    {"ID_SommePRPV", ToolKind::Button, 5662, 5663, "Somme", "General"},
    {"ID_Font", ToolKind::Combo, 249, 1538, "Police", "Bordereau"},
    {"ID_Size", ToolKind::Combo, 423, 6229, "Taille", "Bordereau"},
    {"ID_Bold", ToolKind::StateButton, 3049, 3049, "Gras", "Bordereau", "format-text-bold"},
    {"ID_Italic", ToolKind::StateButton, 304, 3639, "Italique", "Bordereau", "format-text-italic"},
    {"ID_Underline", ToolKind::StateButton, 425, 6117, "Souligné", "Bordereau", "format-text-underline"},
    {"ID_AlignLeft", ToolKind::StateButton, 134, 970, "Gauche", "Bordereau", "format-justify-left"},
    {"ID_Center", ToolKind::StateButton, 162, 1377, "Centre", "Bordereau", "format-justify-center"},
    {"ID_AlignRight", ToolKind::StateButton, 135, 969, "Droite", "Bordereau", "format-justify-right"},
    {"ID_Fusionneretcentrer", ToolKind::StateButton, 255, 2967, "Fusionner", "Bordereau"},
    {"ID_Currency", ToolKind::Button, 0, 2940, "Monétaire", "Bordereau"},
    {"ID_Percent", ToolKind::Button, 0, 6165, "Pourcentage", "Bordereau"},
    {"ID_Virgule", ToolKind::Button, 0, 2937, "Virgule", "Bordereau"},
    {"ID_Date", ToolKind::Button, 0, 2931, "Date", "Bordereau"},
    {"ID_Couleurdecaractères", ToolKind::Button, 1821, 1821, "Couleur", "Bordereau"},
    {"ID_AllowFormulas", ToolKind::StateButton, 7237, 7237, "Formules", "Bordereau"},
};

// A menu and its entries in order of display. Both are tool ids, so each one named here needs a
// row in kTools.
struct MenuDesign
{
    const char *menu;
    std::initializer_list<const char *> entries; // "" a separator
};

const MenuDesign kMenus[] = {
    {"ID_Fichier", {"ID_Open", "ID_Fermer", "ID_Save", "ID_SAVE_AS", "", "ID_Imprimer", "ID_Zoned'impression",
                    "ID_Impressiondestitres", "ID_Miseenpage", "ID_Configurerl'imprimante", "", "ID_Exit"}},
    {"ID_Conversion", {"ID_GénérerfichierVazuziv", "ID_MettreàjourfichierVazuziv", "", "ID_RenseigneràpartirdeVazuziv"}},
    {"ID_Edition", {"ID_Cut", "ID_Copy", "ID_Paste", "ID_Effacer", "", "ID_Insérer", "ID_Détruire", "",
                    "ID_AllowFormulas"}},
    {"ID_Format", {"ID_Alignement", "ID_Police...", "ID_Bordure...", "ID_Remplissage", "ID_Formatnombre...", "",
                   "ID_Largeurdecolonne...", "ID_Ligne", "ID_Protectiondescellules", "", "ID_Zoom..."}},
    {"ID_Ecran", {"ID_Cascade", "ID_Horizontal", "ID_Vertical", "ID_Réorganiserlesicônes", "", "ID_Pleinécran"}},
    {"ID_Help", {"ID_Aide", "", "ID_What'sNew", "ID_MiseAjourWEB...", "ID_Aproposde"}},
};

// The entries of the "General" band, which ApplyToolSet keeps visible even when no sheet is open.
const std::initializer_list<const char *> kGeneralBand = {"ID_Open", "ID_Save", "ID_Imprimer", "", "ID_Cut",
                                                          "ID_Copy", "ID_Paste", "", "ID_SommePRPV"};
// The entries of the band named "Conversion". Despite that name it holds the format tools and not
// the tools of the Conversion menu, and it shows only while a sheet is open.
const std::initializer_list<const char *> kFormatBand = {
    "ID_Font", "ID_Size", "ID_Bold", "ID_Italic", "ID_Underline", "", "ID_AlignLeft", "ID_Center", "ID_AlignRight",
    "ID_Fusionneretcentrer", "", "ID_Currency", "ID_Percent", "ID_Virgule", "ID_Date", "",
    "ID_Couleurdecaractères", "", "ID_AllowFormulas"};

// Turns a table list into tool ids. An "" entry becomes an empty string and keeps its place, since
// its position is what puts the separator between two groups.
QStringList entriesOf(std::initializer_list<const char *> entries)
{
    QStringList list;
    for (const char *entry : entries)
        list << QString::fromUtf8(entry);
    return list;
}

// The tools that act through the shared sheet tools, and the shared id.
struct SharedTool
{
    const char *id;
    const char *shared;
};
// The dispatch looks here last, after its own branches, so a row for an id that already has a
// branch there would have no effect.
constexpr SharedTool kSharedTools[] = {
    {"ID_Alignement", "ID_Alignment"},
    {"ID_Bordure...", "ID_Border"},
    {"ID_Remplissage", "ID_Filling"},
    {"ID_Formatnombre...", "ID_NumberFormat"},
    {"ID_Largeurdecolonne...", "ID_Largeurdescolonnes..."},
    {"ID_Ligne", "ID_Hauteurdeligne..."},
    {"ID_Couleurdecaractères", "ID_CharColor"},
    {"ID_Zoned'impression", "ID_PrintArea"},
    {"ID_Miseenpage", "ID_PageSetup"},
};

// Compares whole ids without regard to case. The name is read as UTF-8 because several ids carry
// accents, such as "ID_Insérer"; read as Latin-1 they would not match.
bool isId(const QString &id, const char *name)
{
    return id.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

// The file type a name asks for: the suite's own workbook, delimited text,
// or an ".xlsx" workbook for everything else.
int fileTypeOf(const QString &path)
{
    // The suffix is what follows the last dot, in lower case: "Lot.2.CSV" gives "csv" and so
    // delimited text, while a name without a dot falls through to the ".xlsx" type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vts"))
        return int(sheet::FileType::Workbook);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return int(sheet::FileType::Csv);
    return int(sheet::FileType::ExcelWorkbook);
}

// The name a workbook is written under: an OpenDocument spreadsheet is
// read but not written, so its workbook goes to an ".xlsx" of the same name
// rather than into a file whose name promises another format.
QString writtenAs(const QString &path)
{
    const QFileInfo file(path);
    if (file.suffix().compare(QLatin1String("ods"), Qt::CaseInsensitive) != 0)
        return path;
    // Cuts the suffix but keeps its dot: "Devis.ods" has 9 characters, less 3 leaves "Devis.", and
    // the result is "Devis.xlsx".
    return path.left(path.size() - file.suffix().size()) + QStringLiteral("xlsx");
}

QString workbookFilter()
{
    return QStringLiteral("Classeurs (*.xlsx *.xls *.ods *.vts *.csv);;Tous les fichiers (*)");
}

} // namespace

QString commandBarLayoutPath()
{
    return DataPath + QStringLiteral("ATBSaveConv.atb");
}

QString commandBarSettingsFilePath()
{
    return DataPath + QStringLiteral("KZConv.INI");
}

QString conversionProgramName()
{
    // "Vazuziv - Conversion de feuilles de calcul": the part after the product.
    const QString caption = msg(kFrameCaption);
    // In the caption above, " - " is found at index 7, so the name starts at index 10: "Conversion
    // de feuilles de calcul". A caption without the dash is returned whole.
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    return dash >= 0 ? caption.mid(dash + 3) : caption;
}

// Shows the splash when the program was started without arguments; blank ones count as none. The
// splash deletes itself once closed, which sets the returned QPointer to null, so a holder must
// test it before each use.
QPointer<Presentation> showStartSplash(const QStringList &arguments)
{
    if (!arguments.join(QLatin1Char(' ')).trimmed().isEmpty())
        return {};
    auto *splash = new Presentation;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    // Named again once the program's texts are read, when they were not yet.
    splash->setProgramName(conversionProgramName());
    splash->show();
    return splash;
}

// The MDI area is created before the command bar, because the bar's slots and the tool states ask
// it for the open windows.
MainFrame::MainFrame()
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(msg(kFrameCaption));
    resize(640, 480);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_area);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    for (const char *panel : {"Maj", "Num", "INSER"})
        status->addPermanentWidget(new QLabel(QString::fromLatin1(panel), status));
    setStatusBar(status);
    buildCommandBar();
    // The signal also comes with a null window, when no sub-window is active any more, hence the
    // test before the cast.
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (auto *window = sub ? qobject_cast<SheetWindow *>(sub->widget()) : nullptr)
            window->activated();
    });
}

// Defined here, where CommandBarView is a complete type, as the owning pointer to the bar's view
// needs that to delete it.
MainFrame::~MainFrame() = default;

// Builds the bar in a fixed order: tools, menus, bands, the user's layout, the view, the tool
// states, the texts, the lists and at last the signals. Menus and bands refer to tools by id, so
// the tools have to exist first.
void MainFrame::buildCommandBar()
{
    m_commandBarReady = false;
    for (const ToolDesign &design : kTools) {
        bar::Tool *tool = m_bar.addTool(QString::fromUtf8(design.id), design.kind);
        tool->setCaption(QString::fromUtf8(design.design));
        // Categories and pictures are plain ASCII in the table, so Latin-1 reads them rightly. One
        // with an accent would need fromUtf8, like the id and the caption.
        tool->setCategory(QString::fromLatin1(design.category));
        tool->setPicture(QString::fromLatin1(design.picture));
    }
    // The tool is used without a null test, which holds as long as each menu in kMenus has its row
    // in kTools.
    for (const MenuDesign &menu : kMenus)
        m_bar.tool(QString::fromLatin1(menu.menu))->setMenuEntries(entriesOf(menu.entries));
    bar::Tool *size = m_bar.tool(QStringLiteral("ID_Size"));
    for (int points : {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 25, 26, 36, 48, 72})
        size->addListEntry(QString::number(points));
    QStringList menus;
    for (const MenuDesign &menu : kMenus)
        menus << QString::fromLatin1(menu.menu);
    m_bar.addBand(QStringLiteral("Menu"), true)->setEntries(menus);
    m_bar.addBand(QStringLiteral("General"))->setEntries(entriesOf(kGeneralBand));
    m_bar.addBand(QStringLiteral("Conversion"))->setEntries(entriesOf(kFormatBand));
    // Taken before the user's layout is loaded, so that what is kept as the design is the
    // arrangement of the tables and not the user's own.
    m_bar.keepAsDesignLayout();
    // The user's arrangement, when he made one; else the design stays.
    bar::loadLayout(m_bar, commandBarLayoutPath());
    hideToolsTheUserHid(m_bar, commandBarSettingsFilePath());
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    // No sheet window exists yet, so the sheet tools start disabled and the sheet menus hidden.
    // The call puts m_commandBarReady back to the false it found.
    ApplyToolSet(false);
    LocalizeCommandBar();
    m_commandBarReady = false;
    bar::Tool *font = m_bar.tool(QStringLiteral("ID_Font"));
    // Emptied before it is filled, so the list holds just the families found at this start,
    // whatever the loaded layout left in it. The zoom list below is treated alike.
    font->clearList();
    for (const QString &family : sheet::fontFamilies())
        font->addListEntry(family);
    bar::Tool *zoom = m_bar.tool(QStringLiteral("ID_Zoom..."));
    zoom->clearList();
    // Gives 21 entries, from " 50 %" to " 150 %" in steps of 5.
    for (int percent = 50; percent <= 150; percent += 5)
        zoom->addListEntry(QStringLiteral(" %1 %").arg(percent));
    m_commandBarReady = true;
    // The signals are connected after all the set-up above, so filling the lists and loading the
    // layout cannot reach these slots.
    connect(&m_bar, &bar::CommandBar::toolClick, this,
            [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
    connect(&m_bar, &bar::CommandBar::comboChange, this,
            [this](bar::Tool *tool) { comboChanged(tool->id(), tool->text()); });
    connect(&m_bar, &bar::CommandBar::layoutChange, this, [this](int code, const QString &) { layoutChanged(code); });
    // Setting the flag to true cancels the bar's own answer to the request, and the frame's
    // dialogs run in its place.
    connect(&m_bar, &bar::CommandBar::customizeRequest, this, [this](bool *cancel) {
        *cancel = true;
        customizeCommandBar();
    });
}

// Gives the tools the captions and tooltips of the message table. A tool whose message number is 0
// or whose message is empty keeps the design caption, so the bar stays readable without the table.
void MainFrame::LocalizeCommandBar()
{
    for (const ToolDesign &design : kTools) {
        bar::Tool *tool = m_bar.tool(QString::fromUtf8(design.id));
        if (!tool)
            continue;
        if (design.caption && !msg(design.caption).isEmpty())
            tool->setCaption(msg(design.caption));
        // Without a message, the caption less its "&" serves. ID_Conversion has tooltip number 0,
        // so a caption "&Conversion" gives the tooltip "Conversion". A tooltip already present is
        // left alone.
        if (design.toolTip && !msg(design.toolTip).isEmpty())
            tool->setToolTip(msg(design.toolTip));
        else if (tool->toolTip().isEmpty())
            tool->setToolTip(QString(tool->caption()).remove(QLatin1Char('&')));
    }
}

// Saves the layout when a change ends, but only if m_customised was set first, by the start of
// such a change or by the customize command. An end signal alone writes nothing.
void MainFrame::layoutChanged(int code)
{
    if (code == bar::LayoutChangeBegun)
        m_customised = true;
    else if (code == bar::LayoutChangeEnded && m_customised)
        bar::saveLayout(m_bar, commandBarLayoutPath()); // a layout not kept is no harm
}

// Sets which tools can be seen and used, with or without an open sheet. The redraw is held back
// until all is set, so the bar is drawn once in its final state.
void MainFrame::ApplyToolSet(bool sheetOpen)
{
    // The former state is restored at the end rather than set to true, so a call made while the
    // bar is still being built does not declare it ready.
    const bool wasReady = m_commandBarReady;
    m_commandBarReady = false;
    m_bar.setRedraw(false);
    const auto set = [this](const char *id, bool visible, bool enabled) {
        if (bar::Tool *tool = m_bar.tool(QString::fromUtf8(id))) {
            // A tool tagged as hidden by the user stays hidden even where the sheet state would
            // show it. Without this test, opening a sheet would bring it back.
            tool->setVisible(visible && tool->tag() != kHiddenToolTag);
            tool->setEnabled(enabled);
        }
    };
    set("ID_Fichier", true, true);
    set("ID_Help", true, true);
    for (const char *id : {"ID_Fermer", "ID_Save", "ID_SAVE_AS", "ID_Imprimer", "ID_Cut", "ID_Copy", "ID_Paste"})
        set(id, true, sheetOpen);
    // These four appear and vanish with the sheet, but their enabled state is left as it is, which
    // is why they do not go through set().
    for (const char *id : {"ID_Zoned'impression", "ID_Impressiondestitres", "ID_Configurerl'imprimante",
                           "ID_Miseenpage"})
        if (bar::Tool *tool = m_bar.tool(QString::fromUtf8(id)))
            tool->setVisible(sheetOpen && tool->tag() != kHiddenToolTag);
    // These menus are absent without a sheet, not just greyed. The first loop's tools, by
    // contrast, stay in view and are disabled.
    for (const char *id : {"ID_Conversion", "ID_Edition", "ID_Format", "ID_Ecran"})
        set(id, sheetOpen, sheetOpen);
    if (bar::Band *general = m_bar.band(QStringLiteral("General")))
        general->setVisible(true);
    if (bar::Band *format = m_bar.band(QStringLiteral("Conversion"))) {
        format->setGuard(true);
        format->setVisible(sheetOpen);
        format->setGuard(false);
    }
    m_bar.setRedraw(true);
    m_commandBarReady = wasReady;
}

// The layout is written after the dialogs in every case, since they report no result here that
// would tell whether anything changed.
void MainFrame::customizeCommandBar()
{
    m_customised = true;
    runCustomizeDialogs(m_bar, *this, this);
    // The user's display options and arrangement come back at the next start.
    bar::saveLayout(m_bar, commandBarLayoutPath());
}

QString MainFrame::barSettingsPath() const
{
    return commandBarSettingsFilePath();
}

// Works out the sheet state from the open windows and passes it on. It differs from the function
// that takes the argument by the case of its first letter alone.
void MainFrame::applyToolSet()
{
    ApplyToolSet(AnySheetWindowOpen());
}

void MainFrame::barCustomized(bar::CommandBar &bar)
{
    // Comes before the tool states, because ApplyToolSet makes visible again the tools that do not
    // carry the hidden tag.
    hideToolsTheUserHid(bar, commandBarSettingsFilePath());
    ApplyToolSet(AnySheetWindowOpen());
    m_commandBarReady = true;
}

// Adds the customize command to Qt's context menu of bars and docks. Qt returns null when it has
// nothing to list, and then a fresh menu is made so that the command can still be reached. The
// caller owns the menu returned.
QMenu *MainFrame::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    QAction *customize = menu->addAction(msg(kCustomizeCaption).remove(QLatin1Char('&')));
    customize->setObjectName(QStringLiteral("ID_Personnaliser"));
    customize->setToolTip(msg(kCustomizeToolTip));
    connect(customize, &QAction::triggered, this, &MainFrame::customizeCommandBar);
    return menu;
}

// The sheet window that commands act on, or null when none is open. A window that reports closed()
// is passed over: its deletion is deferred by Qt, so it can still be in the area for a while.
SheetWindow *MainFrame::activeSheetWindow() const
{
    if (QMdiSubWindow *sub = m_area->activeSubWindow())
        if (auto *window = qobject_cast<SheetWindow *>(sub->widget()); window && !window->closed())
            return window;
    // The frame itself has the keyboard (a tool was clicked): the window
    // last active.
    const QList<QMdiSubWindow *> all = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation history ends with the window activated last, so it is walked backwards.
    for (auto sub = all.rbegin(); sub != all.rend(); ++sub)
        if (auto *window = qobject_cast<SheetWindow *>((*sub)->widget()); window && !window->closed())
            return window;
    return nullptr;
}

// The windows still open, without those closed and awaiting deletion. AnySheetWindowOpen, the
// window placing and the tool states all count on that.
QList<SheetWindow *> MainFrame::sheetWindows() const
{
    QList<SheetWindow *> windows;
    for (QMdiSubWindow *sub : m_area->subWindowList())
        if (auto *window = qobject_cast<SheetWindow *>(sub->widget()); window && !window->closed())
            windows << window;
    return windows;
}

bool MainFrame::AnySheetWindowOpen() const
{
    return !sheetWindows().isEmpty();
}

void MainFrame::notYetThere()
{
    showMessage(msg(kNotYetThere), MessageIcon::Information, QString());
}

// Carries out the tool with this id. The sheet window is looked up once, and may be null: each
// branch that needs it tests it here or leaves the test to the function it calls.
void MainFrame::SSActiveToolBars1_ToolClick(const QString &id)
{
    // The first command takes the splash away.
    if (SplashShowing) {
        // The list is a copy, so closing a splash while walking it does not disturb the loop.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *splash = qobject_cast<Presentation *>(widget)) {
                splash->close();
                splash->deleteLater();
            }
        SplashShowing = false;
        SplashClosed = true;
        unsetCursor();
        QApplication::restoreOverrideCursor();
    }
    // Tested after the splash is dealt with, so that even a click that is otherwise ignored takes
    // the splash away.
    if (!m_commandBarReady)
        return;
    SheetWindow *window = activeSheetWindow();
    // Runs a shared sheet tool on the active window and does nothing when there is none, so the
    // format branches below need no test of their own.
    const auto shared = [&](const char *sharedId, bool pressed = false, const QString &text = {}) {
        if (window)
            runSheetTool(*window, QString::fromLatin1(sharedId), pressed, text);
    };
    // The button's checked state is handed over as the state wanted for the selection, for
    // instance bold on or bold off.
    const auto pressed = [this](const char *toolId) {
        bar::Tool *tool = m_bar.tool(QString::fromLatin1(toolId));
        return tool && tool->isChecked();
    };
    if (isId(id, "ID_Open"))
        OpenSheetFile();
    else if (isId(id, "ID_Fermer")) {
        // It is the MDI sub-window around the sheet that is closed. It passes the close on to the
        // sheet window, which can refuse, and deletes both once accepted.
        if (window)
            window->parentWidget()->close();
        else
            ApplyToolSet(false);
    } else if (isId(id, "ID_Save"))
        SaveSheet();
    else if (isId(id, "ID_SAVE_AS")) {
        if (window)
            SaveSheetAs();
    } else if (isId(id, "ID_Imprimer"))
        PrintSheet();
    else if (isId(id, "ID_Impressiondestitres")) {
        if (window) {
            // The rows of the selection become the title rows in the page setup; its columns play
            // no part. The setup is read, changed and written back whole, so the other settings
            // stay.
            const sheet::Area area = window->SS().selection();
            sheet::PageSetup setup = window->book().pageSetup(window->currentSheet());
            setup.titleFirstRow = area.firstRow;
            setup.titleLastRow = area.lastRow;
            window->book().setPageSetup(window->currentSheet(), setup);
            window->setModified(true);
        }
    } else if (isId(id, "ID_Configurerl'imprimante")) {
        if (window)
            choosePrinter();
    } else if (isId(id, "ID_Exit"))
        CloseAllAndQuit();
    else if (isId(id, "ID_GénérerfichierVazuziv")) {
        if (window)
            GenerateEstimate(*window, this);
    } else if (isId(id, "ID_RenseigneràpartirdeVazuziv")) {
        if (window)
            FillSheetFromEstimate(*window, m_fillChoices, m_bidon, this);
    } else if (isId(id, "ID_MettreàjourfichierVazuziv")) {
        if (window)
            UpdateEstimateFromSheet(*window, this);
    }
    else if (isId(id, "ID_Cut"))
        CutSelection();
    else if (isId(id, "ID_Copy"))
        CopySelection();
    else if (isId(id, "ID_Paste"))
        PasteSpecialSelection();
    else if (isId(id, "ID_Effacer"))
        ClearSelection();
    else if (isId(id, "ID_Insérer"))
        InsertRowsOrColumns();
    else if (isId(id, "ID_Détruire"))
        DeleteRowsOrColumns();
    else if (isId(id, "ID_Police...")) {
        if (window)
            protectedDialog(QString());
    } else if (isId(id, "ID_Protectiondescellules"))
        protectionDialog();
    else if (isId(id, "ID_Cascade") || isId(id, "ID_Horizontal") || isId(id, "ID_Vertical")
             || isId(id, "ID_Réorganiserlesicônes"))
        arrange(id);
    else if (isId(id, "ID_Pleinécran")) {
        if (window)
            window->parentWidget()->showMaximized();
    } else if (isId(id, "ID_Aproposde"))
        showMessage(msg(kAbout).arg(installedVersionText()), MessageIcon::Information, msg(kFrameCaption));
    else if (isId(id, "ID_Aide") || isId(id, "ID_What'sNew"))
        showMessage(msg(kHelpNotThere), MessageIcon::Information, QString());
    else if (isId(id, "ID_Bold"))
        shared("ID_Bold", pressed("ID_Bold"));
    else if (isId(id, "ID_Italic"))
        shared("ID_Italic", pressed("ID_Italic"));
    else if (isId(id, "ID_Underline"))
        shared("ID_Underline", pressed("ID_Underline"));
    else if (isId(id, "ID_AlignLeft") || isId(id, "ID_AlignRight") || isId(id, "ID_Center")
             || isId(id, "ID_Fusionneretcentrer")) {
        // A tool released leaves the alignment as it is.
        if (m_bar.tool(id)->isChecked())
            shared(m_bar.tool(id)->id().toLatin1().constData());
        // Puts the four buttons back in line with the sheet. A click on the alignment already in
        // force releases its button while the alignment stays, and without this the button would
        // remain up.
        updateFormatTools();
    } else if (isId(id, "ID_Currency"))
        ApplyNumberFormat(0);
    else if (isId(id, "ID_Percent"))
        ApplyNumberFormat(1);
    else if (isId(id, "ID_Virgule"))
        ApplyNumberFormat(2);
    else if (isId(id, "ID_Date"))
        ApplyNumberFormat(4);
    else if (isId(id, "ID_MiseAjourWEB...")) {
        if (AnySheetWindowOpen())
            showMessage(msg(kUpdateWithSheetsOpen), MessageIcon::Exclamation, QStringLiteral(" "));
        else
            showMessage(msg(kUpdatedByPackage), MessageIcon::Information, QString());
    } else if (isId(id, "ID_SommePRPV")) {
        // The sums of cost and selling prices belong to the estimate window.
        showMessage(msg(kSumsNotThere), MessageIcon::Information, QString());
    } else if (isId(id, "ID_Nouveau")) {
        if (SheetWindow *fresh = NewSheetWindow())
            fresh->setFocus();
    } else {
        // What is left are the tools that just open a shared dialog. An id found nowhere does
        // nothing.
        for (const SharedTool &tool : kSharedTools)
            if (isId(id, tool.id)) {
                if (window)
                    protectedDialog(QString::fromLatin1(tool.shared));
                return;
            }
    }
}

// Passes a font, size or zoom chosen in the bar to the sheet.
void MainFrame::comboChanged(const QString &id, const QString &text)
{
    // updateFormatTools writes the font and size into these same combos with the flag down.
    // Without this test that display could come back here as a command and be applied to the whole
    // selection.
    if (!m_commandBarReady)
        return;
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    if (isId(id, "ID_Font"))
        runSheetTool(*window, QStringLiteral("ID_Font"), false, text);
    else if (isId(id, "ID_Size"))
        runSheetTool(*window, QStringLiteral("ID_Size"), false, text);
    else if (isId(id, "ID_Zoom..."))
        runSheetTool(*window, QStringLiteral("ID_Zoom"), false, text);
    // Gives the keyboard back to the sheet, so that the next keys go to the cells and not into the
    // combo.
    window->SS().setFocus();
}

// Runs the shared tool named, or opens the font page of the format dialog when the name is empty,
// as the ID_Police... tool asks.
void MainFrame::protectedDialog(const QString &sharedTool)
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    if (!sharedTool.isEmpty()) {
        runSheetTool(*window, sharedTool);
        return;
    }
    // The font page of the format dialog.
    sheet::Workbook &book = window->book();
    const int sheetNumber = window->currentSheet();
    bool accepted = false;
    {
        // Lives for this block alone, so the lifted protection covers the dialog and is over
        // before the window is told of the change and redrawn.
        const Unprotected lifted(book, sheetNumber);
        sheet::FormatCellsDialog dialog(book, sheetNumber, window->SS().selections(), window->SS().activeRow(),
                                        window->SS().activeColumn(), window);
        dialog.showOnly(sheet::FormatPage::Font);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        window->sheetChanged();
    window->SS().refresh();
}

// Lets the user pick a printer and keeps just its name, which is preset at the next call. Nothing
// is printed, and a cancelled dialog leaves the name as it was.
void MainFrame::choosePrinter()
{
    QPrinter printer;
    if (!m_printerName.isEmpty())
        printer.setPrinterName(m_printerName);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    // The message is a menu caption, so its "&" and its "..." are taken out to make a window
    // title.
    dialog.setWindowTitle(msg(1300).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    if (dialog.exec() == QDialog::Accepted)
        m_printerName = printer.printerName();
}

// Opens the cell protection for a selection that lies wholly on one side of the key column, and
// refuses any other.
void MainFrame::protectionDialog()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    const sheet::Area area = window->SS().selection();
    // Both ends are compared because a selection may straddle the column. With the key column at
    // k, columns k-1 to k+1 fail the left test by their last column and the right test by their
    // first, and are refused, as is k itself.
    const bool left = area.firstColumn < kKeyColumn && area.lastColumn < kKeyColumn;
    const bool right = area.firstColumn > kKeyColumn && area.lastColumn > kKeyColumn;
    if (!left && !right) {
        showMessage(msg(kProtectionOnKeyColumn), MessageIcon::Critical, QStringLiteral(" "));
        return;
    }
    runSheetTool(*window, QStringLiteral("ID_CellsProtection"));
}

void MainFrame::arrange(const QString &id)
{
    if (isId(id, "ID_Cascade"))
        m_area->cascadeSubWindows();
    else if (isId(id, "ID_Réorganiserlesicônes")) {
        // The minimised windows are set side by side along the bottom edge, each starting where
        // the one before ends. The others are not moved.
        int x = 0;
        for (QMdiSubWindow *sub : m_area->subWindowList())
            if (sub->isMinimized()) {
                sub->move(x, m_area->viewport()->height() - sub->height());
                x += sub->width();
            }
    } else {
        // Side by side or one under the other, each window the same share.
        const QList<QMdiSubWindow *> windows = m_area->subWindowList();
        if (windows.isEmpty())
            return;
        const QSize room = m_area->viewport()->size();
        const bool vertical = isId(id, "ID_Vertical");
        const int count = int(windows.size());
        for (int n = 0; n < count; ++n) {
            QMdiSubWindow *sub = windows[n];
            // Brings a maximised or minimised window back to its normal state first, since the
            // share set below is a normal window's geometry.
            sub->showNormal();
            if (vertical)
                sub->setGeometry(n * room.width() / count, 0, room.width() / count, room.height());
            else
                sub->setGeometry(0, n * room.height() / count, room.width(), room.height() / count);
        }
    }
}

// Hands the window over to the MDI area. From here on it is closed through its sub-window, which
// deletes it; before this call the one who created it has to delete it.
QMdiSubWindow *MainFrame::addSheetWindow(SheetWindow *window)
{
    QMdiSubWindow *sub = m_area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

void MainFrame::showSheetWindow(QMdiSubWindow *sub)
{
    // The first sheet takes the whole frame; the next ones come in front of
    // it, three quarters of its size, each a little lower and further right.
    const QList<SheetWindow *> others = sheetWindows();
    // The window being shown was added before this call and counts itself, so a count of 1 means
    // that it is the first.
    if (others.size() <= 1) {
        sub->showMaximized();
        return;
    }
    const QSize room = m_area->viewport()->size();
    // The offset wraps at a quarter of the height, so the window's bottom edge stays inside the
    // area. In a height of 400 the second window is at 24, the fifth at 96 and the sixth at 120 %
    // 100 = 20. The max avoids a division by zero in an area less than 4 high.
    const int step = 24 * int(others.size() - 1) % std::max(1, room.height() / 4);
    sub->setGeometry(step, step, room.width() * 3 / 4, room.height() * 3 / 4);
    sub->show();
}

// Opens an empty sheet window in front and returns it, or null after a message when the area did
// not take it.
SheetWindow *MainFrame::NewSheetWindow()
{
    auto *window = new SheetWindow(*this);
    QMdiSubWindow *sub = addSheetWindow(window);
    if (!sub) {
        // The area did not take the window, so it has no owner yet and is deleted here.
        delete window;
        showMessage(msg(kNoNewWindow), MessageIcon::Exclamation, QStringLiteral(" "));
        return nullptr;
    }
    showSheetWindow(sub);
    m_area->setActiveSubWindow(sub);
    window->activated();
    ApplyToolSet(true);
    return window;
}

// Opens the given file, or asks for one when the path is blank. Returns null when the user cancels
// at any question or the file is not there. The window joins the MDI area near the end, so each
// earlier way out has to delete it.
SheetWindow *MainFrame::OpenSheetFile(const QString &given)
{
    QString path = given;
    if (path.trimmed().isEmpty()) {
        FileRequest request;
        request.title = msg(kOpenTitle);
        request.folder = DataPath;
        request.filter = workbookFilter();
        const std::optional<QString> chosen = prompts().openFileName(request);
        if (!chosen || chosen->trimmed().isEmpty())
            return nullptr;
        path = chosen->trimmed();
    }
    // Override cursors stack up: each one set needs one restore on every path. It is taken back
    // before each message or question, so the user does not answer under a wait cursor, and set
    // anew after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *window = new SheetWindow(*this);
    sheet::FileType type = sheet::FileType::Workbook;
    const sheet::SheetError read = window->book().read(path, &type);
    // A failed read has two cases. Without a file at that path there is nothing to keep, and the
    // user is told. With a file, the workbook may hold a part of it, and the question below
    // decides.
    if (read != sheet::SheetError::None && !QFileInfo(path).isFile()) {
        delete window;
        QApplication::restoreOverrideCursor();
        showMessage(msg(kNotOpened) + QLatin1Char(' ') + path, MessageIcon::Exclamation, QStringLiteral(" "));
        return nullptr;
    }
    // A file that could not be read whole: the user keeps what there is or not.
    if (read != sheet::SheetError::None) {
        QApplication::restoreOverrideCursor();
        const QString question = msg(kReadQuestion1) + QStringLiteral("\r\r") + msg(kReadQuestion2)
                                 + QStringLiteral("\r\n") + msg(kReadQuestion3) + QStringLiteral("\r\r")
                                 + msg(kReadQuestion4) + QLatin1Char(' ') + path + QStringLiteral(" ?");
        if (showMessage(question, MessageIcon::Question, msg(kReadQuestionTitle), MessageButtons::YesNo, 2)
            != MessageAnswer::Yes) {
            delete window;
            return nullptr;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The file counts as loaded only once it is prepared and its window shown, when the flag is
    // set to true below.
    window->setFileLoaded(false);
    window->setTableName(path);
    // The tag keeps the file type as a number. SaveSheet gives it back to SaveWorkbookFile, so
    // that a plain save writes the type that was read.
    window->setTag(int(type));
    if (window->book().sheetCount() > 1) {
        QStringList names;
        // Sheet numbers start at 1, which leaves 0 free as the answer of a cancelled question.
        for (int n = 1; n <= window->book().sheetCount(); ++n)
            names << window->book().sheetName(n);
        QApplication::restoreOverrideCursor();
        const int chosen = askSheetNumber(names, this);
        if (chosen == 0) {
            delete window;
            return nullptr;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window->book().setCurrentSheet(chosen);
    }
    sheet::Workbook &book = window->book();
    const int sheetNumber = book.currentSheet();
    bool whole = true;
    // A foreign sheet is first brought into the form of a conversion sheet, and the dressing comes
    // after. The sheet number is read after the user's choice, so both work on the sheet chosen.
    if (sheetKind(book, sheetNumber) == SheetKind::Foreign)
        whole = prepareForeignSheet(book, sheetNumber);
    // The dressing stands first in the condition so that it runs even when the preparation failed;
    // either failure leads to the message at the end.
    const bool dressed = dressConversionSheet(book, sheetNumber) && whole;
    window->SS().setSheet(sheetNumber);
    window->SS().refresh();
    // Starts with the single cell where the data begins, in the view as well as for the commands
    // that act on the selection.
    window->SS().setSelection({kFirstDataRow, kFirstDataColumn, kFirstDataRow, kFirstDataColumn});
    QMdiSubWindow *sub = addSheetWindow(window);
    showSheetWindow(sub);
    window->setFileLoaded(true);
    m_area->setActiveSubWindow(sub);
    ApplyToolSet(true);
    window->activated();
    QApplication::restoreOverrideCursor();
    // Told after the window is shown and the cursor restored. The sheet stays open even then, but
    // the estimate tools are set only for a sheet that was dressed.
    if (!dressed)
        showMessage(msg(kDressingFailed), MessageIcon::Critical, msg(kDressingFailedTitle));
    else
        setEstimateTools(!isMinuteSheet(book, sheetNumber));
    // What the preparation changed is the user's to save.
    window->setModified(false);
    return window;
}

// Saves under the present name, or goes through SaveSheetAs when the window is untitled or its
// format is not written: "Devis.ods" differs from its written name "Devis.xlsx" and so gets the
// question.
void MainFrame::SaveSheet()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    // A file of a format the program does not write gets a name of its own.
    if (window->isUntitled() || writtenAs(window->TableName()) != window->TableName())
        return SaveSheetAs();
    // Closes a cell still being edited first, so that what the user is typing is in the workbook
    // when it is written.
    if (window->SS().isEditing())
        window->SS().endEdit();
    const WorkbookControl control{window->book(), QStringLiteral("SS"), 0};
    // A true result means failure here. The window then stays marked as modified, and a later
    // close can still ask.
    if (SaveWorkbookFile(control, window->TableName(), window->Tag())) {
        showMessage(msg(kUnableToSave).arg(window->TableName()), MessageIcon::None, QString());
        return;
    }
    window->setModified(false);
}

// Asks for a name and writes the workbook there. Each way out without a written file, once a
// window is found, sets m_saveAsFailed. It is not cleared here, so a caller that reads it has to
// clear it before the call.
void MainFrame::SaveSheetAs()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    if (window->SS().isEditing())
        window->SS().endEdit();
    FileRequest request;
    request.title = msg(kOpenTitle);
    request.folder = window->isUntitled() ? DataPath : QFileInfo(window->TableName()).absolutePath() + QLatin1Char('/');
    // Proposes the name that can be written: a sheet read from "Devis.ods" is offered as
    // "Devis.xlsx".
    request.fileName = window->isUntitled() ? QString() : QFileInfo(writtenAs(window->TableName())).fileName();
    request.filter = workbookFilter();
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty()) {
        m_saveAsFailed = true;
        return;
    }
    // Applied again to the answer, since the user may have typed an ".ods" name himself. All that
    // follows, the window's new name included, uses this path.
    const QString path = writtenAs(chosen->trimmed());
    // The untitled names are the program's: "Feuil3.xlsx" would read as one.
    const QString prefix = msg(kUntitledPrefixCapitals);
    const QRegularExpression untitled(QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral("\\d*$"));
    // The name is put in capitals to suit the prefix, and the digits may be absent, so the bare
    // prefix is refused too. An empty prefix skips the test: the pattern would then be digits
    // alone and refuse a name like "2024.xlsx".
    if (!prefix.isEmpty() && untitled.match(QFileInfo(path).completeBaseName().toUpper()).hasMatch()) {
        showMessage(msg(kUntitledName), MessageIcon::Information, QStringLiteral(" "));
        m_saveAsFailed = true;
        return;
    }
    // The type follows the name chosen, not the type the sheet was read as: a workbook saved as
    // "Devis.csv" is written as delimited text.
    const int type = fileTypeOf(path);
    const WorkbookControl control{window->book(), QStringLiteral("SS"), 0};
    if (SaveWorkbookFile(control, path, type)) {
        showMessage(msg(kUnableToWrite).arg(path), MessageIcon::Critical, QString());
        m_saveAsFailed = true;
        return;
    }
    // The window takes the new name and type only after the write succeeded. After a failure it
    // still stands for its former file.
    window->setTableName(path);
    window->setTag(type);
    window->setFileLoaded(true);
    window->setModified(false);
}

void MainFrame::PrintSheet()
{
    if (SheetWindow *window = activeSheetWindow())
        runSheetTool(*window, QStringLiteral("ID_Print"));
}

// Cuts with the sheet's protection lifted until the function returns.
void MainFrame::CutSelection()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    const Unprotected lifted(window->book(), window->currentSheet());
    window->SS().cut();
}

void MainFrame::CopySelection()
{
    if (SheetWindow *window = activeSheetWindow())
        window->SS().copy();
}

// Empties the contents of the unlocked cells in every selected area and leaves their formats.
// Locked cells are passed over one by one, so the protection need not be lifted.
void MainFrame::ClearSelection()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    // Values only, and only where the sheet lets the user type.
    sheet::Workbook &book = window->book();
    const int sheetNumber = window->currentSheet();
    // The used range bounds the loops. With 200 rows in use, a selection of a whole column looks
    // at 200 cells and not at every row the sheet could have.
    const int lastRow = book.lastRow(sheetNumber);
    const int lastColumn = book.lastColumn(sheetNumber);
    for (const sheet::Area &area : window->SS().selections())
        for (int row = area.firstRow; row <= std::min(area.lastRow, lastRow); ++row)
            for (int column = area.firstColumn; column <= std::min(area.lastColumn, lastColumn); ++column)
                if (!book.format(sheetNumber, row, column).locked)
                    book.clearRange(sheetNumber, {row, column, row, column}, sheet::ClearKind::Contents);
    window->setModified(true);
    window->SS().refresh();
}

// Asks what to paste and pastes it over the selection. The sheet is protected again on every way
// out once the question was asked, even when the user cancelled it.
void MainFrame::PasteSpecialSelection()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    sheet::Area area = window->SS().selection();
    // A selection may have its ends the wrong way round. They are put in order here, as the
    // whole-sheet test below compares first and last.
    if (area.lastRow < area.firstRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.lastColumn < area.firstColumn)
        std::swap(area.firstColumn, area.lastColumn);
    const std::optional<PasteChoice> choice = askPasteSpecial(false, false);
    sheet::Workbook &book = window->book();
    const int sheetNumber = window->currentSheet();
    if (!choice) {
        book.setSheetProtected(sheetNumber, true);
        return;
    }
    // Only a paste over the whole used sheet may overwrite its locked cells.
    const bool wholeSheet = area.firstRow == 1 && area.firstColumn == 1 && area.lastRow >= book.lastRow(sheetNumber)
                            && area.lastColumn >= book.lastColumn(sheetNumber);
    // With 120 rows and 9 columns in use, a selection from row 1, column 1 to row 120, column 9
    // lifts the protection. One that starts in row 2 keeps it, and the paste then meets the locked
    // cells.
    book.setSheetProtected(sheetNumber, !wholeSheet);
    sheet::PasteKind kind = sheet::PasteKind::Values;
    switch (*choice) {
    case PasteChoice::All: kind = sheet::PasteKind::All; break;
    case PasteChoice::Formats: kind = sheet::PasteKind::Formats; break;
    case PasteChoice::Formulas: kind = sheet::PasteKind::Formulas; break;
    case PasteChoice::Values:
    case PasteChoice::FromGeneralClipboard: kind = sheet::PasteKind::Values; break;
    }
    const sheet::SheetError result = book.paste(sheetNumber, area, kind);
    // Comes before the result is looked at, so that a failed paste does not leave the sheet
    // unprotected.
    book.setSheetProtected(sheetNumber, true);
    window->SS().setSelection(area);
    window->SS().refresh();
    if (result != sheet::SheetError::None) {
        showMessage(msg(kPasteFailed), MessageIcon::Exclamation, QStringLiteral(" "));
        return;
    }
    window->setModified(true);
}

// Inserts whole rows or columns at the selection.
void MainFrame::InsertRowsOrColumns()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The result is 0 when the lines were inserted, else the number of the message that tells why
    // not. It is kept until the cursor is restored and the sheet redrawn, and then shown.
    const int refused = insertWholeLines(window->book(), window->currentSheet(), window->SS().selection());
    QApplication::restoreOverrideCursor();
    window->SS().refresh();
    // This one refusal has a second text with a hint, shown under the first; the others have a
    // single text.
    if (refused == refusal::InsertFailed)
        showMessage(msg(refusal::InsertFailed) + QStringLiteral("\r\r") + msg(refusal::InsertFailedHint),
                    MessageIcon::Critical, QStringLiteral(" "));
    else if (refused)
        showMessage(msg(refused), MessageIcon::Critical, QStringLiteral(" "));
    else
        window->setModified(true);
}

// Deletes the whole rows or columns of the selection. As with inserting, the result is 0 or the
// number of the refusal to show, and the sheet is marked as modified only when nothing was
// refused.
void MainFrame::DeleteRowsOrColumns()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int refused = deleteWholeLines(window->book(), window->currentSheet(), window->SS().selection());
    QApplication::restoreOverrideCursor();
    window->SS().refresh();
    if (refused)
        showMessage(msg(refused), MessageIcon::Critical, QStringLiteral(" "));
    else
        window->setModified(true);
}

// Sets one of the fixed number formats on all the selected areas. The bar's tools pass 0 for
// currency, 1 for percent, 2 for the comma and 4 for the date; an index outside 0 to 4 is brought
// to the nearest end.
void MainFrame::ApplyNumberFormat(int index)
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    static const char *const formats[] = {"#,##0.00 \"€\"", "0%", "#,##0.00", "#,##0.00", "dd/mm/yy"};
    const QString format = QString::fromUtf8(formats[std::clamp(index, 0, 4)]);
    sheet::Workbook &book = window->book();
    const int sheetNumber = window->currentSheet();
    {
        const Unprotected lifted(book, sheetNumber);
        // Changes the number format in place, so the font, borders and other parts of each cell's
        // format stay as they were.
        for (const sheet::Area &area : window->SS().selections())
            book.changeFormat(sheetNumber, area, [&format](sheet::CellFormat &f) { f.numberFormat = format; });
    }
    window->sheetChanged();
    window->SS().refresh();
}

// Shows the format found in the sheet on the bar's tools. It changes nothing in the sheet.
void MainFrame::updateFormatTools()
{
    SheetWindow *window = activeSheetWindow();
    if (!window)
        return;
    // The flag is down while the tools are set, so that comboChanged and the click dispatch ignore
    // any signal this raises. The former value comes back at the end, as in ApplyToolSet.
    const bool wasReady = m_commandBarReady;
    m_commandBarReady = false;
    const SheetToolStates states = sheetToolStates(window->SS());
    m_bar.tool(QStringLiteral("ID_Font"))->setText(states.fontName);
    m_bar.tool(QStringLiteral("ID_Size"))->setText(QString::number(states.fontPoints));
    m_bar.tool(QStringLiteral("ID_Bold"))->setChecked(states.bold);
    m_bar.tool(QStringLiteral("ID_Italic"))->setChecked(states.italic);
    m_bar.tool(QStringLiteral("ID_Underline"))->setChecked(states.underline);
    using H = sheet::HorizontalAlignment;
    // At most one of the four buttons is down. An alignment other than these four leaves them all
    // up.
    m_bar.tool(QStringLiteral("ID_AlignLeft"))->setChecked(states.horizontal == H::Left);
    m_bar.tool(QStringLiteral("ID_AlignRight"))->setChecked(states.horizontal == H::Right);
    m_bar.tool(QStringLiteral("ID_Center"))->setChecked(states.horizontal == H::Center);
    m_bar.tool(QStringLiteral("ID_Fusionneretcentrer"))->setChecked(states.horizontal == H::CenterAcrossSelection);
    m_commandBarReady = wasReady;
}

// Enables or disables the update and fill tools together. The generate tool is left out:
// OpenSheetFile turns these two off for a minute sheet, and generating is not affected by that.
void MainFrame::setEstimateTools(bool on)
{
    for (const char *id : {"ID_MettreàjourfichierVazuziv", "ID_RenseigneràpartirdeVazuziv"})
        if (bar::Tool *tool = m_bar.tool(QString::fromUtf8(id)))
            tool->setEnabled(on);
}

// The closing window has to report closed() before it calls this. Otherwise it would still be
// counted, and the sheet tools would stay on after the last window has gone.
void MainFrame::sheetWindowClosed(SheetWindow *)
{
    if (sheetWindows().isEmpty())
        ApplyToolSet(false);
}

// Closes the sheet windows one after another, the active one first, and then the frame. As soon as
// one refuses, it returns with m_quitting still false, which is how closeEvent knows.
void MainFrame::CloseAllAndQuit()
{
    // A closed window is no longer found by the next pass, so each pass deals with another one.
    // The bound makes sure the loop ends.
    for (int pass = 0; pass < 50; ++pass) {
        SheetWindow *window = activeSheetWindow();
        if (!window)
            break;
        // A cancelled close question, or a save that did not happen, keeps
        // the program running with the windows left.
        if (!window->parentWidget()->close())
            return;
    }
    ApplyToolSet(false);
    // Set before close(), so that a close event it brings is accepted and does not start the
    // closing of the windows again.
    m_quitting = true;
    close();
}

// A close from the title bar arrives with m_quitting false and first goes through CloseAllAndQuit.
// If a sheet window refused, the flag is still false and the event is ignored, so the frame stays;
// otherwise it is accepted.
void MainFrame::closeEvent(QCloseEvent *event)
{
    if (!m_quitting) {
        CloseAllAndQuit();
        if (!m_quitting) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace kz::conversion
