/*
 * Lets a user turn a supplier's file into an article database and carries the work from choosing
 * the source to starting the import. The controls are the working copy of the settings:
 * definition() collects them into one ConversionDefinition and showDefinition() spreads one over
 * them, which loading, saving and running share. Choosing a source drops the stage, the
 * record-by-record form of the source, and choosing a format builds it. In the preview a selection
 * becomes a zone through takeSelection(), and showZone() marks the zone of the current cell.
 * runConversion() checks the settings, builds a missing stage, settles backup and merging, then
 * hands the definition over in a file.
 */
#include "converter_window.h"

#include "code_table_dialog.h"
#include "import_window.h"
#include "merge_options_dialog.h"
#include "purge_window.h"
#include "ascii_stage_window.h"

#include "maintenance/core/import_run.h"
#include "maintenance/core/transfer_target.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/pricedb/windows/folders_dialog.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/text/code_page_437.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QFile>
#include <QDateTime>
#include <QVBoxLayout>

namespace kz::maint {

namespace {

constexpr int kTwips = 15; // twips per pixel

// The grid columns that hold a zone's "from" and "to".
constexpr int kTextZoneColumns[4] = {1, 3, 5, 7};
// Both columns belong to the number grid; the text grid has a second zone in the same places.
constexpr int kFactorColumn = 5;
constexpr int kSeparatorColumn = 7;

// The fixed width matters to runConversion, which cuts the number off the folder line by position.
QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The widths are in twips: 2300 / 15 gives 153 pixels. Editing is switched off because gridKey
// handles the keys, and every cell gets an item because setCellText writes to it without asking.
QTableWidget *makeGrid(int rows, int columns, const std::initializer_list<int> &widths)
{
    auto *grid = new QTableWidget(rows, columns);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int column = 0;
    for (int width : widths)
        grid->setColumnWidth(column++, width / kTwips);
    for (int row = 0; row < rows; ++row) {
        grid->setRowHeight(row, 20);
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(row, c, item);
        }
    }
    // Twenty pixels a row and 4 for the frame, so six rows take 124. There are no scroll bars, so
    // the height has to hold all rows.
    grid->setFixedHeight(rows * 20 + 4);
    return grid;
}

// Widens `column` of `grid` when `widest` would not show whole in it.
void fitColumn(QTableWidget *grid, int column, const QString &widest)
{
    // The text is put into the first row only to be measured, and the old one is put back
    // afterwards.
    QTableWidgetItem *item = grid->item(0, column);
    const QString kept = item->text();
    item->setText(widest);
    // QTableView makes this function protected while QAbstractItemView has it public. The call is
    // virtual, so the table's own measuring still runs.
    const int needed = static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column);
    item->setText(kept);
    // Only ever widens, so a column that is already wide enough keeps its width.
    grid->setColumnWidth(column, std::max(grid->columnWidth(column), needed));
}

QString kindLine(int number, const QString &name)
{
    return twoDigits(number) + QStringLiteral(" - ") + name;
}

// The base date text as a date: the local date separator stands for "/".
QDate baseDateOf(const QString &text)
{
    // Day and month may have one or two digits, the year needs four. An unfinished entry or a day
    // that does not exist, such as 31/02, gives an invalid date.
    QString date = text.trimmed();
    if (!DateSeparator.isEmpty() && DateSeparator != QLatin1String("/"))
        date.replace(DateSeparator, QStringLiteral("/"));
    return QDate::fromString(date, QStringLiteral("d/M/yyyy"));
}

// Always two digits for day and month, so the text fits the places of the input mask.
QString todayText()
{
    const QString separator = DateSeparator.isEmpty() ? QStringLiteral("/") : DateSeparator;
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).replace(QLatin1Char('/'), separator);
}

// Picks the entry that listEntryForLine finds for `line`. A line that fits none falls back to the
// first entry, so a loaded definition never leaves a list without a choice.
void selectEntry(QComboBox *combo, const QString &line)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    const int entry = listEntryForLine(entries, line);
    combo->setCurrentIndex(entry < 0 ? 0 : entry);
}

} // namespace

// Builds the controls, connects them and only then fills the lists and shows an empty definition.
// That order matters: showDefinition selects entries by their text, so the lists must be filled,
// and the folder label must be set because the new definition takes its text.
ConverterWindow::ConverterWindow(const MaintenanceHandOff &handOff, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_handOff(handOff)
{
    setObjectName(QStringLiteral("GetDataF"));
    setWindowTitle(msg(1777));
    auto *box = new QVBoxLayout(this);

    // The source and the target.
    auto *top = new QHBoxLayout;
    auto *sourceFrame = new QGroupBox(msg(6139));
    auto *sourceGrid = new QGridLayout(sourceFrame);
    sourceGrid->addWidget(new QLabel(msg(4996)), 0, 0);
    m_sourceName = new QLabel;
    m_sourceName->setObjectName(QStringLiteral("SFNameLabel"));
    m_sourceFolder = new QLabel;
    m_sourceFolder->setObjectName(QStringLiteral("SFPathLabel"));
    m_formatLabel = new QLabel;
    m_formatLabel->setObjectName(QStringLiteral("FSFormatLabel"));
    m_formatLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: palette(highlight)"));
    sourceGrid->addWidget(m_sourceName, 0, 1);
    sourceGrid->addWidget(m_sourceFolder, 1, 0, 1, 2);
    sourceGrid->addWidget(m_formatLabel, 2, 0, 1, 2);
    m_fileButtons[0] = new QPushButton(QStringLiteral("  ") + msg(2837));
    m_fileButtons[1] = new QPushButton(msg(251));
    sourceGrid->addWidget(m_fileButtons[0], 3, 0);
    sourceGrid->addWidget(m_fileButtons[1], 3, 1);
    top->addWidget(sourceFrame, 1);
    auto *targetFrame = new QGroupBox(msg(6138));
    auto *targetGrid = new QGridLayout(targetFrame);
    targetGrid->addWidget(new QLabel(msg(4995)), 0, 0);
    m_targetFile = new QLineEdit;
    m_targetFile->setObjectName(QStringLiteral("TargetFile"));
    m_targetFile->setMaxLength(kTargetNameLength);
    targetGrid->addWidget(m_targetFile, 0, 1);
    targetGrid->addWidget(new QLabel(msg(5803)), 1, 0);
    m_targetFolder = new QLabel;
    m_targetFolder->setObjectName(QStringLiteral("TFPathLabel"));
    // A long path wraps to more lines; event() makes the window taller when that happens.
    m_targetFolder->setWordWrap(true);
    targetGrid->addWidget(m_targetFolder, 1, 1);
    m_fileButtons[2] = new QPushButton(msg(5802));
    targetGrid->addWidget(m_fileButtons[2], 2, 1);
    top->addWidget(targetFrame, 1);
    box->addLayout(top);
    for (int i = 0; i < 3; ++i)
        m_fileButtons[i]->setObjectName(QStringLiteral("FileButton_%1").arg(i));

    // The preview of one record.
    auto *previewRow = new QHBoxLayout;
    m_preview = new QPlainTextEdit;
    m_preview->setObjectName(QStringLiteral("FileTextLine"));
    m_preview->setReadOnly(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(9.75);
    m_preview->setFont(fixed);
    // A record is one line: it wraps at any character, never at a word.
    m_preview->setWordWrapMode(QTextOption::WrapAnywhere);
    // The preview is 73 pixels high at rest (2205 / 15 / 2) and 98 while it is used (2950 / 15 /
    // 2); eventFilter switches between the two.
    m_preview->setFixedHeight(2205 / kTwips / 2);
    // Two filters, because the focus arrives at the editor itself and the mouse at its viewport.
    m_preview->installEventFilter(this);
    m_preview->viewport()->installEventFilter(this);
    // The selection stays visible when the grid has the focus.
    QPalette palette = m_preview->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_preview->setPalette(palette);
    m_scroll = new QScrollBar(Qt::Vertical);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    // The value of the scroll bar is the record number, so it starts at 1.
    m_scroll->setRange(1, 1);
    previewRow->addWidget(m_scroll);
    previewRow->addWidget(m_preview);
    box->addLayout(previewRow);
    // Changes made by BuildAsciiStage are left out, as it has shown the first record itself.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingScroll)
            ShowAsciiRecord(value);
    });

    // The zones of the fields.
    m_grids[0] = makeGrid(6, 9, {2300, 500, 300, 500, 1380, 500, 300, 500, 920});
    m_grids[0]->setObjectName(QStringLiteral("Grid1"));
    // The captions must stand in the order of the field constants, because other code reaches a
    // row by them, such as Unit or Supplier.
    static constexpr int textCaptions[6] = {3856, 3940, 3870, 4025, 4190, 3747};
    for (int row = 0; row < 6; ++row) {
        const QString texts[9] = {msg(textCaptions[row]), QStringLiteral("0"), QStringLiteral("à"), QStringLiteral("0"),
                                  msg(2623), QStringLiteral("0"), QStringLiteral("à"), QStringLiteral("0"), QString()};
        for (int c = 0; c < 9; ++c)
            m_grids[0]->item(row, c)->setText(texts[c]);
    }
    m_grids[1] = makeGrid(3, 8, {1800, 500, 300, 500, 1370, 925, 1900, 300});
    m_grids[1]->setObjectName(QStringLiteral("Grid2"));
    static constexpr int numberCaptions[3] = {4255, 3945, 4296};
    for (int row = 0; row < 3; ++row) {
        // Column 5 starts with the factor 1, which leaves a price as it is, and column 7 with ","
        // as the decimal mark of the source.
        const QString texts[8] = {msg(numberCaptions[row]), QStringLiteral("0"), QStringLiteral("à"),
                                  QStringLiteral("0"), msg(row == 1 ? 5956 : 5955), QStringLiteral("1"), msg(4277),
                                  QStringLiteral(",")};
        for (int c = 0; c < 8; ++c)
            m_grids[1]->item(row, c)->setText(texts[c]);
    }
    // The zone and factor cells show their longest values whole.
    for (int column : {1, 3, 5, 7})
        fitColumn(m_grids[0], column, QStringLiteral("0000"));
    for (int column : {1, 3})
        fitColumn(m_grids[1], column, QStringLiteral("000"));
    // Ten characters, the longest factor that gridKey accepts.
    fitColumn(m_grids[1], kFactorColumn, QStringLiteral("0000000,00"));
    for (QTableWidget *grid : m_grids) {
        // The filter sees the keys before the table does, which is how digits typed into a cell
        // reach gridKey.
        grid->installEventFilter(this);
        box->addWidget(grid);
        connect(grid, &QTableWidget::currentCellChanged, this, [this, grid] { showZone(grid); });
        // A click on the cell that is already current changes no cell, so the zone is shown from
        // here as well.
        connect(grid, &QTableWidget::cellClicked, this, [this, grid] {
            m_lastGrid = grid;
            showZone(grid);
        });
    }
    // takeSelection uses this pointer without a test, so it is set before any event can arrive.
    m_lastGrid = m_grids[0];

    // The constants.
    auto *constants = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        m_combos[i] = new QComboBox;
        m_combos[i]->setObjectName(QStringLiteral("Combo_%1").arg(i));
    }
    constants->addWidget(new QLabel(msg(3912)), 0, 0);
    constants->addWidget(m_combos[0], 0, 1);
    m_addCurrency = new QPushButton(msg(338));
    m_addCurrency->setObjectName(QStringLiteral("Command1"));
    constants->addWidget(m_addCurrency, 0, 2);
    constants->addWidget(new QLabel(msg(3848)), 1, 0);
    auto *dateZone = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        m_dateZones[i] = new QLineEdit;
        m_dateZones[i]->setObjectName(QStringLiteral("MaskEdBox_%1").arg(i));
        // Three digits at most, like the zones of the number grid.
        m_dateZones[i]->setMaxLength(3);
        m_dateZones[i]->setFixedWidth(40);
        m_dateZones[i]->installEventFilter(this);
    }
    dateZone->addWidget(m_dateZones[0]);
    dateZone->addWidget(new QLabel(msg(767)));
    dateZone->addWidget(m_dateZones[1]);
    dateZone->addStretch();
    constants->addLayout(dateZone, 1, 1);
    constants->addWidget(new QLabel(msg(6051)), 1, 2);
    constants->addWidget(m_combos[2], 1, 3);
    constants->addWidget(new QLabel(msg(4307)), 2, 0);
    constants->addWidget(m_combos[3], 2, 1);
    constants->addWidget(new QLabel(msg(4305)), 2, 2);
    constants->addWidget(m_combos[4], 2, 3);
    constants->addWidget(new QLabel(msg(3849)), 3, 0);
    m_baseDate = new QLineEdit;
    m_baseDate->setObjectName(QStringLiteral("MaskEdBox_2"));
    QString mask = QStringLiteral("99.99.9999");
    // The mask has one place for each separator, so only the first character of DateSeparator is
    // used. It replaces the points at places 2 and 5 of "99.99.9999".
    const QString separator = DateSeparator.isEmpty() ? QStringLiteral("/") : DateSeparator.left(1);
    mask[2] = separator[0];
    mask[5] = separator[0];
    m_baseDate->setInputMask(mask);
    m_baseDate->installEventFilter(this);
    constants->addWidget(m_baseDate, 3, 1);
    constants->addWidget(new QLabel(msg(4225)), 3, 2);
    m_supplier = new QLineEdit;
    m_supplier->setObjectName(QStringLiteral("SupplierTextBox"));
    m_supplier->setMaxLength(kSupplierLength);
    m_supplier->installEventFilter(this);
    constants->addWidget(m_supplier, 3, 3);
    // This list is never laid out or shown, but it is filled and read like the others, so the
    // hiddenChoice of a loaded definition survives a save.
    m_combos[1]->hide();
    box->addLayout(constants);

    // The commands.
    auto *commands = new QHBoxLayout;
    static constexpr int buttonCaptions[6] = {396, 458, 1302, 174, 238, 143};
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new QPushButton(msg(buttonCaptions[i]));
        m_buttons[i]->setObjectName(QStringLiteral("Button_%1").arg(i));
        // Without this, Enter in a text field of the dialog would press one of the buttons.
        m_buttons[i]->setAutoDefault(false);
        commands->addWidget(m_buttons[i]);
    }
    box->addLayout(commands);
    for (QPushButton *button : m_fileButtons)
        button->setAutoDefault(false);
    m_addCurrency->setAutoDefault(false);

    connect(m_fileButtons[0], &QPushButton::clicked, this, &ConverterWindow::chooseSource);
    connect(m_fileButtons[1], &QPushButton::clicked, this, &ConverterWindow::chooseFormat);
    connect(m_fileButtons[2], &QPushButton::clicked, this, &ConverterWindow::chooseTargetFolder);
    connect(m_addCurrency, &QPushButton::clicked, this, &ConverterWindow::addCurrency);
    // Buttons 0 and 1 share one method; 0 stands for the discounts and 1 for the units.
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { editCodeTable(0); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { editCodeTable(1); });
    connect(m_buttons[2], &QPushButton::clicked, this, &ConverterWindow::runConversion);
    connect(m_buttons[3], &QPushButton::clicked, this, &ConverterWindow::loadDefinition);
    connect(m_buttons[4], &QPushButton::clicked, this, &ConverterWindow::saveDefinition);
    connect(m_buttons[5], &QPushButton::clicked, this, [this] { close(); });
    // textEdited fires for typing only, so a supplier filled in by showDefinition gives no
    // warning. The warning comes once and only while the supplier field has a zone; leaving the
    // field arms it again.
    connect(m_supplier, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_supplierWarned || text.trimmed().isEmpty())
            return;
        if (cellText(m_grids[0], Supplier, 1) != QLatin1String("0")
            || cellText(m_grids[0], Supplier, 3) != QLatin1String("0")) {
            m_supplierWarned = true;
            showMessage(msg(6852), MessageIcon::Exclamation);
        }
    });

    // The lists.
    QStringList currencies = builtInCurrencies();
    for (const QString &code : readAddedCurrencies(currencyListPath()))
        if (!currencies.contains(code.toUpper()))
            currencies << code.toUpper();
    currencies.sort();
    m_combos[0]->addItems(currencies);
    m_combos[0]->setCurrentText(QStringLiteral("EUR"));
    m_combos[1]->addItems(hiddenChoiceEntries());
    m_combos[2]->addItems(dateFormatPatterns());
    // Kind n becomes entry n - 1, shown as "01 - " and the name, so a definition can find it again
    // by its line.
    for (int n = 1; n <= 99; ++n) {
        m_combos[3]->addItem(kindLine(n, m_handOff.labourKindNames[n]));
        m_combos[4]->addItem(kindLine(n, m_handOff.supplyKindNames[n]));
    }
    // The folder slots count from 1.
    if (PathIndex < 1)
        PathIndex = 1;
    setTargetFolderLabel();
    showDefinition(newConversionDefinition(m_combos[3]->itemText(0), m_combos[4]->itemText(0),
                                           m_targetFolder->text()));
    m_baseDate->setText(todayText());
    // showDefinition has just filled this from the new definition; the format dialog is to start
    // from the plain defaults instead.
    m_format = {};

    // At least 609 by 553 pixels, or more when the contents ask for it.
    resize(std::max(7335 / kTwips + 120, sizeHint().width()), std::max(8295 / kTwips, sizeHint().height()));
    if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

// The text without blanks around it, and empty when the cell has no item. Callers compare it with
// "0" or turn it into a number, for which an empty text counts as 0.
QString ConverterWindow::cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The cell must have an item; makeGrid gives one to every cell.
void ConverterWindow::setCellText(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->item(row, column)->setText(text);
}

// Writes the slot and its folder as "01 - " and the path. A slot outside 1 to 10 is pulled back to
// the nearest end, and a path that PathTable lacks shows as empty.
void ConverterWindow::setTargetFolderLabel()
{
    const int slot = std::clamp(PathIndex, 1, 10);
    m_targetFolder->setText(twoDigits(slot) + QStringLiteral(" - ") + PathTable.value(slot));
}

// --- Definition and controls ------------------------------------------------------

ConversionDefinition ConverterWindow::definition() const
{
    ConversionDefinition d;
    d.sourceFileName = m_sourceName->text();
    d.sourceFolder = m_sourceFolder->text();
    d.sourceKindName = m_formatLabel->text();
    d.targetFileName = m_targetFile->text();
    d.targetFolderLine = m_targetFolder->text();
    for (int row = 0; row < kTextFields; ++row) {
        TextZones &zones = d.textZones[row];
        zones.from1 = cellText(m_grids[0], row, 1).toInt();
        zones.to1 = cellText(m_grids[0], row, 3).toInt();
        zones.from2 = cellText(m_grids[0], row, 5).toInt();
        zones.to2 = cellText(m_grids[0], row, 7).toInt();
    }
    for (int row = 0; row < kNumberFields; ++row) {
        NumberZone &zone = d.numberZones[row];
        zone.from = cellText(m_grids[1], row, 1).toInt();
        zone.to = cellText(m_grids[1], row, 3).toInt();
        zone.factor = cellText(m_grids[1], row, kFactorColumn);
        zone.separator = cellText(m_grids[1], row, kSeparatorColumn);
    }
    d.currency = m_combos[0]->currentText();
    d.hiddenChoice = m_combos[1]->currentText();
    d.dateFormat = m_combos[2]->currentText();
    d.labourKindLine = m_combos[3]->currentText();
    d.supplyKindLine = m_combos[4]->currentText();
    d.dateFrom = m_dateZones[0]->text();
    d.dateTo = m_dateZones[1]->text();
    d.baseDate = m_baseDate->text();
    // From here some settings have no control in this window, such as the tables, the merge
    // options and the format. They live in members and are copied from there.
    d.discountTable = m_discountTable;
    d.unitTable = m_unitTable;
    d.supplier = m_supplier->text().trimmed().left(kSupplierLength);
    d.sourceKind = m_format.kind;
    d.separatorCode = m_format.separatorCode;
    d.recordLength = m_format.recordLength;
    d.dosCharacters = m_format.dosCharacters;
    d.reserved = m_reserved;
    d.textCaseMode = m_format.textCaseMode;
    d.merge = m_merge;
    d.columnSlotChoice = m_format.columnSlotChoice;
    return d;
}

// Puts a definition into the controls and members. It does not touch the stage, so a caller that
// changes the source or format this way has to drop the stage itself, as loadDefinition does.
void ConverterWindow::showDefinition(const ConversionDefinition &d)
{
    m_sourceName->setText(d.sourceFileName);
    m_sourceFolder->setText(d.sourceFolder);
    m_formatLabel->setText(d.sourceKindName);
    m_targetFile->setText(d.targetFileName);
    m_targetFolder->setText(d.targetFolderLine);
    for (int row = 0; row < kTextFields; ++row) {
        const TextZones &zones = d.textZones[row];
        // The same order as kTextZoneColumns: from and to of the first zone, then of the second.
        const int values[4] = {zones.from1, zones.to1, zones.from2, zones.to2};
        for (int i = 0; i < 4; ++i)
            setCellText(m_grids[0], row, kTextZoneColumns[i], QString::number(values[i]));
    }
    for (int row = 0; row < kNumberFields; ++row) {
        const NumberZone &zone = d.numberZones[row];
        setCellText(m_grids[1], row, 1, QString::number(zone.from));
        setCellText(m_grids[1], row, 3, QString::number(zone.to));
        setCellText(m_grids[1], row, kFactorColumn, zone.factor);
        setCellText(m_grids[1], row, kSeparatorColumn, zone.separator);
    }
    selectEntry(m_combos[0], d.currency);
    // An unknown currency becomes EUR and not the first code of the sorted list, which selectEntry
    // has just chosen.
    if (listEntryForLine(builtInCurrencies() + readAddedCurrencies(currencyListPath()), d.currency) < 0)
        m_combos[0]->setCurrentText(QStringLiteral("EUR"));
    selectEntry(m_combos[1], d.hiddenChoice);
    selectEntry(m_combos[2], d.dateFormat);
    selectEntry(m_combos[3], d.labourKindLine);
    selectEntry(m_combos[4], d.supplyKindLine);
    m_dateZones[0]->setText(d.dateFrom);
    m_dateZones[1]->setText(d.dateTo);
    // A definition without a base date gets today's, as an empty one would stop the run.
    m_baseDate->setText(d.baseDate.trimmed().isEmpty() ? todayText() : d.baseDate);
    m_discountTable = d.discountTable;
    m_unitTable = d.unitTable;
    m_supplier->setText(d.supplier);
    m_format.kind = d.sourceKind;
    m_format.separatorCode = d.separatorCode;
    m_format.recordLength = d.recordLength;
    m_format.dosCharacters = d.dosCharacters;
    m_format.textCaseMode = d.textCaseMode;
    m_format.columnSlotChoice = d.columnSlotChoice;
    m_reserved = d.reserved;
    m_merge = d.merge;
}

// --- The stage and its preview ------------------------------------------------------

bool ConverterWindow::BuildAsciiStage(bool fromRun)
{
    const QString name = m_sourceName->text().trimmed();
    const QString folder = m_sourceFolder->text().trimmed();
    if (name.isEmpty() || folder.isEmpty()) {
        showMessage(msg(6861), MessageIcon::Exclamation);
        m_fileButtons[0]->setFocus();
        return false;
    }
    // Folder and name are joined as they stand, so the folder text has to end with its separator.
    if (!QFileInfo::exists(folder + name)) {
        showMessage(msg(4169), MessageIcon::Exclamation);
        m_fileButtons[0]->setFocus();
        return false;
    }
    // Lets go of the reader before the stage is written again; ShowAsciiRecord opens a new one.
    m_stage.reset();
    StageRequest request;
    request.sourceFolder = folder;
    request.sourceFileName = name;
    request.sourceKind = m_format.kind;
    request.separatorCode = m_format.separatorCode;
    request.recordLength = m_format.recordLength;
    request.columnSlotChoice = m_format.columnSlotChoice;
    request.fromRun = fromRun;
    AsciiStageWindow window(request, m_stageLength, this);
    window.exec();
    raise();
    // An earlier preview must not stay on screen beside a source that could not be read.
    if (window.outcome().failed) {
        m_stageReady = false;
        m_preview->clear();
        return false;
    }
    m_stageLength = window.outcome().recordLength;
    m_stageCount = window.outcome().count;
    ShowAsciiRecord(1);
    // With a new range the scroll bar may change its own value. Coming from record 500 to a stage
    // of 3 records it would jump to 3, and without this flag that record would be shown.
    m_settingScroll = true;
    // Stays at 1 to 1 for an empty stage.
    m_scroll->setRange(1, std::max(1, m_stageCount));
    // A page is a hundredth of the records, rounded: 1234 records give 12. Below 50 records the
    // result is 0 and the step stays as it was.
    const int step = int(std::lround(m_stageCount / 100.0));
    if (step >= 1)
        m_scroll->setPageStep(step);
    m_scroll->setValue(1);
    m_settingScroll = false;
    m_stageReady = true;
    // Puts the user on the "from" cell of the first field, ready to mark its zone in the preview.
    m_grids[0]->setCurrentCell(0, 1);
    m_grids[0]->setFocus();
    return true;
}

// Opens the reader at the first use and keeps it for the following records. A number outside 1 to
// count, or a stage that cannot be opened, leaves the preview as it is.
void ConverterWindow::ShowAsciiRecord(int number)
{
    if (!m_stage) {
        m_stage = std::make_unique<AsciiStageReader>();
        if (!m_stage->open()) {
            m_stage.reset();
            return;
        }
    }
    if (number < 1 || number > m_stage->count())
        return;
    QString text = m_stage->record(number);
    // Done for each record as it is shown, so the stage itself keeps the letters of the source.
    if (m_format.dosCharacters)
        text::convertOemLetters(text);
    // One character a position: line ends of the source never break the record.
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // Each line end was replaced by one blank, so position n in the text remains character n + 1
    // of the record, on which all zones rely.
    m_preview->setPlainText(text);
    // When the grid gains the focus by this, the filter calls showZone, which marks the current
    // zone in the new record.
    m_grids[0]->setFocus();
}

// Selects in the preview the zone of the grid's current cell. It runs at each change of cell,
// click and focus, and is the reverse of takeSelection.
void ConverterWindow::showZone(QTableWidget *grid)
{
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0)
        return;
    QTextCursor cursor = m_preview->textCursor();
    // The old mark goes first, so a field without a zone shows none.
    cursor.clearSelection();
    m_preview->setTextCursor(cursor);
    int fromColumn = 1, toColumn = 3;
    // From column 4 on, the text grid is at its second zone. In the number grid those columns hold
    // factor and decimal mark, which have no characters to show.
    if (grid == m_grids[0] && column >= 4) {
        fromColumn = 5;
        toColumn = 7;
    } else if (grid == m_grids[1] && column >= 4) {
        return;
    }
    int from = cellText(grid, row, fromColumn).toInt();
    int to = cellText(grid, row, toColumn).toInt();
    // A zone typed backwards is turned round and written back: 100 to 51 becomes 51 to 100. While
    // one end is still 0 nothing is swapped, as the user may be halfway through typing.
    if (to < from && from > 0 && to > 0) {
        std::swap(from, to);
        setCellText(grid, row, fromColumn, QString::number(from));
        setCellText(grid, row, toColumn, QString::number(to));
    }
    if (from > 0 && to > 0) {
        // The count includes the paragraph end that every document has, hence the minus 1.
        const int length = m_preview->document()->characterCount() - 1;
        // Character `from` begins at position from - 1, so 51 to 100 selects positions 50 to 100.
        // Both ends are held within the record, since a zone may reach beyond a short one.
        cursor.setPosition(std::min(from - 1, length));
        cursor.setPosition(std::min(to, length), QTextCursor::KeepAnchor);
        m_preview->setTextCursor(cursor);
    }
}

void ConverterWindow::takeSelection()
{
    // The preview has the focus at this moment, so the grid last used tells which field is meant.
    QTableWidget *grid = m_lastGrid;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0)
        return;
    int fromColumn = 1, toColumn = 3;
    if (grid == m_grids[0] && column >= 4) {
        fromColumn = 5;
        toColumn = 7;
    } else if (grid == m_grids[1] && column >= 4) {
        return;
    }
    const QTextCursor cursor = m_preview->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    // Positions count from 0 and characters from 1: a selection from position 50 to 100 is written
    // as 51 and 50 + 50 = 100.
    setCellText(grid, row, fromColumn, QString::number(start + 1));
    setCellText(grid, row, toColumn, QString::number(start + length));
}

// --- Keys and mouse -----------------------------------------------------------------

bool ConverterWindow::gridKey(QTableWidget *grid, int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0)
        return false;
    const bool zoneCell = column == 1 || column == 3 || (grid == m_grids[0] && (column == 5 || column == 7));
    const bool factorCell = grid == m_grids[1] && column == kFactorColumn;
    const bool separatorCell = grid == m_grids[1] && column == kSeparatorColumn;
    QString current = cellText(grid, row, column);
    // Delete puts back the neutral value of the cell: no zone, factor 1 or the comma. On a caption
    // it does nothing but is still used up.
    if (key == Qt::Key_Delete && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (zoneCell)
            setCellText(grid, row, column, QStringLiteral("0"));
        else if (factorCell)
            setCellText(grid, row, column, QStringLiteral("1"));
        else if (separatorCell)
            setCellText(grid, row, column, QStringLiteral(","));
        return true;
    }
    if (zoneCell) {
        const int longest = grid == m_grids[0] ? 4 : 3;
        if (key == Qt::Key_Backspace) {
            // A zone cell is never left empty: after the last digit it returns to "0".
            setCellText(grid, row, column, current.size() > 1 ? current.chopped(1) : QStringLiteral("0"));
            return true;
        }
        if (text.size() == 1 && text[0].isDigit()) {
            // The leading zeros go before the length is tested, so typing 5 into "0" gives "5" and
            // not "05".
            while (current.startsWith(QLatin1Char('0')))
                current.remove(0, 1);
            if (current.size() >= longest) {
                QApplication::beep();
                return true;
            }
            current += text;
            while (current.size() > 1 && current.startsWith(QLatin1Char('0')))
                current.remove(0, 1);
            setCellText(grid, row, column, current);
            return true;
        }
        // Other characters are swallowed. Keys without text, such as the arrows, go on to the
        // table.
        return !text.isEmpty();
    }
    if (factorCell) {
        if (key == Qt::Key_Backspace) {
            // Unlike a zone, a factor may become empty, so that a new one can be typed from the
            // start.
            setCellText(grid, row, column, current.size() > 1 ? current.chopped(1) : QString());
            return true;
        }
        if (text.size() != 1)
            return false;
        const bool separator = text == QLatin1String(",") || text == QLatin1String(".");
        if (!separator && !text[0].isDigit())
            return true;
        // Ten characters at most, the width reserved for this column.
        if (current.size() > 9) {
            QApplication::beep();
            return true;
        }
        // Comma and point both write the local decimal mark, whichever the keyboard offers.
        const QString mark = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator;
        current += separator ? mark : text;
        // Only the first mark stays. Another comma typed behind "1,5" gives "1,5,", of which "1,"
        // is kept and the rest loses its mark, so it is "1,5" again.
        const qsizetype first = current.indexOf(mark);
        if (first >= 0)
            current = current.left(first + 1) + current.mid(first + 1).remove(mark);
        // A factor begun with a comma reads "0,".
        if (current.startsWith(QLatin1Char(',')))
            current.prepend(QLatin1Char('0'));
        setCellText(grid, row, column, current);
        return true;
    }
    // Any character flips between comma and point, so the cell can hold nothing else by typing.
    if (separatorCell && !text.isEmpty()) {
        setCellText(grid, row, column, current == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(","));
        return true;
    }
    // Text typed on a caption would start the table's own search and move the current cell; Tab
    // and Enter keep their usual meaning.
    return !text.isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Return && key != Qt::Key_Enter;
}

bool ConverterWindow::event(QEvent *event)
{
    // Handled first, so that the layout is up to date when its height is asked below.
    const bool handled = QDialog::event(event);
    // A wrapped label that needs more lines (the target folder beside a
    // wider source) makes the window taller instead of being cut.
    if (event->type() == QEvent::LayoutRequest && layout()) {
        // The height the layout needs at the present width. The window only grows here, so a size
        // the user has made larger is kept.
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}

// Sees the events of the grids, the preview and some text fields before they do. It ties the two
// halves together: a grid with the focus shows its zone in the preview, and a selection in the
// preview goes back to the grid used last.
bool ConverterWindow::eventFilter(QObject *watched, QEvent *event)
{
    for (QTableWidget *grid : m_grids) {
        if (watched != grid)
            continue;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A key used by gridKey stops here; any other reaches the table.
            if (gridKey(grid, key->key(), key->text(), key->modifiers()))
                return true;
        } else if (event->type() == QEvent::FocusIn) {
            m_lastGrid = grid;
            showZone(grid);
        } else if (event->type() == QEvent::FocusOut) {
            m_lastGrid = grid;
        }
    }
    if (watched == m_preview) {
        if (event->type() == QEvent::FocusIn) {
            m_preview->setFixedHeight(2950 / kTwips / 2);
        } else if (event->type() == QEvent::FocusOut) {
            m_preview->setFixedHeight(2205 / kTwips / 2);
            // Takes over a selection made with the keyboard, for which there is no mouse release.
            takeSelection();
        }
    }
    if (watched == m_preview->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_preview->setFixedHeight(2950 / kTwips / 2);
        } else if (event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The marked characters become the zone of the field being set.
            takeSelection();
            // The filter runs before the preview has dealt with the release itself, so height and
            // focus change only afterwards, when the event loop is reached again.
            QTimer::singleShot(0, this, [this] {
                m_preview->setFixedHeight(2205 / kTwips / 2);
                m_lastGrid->setFocus();
            });
        }
    }
    if (watched == m_supplier && event->type() == QEvent::FocusOut)
        m_supplierWarned = false;
    if ((watched == m_baseDate || watched == m_dateZones[0] || watched == m_dateZones[1])
        && event->type() == QEvent::FocusOut) {
        // The check may open a message and move the focus, so it waits until the present change of
        // focus is over. Leaving one of the two zone fields also checks the base date.
        QTimer::singleShot(0, this, [this] { baseDateIsValid(true); });
    }
    return QDialog::eventFilter(watched, event);
}

// With `warn` the user is told and put back into the field; without it only the answer is given.
bool ConverterWindow::baseDateIsValid(bool warn)
{
    if (baseDateOf(m_baseDate->text()).isValid())
        return true;
    if (warn) {
        showMessage(msg(3850), MessageIcon::Exclamation);
        m_baseDate->setFocus();
    }
    return false;
}

// --- Source, format, target, currency -------------------------------------------------

void ConverterWindow::chooseSource()
{
    FileRequest request;
    request.title = msg(6142);
    request.filter = QStringLiteral("*.*");
    // Starts in the folder of the present source, or in DataPath when there is none yet.
    request.folder = m_sourceFolder->text().trimmed().isEmpty() ? DataPath : m_sourceFolder->text().trimmed();
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString path = chosen->trimmed();
    // Remembered so that saveDefinition can propose a name: after "tarif.csv" a saved definition
    // becomes "tarif.CNV" unless another name is given.
    m_lastFileName = path;
    m_sourceFolder->setText(FolderOfPath(path));
    m_sourceName->setText(FileNameOfPath(path));
    m_preview->clear();
    // The empty label is what makes runConversion ask for a format. m_format itself is kept, so
    // the format dialog opens with the last choices.
    m_formatLabel->clear();
    m_stage.reset();
    m_stageReady = false;
    m_fileButtons[1]->setFocus();
}

// Asks for the format and builds the stage at once. A cancelled dialog changes nothing; a stage
// that fails leaves m_stageReady false, and the run tries again.
void ConverterWindow::chooseFormat()
{
    SourceFormatDialog dialog(m_format, this);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    raise();
    if (!confirmed)
        return;
    m_format = dialog.format();
    m_formatLabel->setText(sourceKindName(m_format.kind));
    BuildAsciiStage();
}

void ConverterWindow::chooseTargetFolder()
{
    // Takes the window off the top so that the folder dialog is not covered. Qt hides a window
    // when its flags change, hence the show().
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    SetDirectories folders(this);
    folders.exec();
    raise();
    // Read again from PathIndex and PathTable after the folder dialog is closed.
    setTargetFolderLabel();
}

void ConverterWindow::addCurrency()
{
    QString proposed;
    // Asks until the code has exactly three characters and offers the refused text again. Cancel
    // or an empty answer ends it without a change.
    for (;;) {
        const std::optional<QString> answer = prompts().inputText(msg(2416), msg(4761), proposed.toUpper());
        if (!answer || answer->isEmpty())
            return;
        proposed = *answer;
        if (answer->size() == 3)
            break;
        showMessage(msg(6498), MessageIcon::Critical);
    }
    const QString code = proposed.toUpper();
    if (m_combos[0]->findText(code) >= 0) {
        showMessage(msg(4059) + QLatin1Char(' ') + code + QLatin1Char(' ') + msg(2715), MessageIcon::Exclamation);
        return;
    }
    // The list is rebuilt to keep it sorted, which loses the choice, so the new code is selected
    // afterwards.
    QStringList codes;
    for (int i = 0; i < m_combos[0]->count(); ++i)
        codes << m_combos[0]->itemText(i);
    codes << code;
    codes.sort();
    m_combos[0]->clear();
    m_combos[0]->addItems(codes);
    m_combos[0]->setCurrentText(code);
    // The whole list is written, built-in codes too; the constructor skips those it has already.
    writeAddedCurrencies(currencyListPath(), codes);
}

// --- The commands ---------------------------------------------------------------------

void ConverterWindow::editCodeTable(int index)
{
    CodeTable &table = index == 0 ? m_discountTable : m_unitTable;
    const QString handOff = definitionHandOffPath();
    writeCodeTableHandOff(handOff, table);
    // The table serves only a field without a zone.
    bool zoned = false;
    if (index == 0) {
        // A discount has one zone, a unit two, so the unit needs all four columns compared.
        // Anything but "0" in one of them counts as a zone.
        zoned = cellText(m_grids[1], Discount, 1) != QLatin1String("0")
            || cellText(m_grids[1], Discount, 3) != QLatin1String("0");
    } else {
        for (int column : kTextZoneColumns)
            zoned = zoned || cellText(m_grids[0], Unit, column) != QLatin1String("0");
    }
    if (zoned) {
        showMessage(msg(index == 0 ? 6853 : 6854), MessageIcon::Exclamation);
        return;
    }
    CodeTableDialog dialog(index == 0 ? CodeTableKind::Discounts : CodeTableKind::Units, handOff, this);
    dialog.exec();
    raise();
    // Read into a copy first, which then replaces the member the reference stands for.
    CodeTable read = table;
    readCodeTableHandOff(handOff, read);
    table = read;
}

// Checks the settings, then settles what happens to an existing target, and starts the import
// last. A return before the import window leaves the target's articles as they were, and refusals
// put the focus on the control to correct where there is one.
void ConverterWindow::runConversion()
{
    // 1-7: everything the run needs is there.
    if (!baseDateIsValid(true))
        return;
    // The label reads "01 - " and the path. Four characters are cut off and the blank that remains
    // goes with trimmed(), so the number must keep two digits.
    const QString folder = m_targetFolder->text().mid(4, 127).trimmed();
    QString joined = folder + m_targetFile->text().trimmed();
    if (!CheckFolderValidity(joined, QStringLiteral(".KZB"))) {
        m_targetFile->setFocus();
        return;
    }
    // The order of the rows is the order of the questions: the first thing missing is named and
    // its control gets the focus.
    struct Check
    {
        bool missing;
        int message;
        QWidget *focus;
    } checks[] = {
        {m_sourceName->text().trimmed().isEmpty(), 4224, m_fileButtons[0]},
        {m_sourceFolder->text().trimmed().isEmpty(), 4036, m_fileButtons[0]},
        {m_formatLabel->text().trimmed().isEmpty(), 4188, m_fileButtons[1]},
        {m_targetFile->text().trimmed().isEmpty(), 4223, m_targetFile},
        {folder.isEmpty(), 4272, m_fileButtons[2]},
    };
    for (const Check &check : checks) {
        if (check.missing) {
            showMessage(msg(check.message), MessageIcon::Exclamation);
            check.focus->setFocus();
            return;
        }
    }
    // 8: the stage of the present source.
    if (!m_stageReady && !BuildAsciiStage(true)) {
        m_fileButtons[1]->setFocus();
        return;
    }
    // A new user's database folder is made the first time it is used.
    createDefaultDatabaseFolder(folder);
    // 9-11: an existing target is backed up if the user wishes, then merged
    // (after its duplicates are counted) or replaced.
    ConversionDefinition run = definition();
    const QString target = importTargetPath(run);
    bool exists = false;
    // If it cannot be told whether the target exists, the run stops before anything is written
    // there.
    try {
        exists = db::databaseExists(target);
    } catch (const db::Error &) {
        showMessage(msg(4045), MessageIcon::Exclamation);
        return;
    }
    bool purge = false;
    if (exists) {
        // With no must-match option set, all of them are, so the dialog below opens with each one
        // ticked and the user loosens what he wants. The setting goes into m_merge and is kept
        // even when the dialog is cancelled.
        bool anyMustMatch = false;
        for (int option = DescriptionsMustMatch; option <= UserFieldsMustMatch; ++option)
            anyMustMatch = anyMustMatch || m_merge[option];
        if (!anyMustMatch)
            for (int option = DescriptionsMustMatch; option <= UserFieldsMustMatch; ++option)
                m_merge[option] = true;
        if (showMessage(msg(4121) + QLatin1Char(' ') + target + QLatin1Char(' ') + msg(2717), MessageIcon::Question,
                        {}, MessageButtons::YesNo)
            == MessageAnswer::Yes) {
            const QString copy = db::databaseLocation(
                folderOfLocation(target),
                QDateTime::currentDateTime().toString(QStringLiteral("ddhhmmss")) + QStringLiteral(".KZB"));
            try {
                // A user who asked for a backup gets no run without one: if copying fails, the
                // method ends here.
                db::copyDatabase(target, copy);
            } catch (const db::Error &) {
                showMessage(msg(5599) + QLatin1Char('\n') + msg(6672) + QLatin1Char(' ') + folder,
                            MessageIcon::Exclamation);
                return;
            }
            showMessage(msg(4121) + QLatin1Char(' ') + target + QLatin1Char(' ') + msg(781) + QLatin1Char(' ') + copy,
                        MessageIcon::Information);
        }
        MergeOptionsDialog options(m_merge, this);
        options.exec();
        raise();
        if (options.canceled())
            return;
        // Kept in the window, so that saving the definition after the run includes these answers.
        // `run` was collected before the dialog and therefore needs them separately.
        m_merge = options.flags();
        run.merge = m_merge;
        if (mergesIntoPrevious(m_merge)) {
            if (purgesBeforeMerge(m_merge)) {
                // Works on the target as it is before the import. Cancelling it gives up the whole
                // run.
                PurgeWindow purgeWindow(target, m_merge, this);
                purgeWindow.exec();
                raise();
                if (purgeWindow.purgeCancelled())
                    return;
                // Only when duplicates were marked is the import asked to purge them.
                purge = purgeWindow.markedCount() > 0;
            }
        }
        // A database that nothing is kept from is replaced by the run itself,
        // which gives it back if the run is cancelled or fails.
    }
    // 12-13: the definition handed to the import.
    const QString handOff = definitionHandOffPath();
    // Removed first, so that after a failed write no definition of an earlier run is lying there.
    QFile::remove(handOff);
    if (!writeConversionDefinition(handOff, run)) {
        showMessage(msg(5599) + QLatin1Char('\n') + handOff, MessageIcon::Exclamation);
        return;
    }
    // Read back from the file, so the import works with the definition as it was written and not
    // with the one in memory.
    ConversionDefinition handed = run;
    readConversionDefinition(handOff, handed);
    ImportRequest request;
    request.definition = handed;
    request.purgeDuplicates = purge;
    ImportWindow window(request, this);
    // Does the import and returns when that window closes; the converter stays open for another
    // run.
    window.exec();
    raise();
}

namespace {

// The path of a definition file chosen in a file dialog: a name starting
// with "." is none; ".CNV" is added when missing, and a saved name keeps
// only what stands before its first ".". Empty when there is no name.
QString definitionFilePath(const QString &chosen, bool saving)
{
    QString name = FileNameOfPath(chosen.trimmed());
    if (name.startsWith(QLatin1Char('.')) || name.isEmpty())
        return {};
    // When saving, "tarif.csv" and "tarif.old.cnv" both become "tarif.CNV". When loading,
    // "tarif.cnv" stays as it is and "tarif" becomes "tarif.CNV".
    if (saving)
        name = name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".CNV");
    else if (!name.right(4).toUpper().endsWith(QLatin1String(".CNV")))
        name += QStringLiteral(".CNV");
    return FolderOfPath(chosen.trimmed()) + name;
}

} // namespace

// Fills the window from a saved definition and drops the stage, which belonged to the earlier
// settings. Reading the source again at once is offered, not forced; otherwise the run does it.
void ConverterWindow::loadDefinition()
{
    FileRequest request;
    request.title = msg(1502);
    request.filter = msg(1794);
    request.folder = DataPath;
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen)
        return;
    const QString path = definitionFilePath(*chosen, false);
    if (path.isEmpty())
        return;
    m_lastFileName = path;
    // Starts from what the controls hold now, and the file is read over it.
    ConversionDefinition loaded = definition();
    readConversionDefinition(path, loaded);
    showDefinition(loaded);
    m_stageReady = false;
    m_stage.reset();
    m_preview->clear();
    // Asked only when source, folder and format are all known, as the stage cannot be built
    // without them.
    if (!m_formatLabel->text().isEmpty() && !m_sourceName->text().isEmpty() && !m_sourceFolder->text().isEmpty()) {
        if (showMessage(msg(4189) + QLatin1Char(' ') + sourceKindName(m_format.kind) + QStringLiteral(".\n")
                            + msg(6075),
                        MessageIcon::Question, {}, MessageButtons::YesNo)
            == MessageAnswer::Yes)
            BuildAsciiStage();
    }
}

// Writes the present controls and members to a file of the user's choice. The stage is not needed
// for it, so a definition can be saved before or after a run.
void ConverterWindow::saveDefinition()
{
    FileRequest request;
    request.title = msg(2391);
    request.filter = msg(1794);
    request.folder = DataPath;
    // Proposes the name of the file last chosen, be it a definition or a source.
    request.fileName = FileNameOfPath(m_lastFileName);
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen)
        return;
    const QString path = definitionFilePath(*chosen, true);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the same name is proposed again after a failure.
    m_lastFileName = path;
    if (!writeConversionDefinition(path, definition()))
        showMessage(msg(5599) + QLatin1Char('\n') + path, MessageIcon::Exclamation);
}

// Gives up the stage reader when the window closes and not only when it is destroyed.
void ConverterWindow::closeEvent(QCloseEvent *event)
{
    m_stage.reset();
    QDialog::closeEvent(event);
}

} // namespace kz::maint
