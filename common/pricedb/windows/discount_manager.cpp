/*
 * Runs the dialog in which discount databases are listed, shown, edited, imported, exported and
 * printed, and creates the discount file when there is none yet. ManageDiscounts finds or makes
 * the file and opens the dialog, whose list drives the rest: choosing an item makes
 * ShowDiscountDatabase read its header, set the buttons and have fillGrid load its families into
 * sheet 1 of m_book. The code shown, the kind of database and the families as read stay in
 * members, and RecordDiscounts pairs those families with the grid rows by position, so they must
 * change together. Unsaved grid edits are marked by button 1 being enabled, which is why that is
 * checked before another database takes over the grid. The captions of buttons 7 and 13 also carry
 * state and are compared in the code.
 */
#include "discount_manager.h"

#include "common/databases/price_databases.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

using namespace db;

namespace {

// The grid holds every family of the database shown from row 3; a private
// database's grid has free rows below its families for new ones, down to row
// 1000 at least.
constexpr int kFirstRow = 3, kLastRow = 1000, kSpareRows = 500;
// Columns count from 1. An exported file keeps this layout, and ImportDiscountGrid reads columns
// 2, 5 and 3 of its source by number, so moving a column here means changing the import as well.
constexpr int kCodeColumn = 1, kFamilyColumn = 2, kRateColumn = 3, kBeforeColumn = 4, kLabelColumn = 5,
              kPriceLabelColumn = 6;
// Light green behind the columns of a supplier's grid that cannot be edited, apart from the code
// column, which is locked but left unshaded.
constexpr QRgb kShade = qRgb(192, 255, 192);
// Data kept on column 0 of each list item. The code role is what ShowDiscountDatabase and
// DeletePrivateDatabase use to find the database, so the visible name can be formatted freely.
constexpr int kCodeRole = Qt::UserRole, kSupplierRole = Qt::UserRole + 1, kPictureRole = Qt::UserRole + 2;

// Column widths of the grid in characters.
constexpr double widthOf(int units)
{
    // Widths are given in 256ths of a character: 3600 becomes 14.0625 characters.
    return units / 256.0;
}

QString dateText(double serial)
{
    return dateOfSerial(serial).toString(QStringLiteral("dd/MM/yyyy"));
}

// A value outside the four cases falls through the switch and gets an empty icon.
QIcon pictureIcon(DiscountPicture picture)
{
    QStyle *style = QApplication::style();
    switch (picture) {
    case DiscountPicture::Editable: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case DiscountPicture::Installed: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case DiscountPicture::Outdated: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case DiscountPicture::Missing: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    }
    return {};
}

QString folderNine()
{
    return withSlash(PathTable.value(9).trimmed());
}

} // namespace

// Builds the widgets and the two heading rows but opens no database. That is left to openingCheck,
// which the timer at the end starts, so until then the list and all buttons except 2 and 9 stay
// disabled.
RemisesManager::RemisesManager(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RemisesManager"));
    m_baseCaption = msg(3035);
    setWindowTitle(m_baseCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // The list of discount databases.
    auto *listFrame = new QGroupBox(msg(1261), this);
    m_list = new QTreeWidget(listFrame);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setColumnWidth(0, 220);
    m_list->setEnabled(false);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(m_list);

    // Buttons are numbered from 1 to 14 and index 0 is left unused, so a number in m_buttons, in
    // the captions table and in the object name means the same button. Auto-default is off so that
    // Enter in a text box does not press one of them.
    for (int n = 1; n <= 14; ++n) {
        m_buttons[size_t(n)] = new QPushButton(this);
        m_buttons[size_t(n)]->setAutoDefault(false);
        m_buttons[size_t(n)]->setObjectName(QStringLiteral("Command%1").arg(n));
    }
    const int captions[15] = {0, 232, 374, 192, 1297, 226, 285, 466, 454, 330, 208, 279, 242, 7261, 7282};
    for (int n = 1; n <= 14; ++n)
        m_buttons[size_t(n)]->setText(msg(captions[n]));
    auto *buttons = new QGridLayout;
    // Button numbers by row and column of the layout. Buttons 13 and 14 are absent because they
    // belong to the panel of a private database.
    const int order[3][4] = {{9, 10, 11, 12}, {3, 4, 5, 8}, {1, 6, 2, 7}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            buttons->addWidget(m_buttons[size_t(order[r][c])], r, c);

    auto *left = new QVBoxLayout;
    left->addWidget(listFrame, 1);
    left->addLayout(buttons);

    // The header of a supplier database, the panel of a private one, or the
    // notice of a code without header.
    m_rightFrame = new QGroupBox(msg(2232), this);
    m_right = new QStackedWidget(m_rightFrame);
    m_headerSheet = new QTableWidget(17, 2, m_right);
    m_headerSheet->horizontalHeader()->hide();
    m_headerSheet->verticalHeader()->hide();
    m_headerSheet->horizontalHeader()->setStretchLastSection(true);
    m_headerSheet->setColumnWidth(0, 200);
    m_headerSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Message numbers of the row titles, where 0 leaves the title blank. Rows 8, 11 and 16,
    // counted from 1, are spacers, and showSupplierHeader fills the second column by the same row
    // numbers.
    const int labels[17] = {4977, 6445, 5958, 2052, 4898, 1335, 5498, 0, 1207, 1922, 0, 4993, 868, 6259, 6257, 0, 1658};
    for (int r = 0; r < 17; ++r) {
        m_headerSheet->setItem(r, 0, new QTableWidgetItem(labels[r] ? msg(labels[r]) : QString()));
        m_headerSheet->setItem(r, 1, new QTableWidgetItem);
    }
    m_panel = new QWidget(m_right);
    m_name = new QLineEdit(m_panel);
    m_name->setMaxLength(39); // with " [MMYY].KZB" the stored name holds at most 50
    m_code = new QLineEdit(m_panel);
    m_code->setMaxLength(2);
    m_code->setMaximumWidth(60);
    // The filter sees each key before the box does, which lets eventFilter turn small letters into
    // capitals and refuse other characters.
    m_code->installEventFilter(this);
    m_month = new QComboBox(m_panel);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(MonthNameOfTag(month));
    m_year = new QComboBox(m_panel);
    // The list index is the year minus 2000, which showPrivatePanel and RecordDatabaseHeader rely
    // on. Index 24 is 2024, so a different first year has to be changed in all three places.
    for (int year = 2000; year <= 2050; ++year)
        m_year->addItem(QString::number(year));
    m_origin = new QLineEdit(m_panel);
    m_origin->setMaxLength(50);
    m_comment = new QLineEdit(m_panel);
    m_comment->setMaxLength(250);
    auto *when = new QHBoxLayout;
    when->addWidget(m_month);
    when->addWidget(new QLabel(msg(7260), m_panel));
    when->addWidget(m_year);
    when->addStretch();
    auto *form = new QFormLayout(m_panel);
    form->addRow(msg(7269), m_name);
    form->addRow(msg(7258), m_code);
    form->addRow(msg(7259), when);
    form->addRow(msg(5958), m_origin);
    form->addRow(msg(1656), m_comment);
    // Putting buttons 13 and 14 into the panel's layout makes them children of the panel, so they
    // are visible only while that page of the stack is.
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addWidget(m_buttons[13]);
    panelButtons->addWidget(m_buttons[14]);
    form->addRow(QString(), panelButtons);
    m_missing = new QLabel(msg(2443), m_right);
    m_missing->setAlignment(Qt::AlignCenter);
    m_missing->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 12pt"));
    m_right->addWidget(m_headerSheet);
    m_right->addWidget(m_panel);
    m_right->addWidget(m_missing);
    auto *rightLayout = new QVBoxLayout(m_rightFrame);
    rightLayout->addWidget(m_right);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addWidget(m_rightFrame, 3);

    // The discount grid.
    auto *gridFrame = new QGroupBox(msg(6225), this);
    m_grid = new sheet::SheetView(gridFrame);
    m_grid->setObjectName(QStringLiteral("DiscountGrid"));
    // The view works directly on the dialog's own workbook, so what is written to m_book is what
    // the grid shows after a refresh. As its listener, the dialog receives the key, edit and focus
    // calls handled further down.
    m_grid->setWorkbook(&m_book);
    m_grid->setListener(this);
    const int headings[6] = {7278, 7279, 7280, 7281, 2772, 2771};
    for (int c = 1; c <= 6; ++c)
        m_book.setText(1, 2, c, msg(headings[c - 1]));
    m_book.changeFormat(1, sheet::Area{2, 1, 2, 6}, [](sheet::CellFormat &format) { format.bold = true; });
    // Row 1 is kept but hidden. The headings are in row 2 and the families start in row 3, and the
    // first two rows are frozen together.
    m_book.setRowsHidden(1, 1, 1, true);
    for (int c = 1; c <= 6; ++c)
        m_book.setColumnWidth(1, c, c, c >= 5 ? 40 : 16);
    m_book.setMaxColumn(1, 6);
    m_book.setMaxRow(1, 2);
    sheet::SheetDisplay display = m_grid->display();
    display.frozenRows = 2;
    m_grid->setDisplay(display);
    auto *gridLayout = new QVBoxLayout(gridFrame);
    gridLayout->addWidget(m_grid);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 5);
    layout->addWidget(gridFrame, 4);

    m_right->setCurrentWidget(m_headerSheet);
    m_buttons[9]->setEnabled(true);
    for (int n : {1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14})
        m_buttons[size_t(n)]->setEnabled(false);

    connect(m_buttons[1], &QPushButton::clicked, this, &RemisesManager::RecordDiscounts);
    connect(m_buttons[2], &QPushButton::clicked, this, &RemisesManager::reject);
    connect(m_buttons[3], &QPushButton::clicked, this, &RemisesManager::CopyDiscountCells);
    connect(m_buttons[4], &QPushButton::clicked, this, &RemisesManager::PasteDiscountCells);
    connect(m_buttons[5], &QPushButton::clicked, this, &RemisesManager::ClearDiscountCells);
    connect(m_buttons[6], &QPushButton::clicked, this, &RemisesManager::PrintDiscountGrid);
    connect(m_buttons[7], &QPushButton::clicked, this, &RemisesManager::ToggleFamiliesView);
    connect(m_buttons[8], &QPushButton::clicked, this, &RemisesManager::CarryRatesForward);
    connect(m_buttons[9], &QPushButton::clicked, this, &RemisesManager::NewPrivateDatabase);
    connect(m_buttons[10], &QPushButton::clicked, this, &RemisesManager::DeletePrivateDatabase);
    connect(m_buttons[11], &QPushButton::clicked, this, &RemisesManager::ImportDiscountGrid);
    connect(m_buttons[12], &QPushButton::clicked, this, &RemisesManager::ExportDiscountGrid);
    connect(m_buttons[13], &QPushButton::clicked, this, &RemisesManager::RecordDatabaseHeader);
    connect(m_buttons[14], &QPushButton::clicked, this, &RemisesManager::CancelNewDatabase);
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { ShowDiscountDatabase(); });
    // Clicks and keyboard moves both lead to ShowDiscountDatabase. The m_filling flag silences
    // this signal while the code itself clears the list or sets the current item, because those
    // places call ShowDiscountDatabase themselves when the database is to be shown.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        if (!m_filling && current && previous && current != previous)
            ShowDiscountDatabase();
    });
    // These signals come from the user's own input and not from setText or setCurrentIndex, so
    // filling the panel from a stored header does not enable button 13.
    for (QLineEdit *box : {m_name, m_code, m_origin, m_comment})
        connect(box, &QLineEdit::textEdited, this, &RemisesManager::panelChanged);
    for (QComboBox *box : {m_month, m_year})
        connect(box, &QComboBox::activated, this, &RemisesManager::panelChanged);

    resize(1000, 680);
    // The check runs from the event loop after a short delay, when exec is already running.
    // Rejecting the dialog from the constructor would have no effect, since exec would still show
    // it afterwards.
    QTimer::singleShot(250, this, &RemisesManager::openingCheck);
}

RemisesManager::~RemisesManager()
{
    closeFile();
}

// Closes the shared file if it is open and swallows errors, because the destructor calls this and
// an exception leaving a destructor ends the program. FillDiscountList calls it too, before
// opening the file again.
void RemisesManager::closeFile()
{
    try {
        if (m_file.isOpen())
            m_file.close();
    } catch (const Error &) {
    }
}

// Decides whether the dialog can stay open. It closes the dialog when there is no discount file,
// when the file holds a listofprojects table, or when FillDiscountList could not open it. It calls
// QDialog::reject directly, since nothing has been edited yet and the question about pending
// changes is not needed.
void RemisesManager::openingCheck()
{
    m_path = discountDatabasePath();
    if (m_path.isEmpty()) {
        showMessage(msg(3507) + QLatin1Char(' ') + folderNine() + QStringLiteral("Remises.rem\n\n") + msg(6685),
                    MessageIcon::Critical);
        QDialog::reject();
        return;
    }
    try {
        Database probe = Workspace::defaultWorkspace().openDatabase(m_path, {false, true, {}});
        const bool contextual = probe.hasTable(QStringLiteral("listofprojects"));
        // The probe is closed before the result is used, and FillDiscountList then opens the file
        // again for the whole session.
        probe.close();
        if (contextual) {
            showMessage(msg(7421), MessageIcon::Critical);
            QDialog::reject();
            return;
        }
    } catch (const Error &) {
        // FillDiscountList reports what cannot be opened.
    }
    FillDiscountList();
    if (m_openFailed) {
        QDialog::reject();
        return;
    }
    m_list->setEnabled(true);
    m_list->setFocus();
    // From here on gotFocus may enable the copy, paste and clear buttons.
    m_listReady = true;
}

// Answers from the rights read at the last FillDiscountList. The commands that create, delete,
// import or carry forward ask for the rights afresh instead.
bool RemisesManager::mayWrite() const
{
    return !m_readOnly;
}

// Rebuilds the list from the file: it reads the rights again, reopens the file in the matching
// mode, adds one item per database and shows the first. Failure to open is reported through
// m_openFailed, which openingCheck tests. Callers that want another item selected have to select
// it afterwards.
void RemisesManager::FillDiscountList()
{
    m_openFailed = false;
    // Clearing the list can change its current item, and the flag keeps that from loading a
    // database halfway through the rebuild.
    m_filling = true;
    m_list->clear();
    m_filling = false;
    // The rights must be known before the file is opened, because they choose read-only mode
    // below.
    m_readOnly = GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) == QLatin1String("RO");
    setWindowTitle(m_readOnly ? m_baseCaption + QLatin1Char(' ') + msg(498) : m_baseCaption);
    closeFile();
    QList<DiscountDatabaseEntry> entries;
    try {
        OpenOptions options;
        options.readOnly = m_readOnly;
        m_file = m_workspace.openDatabase(m_path, options);
        entries = listDiscountDatabases(m_file, folderNine());
    } catch (const Error &error) {
        showMessage(msg(3361) + QLatin1Char(' ') + folderNine() + QStringLiteral("Remises.rem\n") + msg(1078)
                        + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        m_openFailed = true;
        return;
    }
    // A Header table that is empty or cannot be read counts as no databases at all. Only buttons 2
    // and 9 remain usable then, so the user can leave or create a first private database.
    bool anyHeader = false;
    try {
        anyHeader = m_file.openTable(QStringLiteral("Header")).recordCount() > 0;
    } catch (const Error &) {
    }
    if (!anyHeader) {
        for (int n = 1; n <= 14; ++n)
            m_buttons[size_t(n)]->setEnabled(n == 2 || n == 9);
        m_grid->setEnabled(false);
        m_headerSheet->setEnabled(false);
        clearGridData();
        return;
    }
    m_grid->setEnabled(true);
    m_headerSheet->setEnabled(true);
    m_filling = true;
    for (const DiscountDatabaseEntry &entry : entries) {
        auto *item = new QTreeWidgetItem(m_list, {entry.name, entry.dateText});
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setIcon(0, pictureIcon(entry.picture));
        item->setData(0, kCodeRole, entry.code);
        item->setData(0, kSupplierRole, entry.supplier);
        item->setData(0, kPictureRole, int(entry.picture));
    }
    m_filling = false;
    if (m_list->topLevelItemCount() > 0) {
        // The first item is made current silently and then shown by an explicit call, so it is
        // loaded once and not a second time through the signal.
        m_filling = true;
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_filling = false;
        ShowDiscountDatabase();
    }
    m_list->setFocus();
    m_buttons[6]->setEnabled(true);
}

// Offers to record unsaved grid edits, with the enabled state of button 1 as the flag for them.
// Answering anything but Yes drops the flag, so the same edits are not asked about again. It uses
// m_shownCode and the grid as they stand, and so has to run before either is replaced.
void RemisesManager::askToRecordPending()
{
    if (!m_buttons[1]->isEnabled())
        return;
    if (showMessage(msg(2400) + QLatin1Char(' ') + m_shownCode + QStringLiteral(" ?"), MessageIcon::Information, {},
                    MessageButtons::YesNo)
        == MessageAnswer::Yes)
        RecordDiscounts();
    else
        setChanged(false);
}

// Shows the database of the current list item: it settles pending edits, reads the header and
// chooses one of three pages, then loads the grid. It is also the way to reload the same database,
// as the view toggle and the carrying forward of rates do.
void RemisesManager::ShowDiscountDatabase()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // This has to come before m_shownCode and m_privateShown change. RecordDiscounts reads both,
    // so a later call would record the old grid's rows under the code of the newly chosen
    // database.
    askToRecordPending();
    setChanged(false);
    m_buttons[8]->setEnabled(false);
    m_buttons[11]->setEnabled(false);
    m_buttons[12]->setEnabled(true);
    m_shownCode = item->data(0, kCodeRole).toString();
    // The caption 7261 marks button 13 as changing an existing header. Without this reset,
    // RecordDatabaseHeader would still take the panel for a new database after one had been
    // created.
    m_buttons[13]->setText(msg(7261));
    m_buttons[10]->setEnabled(false);
    std::optional<DiscountHeader> header;
    try {
        header = readDiscountHeader(m_file, m_shownCode);
    } catch (const Error &) {
    }
    // No header, or one that cannot be read, leaves only the notice on the right and hides the
    // grid, so nothing can be typed for such a code.
    if (!header) {
        m_right->setCurrentWidget(m_missing);
        m_grid->hide();
        return;
    }
    m_grid->show();
    const bool supplier = header->isSupplier();
    if (supplier) {
        showSupplierHeader(*header, DiscountPicture(item->data(0, kPictureRole).toInt()));
        m_rightFrame->setTitle(msg(2232));
        m_privateShown = false;
        m_buttons[7]->setEnabled(true);
        m_buttons[8]->setEnabled(true);
    } else {
        showPrivatePanel(*header);
        m_rightFrame->setTitle(msg(7270));
        // The full view exists for supplier databases alone. Left on, it would make applyView hide
        // the rate column of a private database.
        m_fullView = false;
        m_privateShown = true;
        m_buttons[7]->setEnabled(false);
        m_buttons[13]->setEnabled(false);
        m_buttons[14]->setEnabled(false);
        m_list->setEnabled(true);
        m_grid->setEnabled(true);
        m_buttons[6]->setEnabled(true);
        m_buttons[9]->setEnabled(true);
        if (mayWrite()) {
            m_buttons[10]->setEnabled(true);
            m_buttons[11]->setEnabled(true);
        }
    }
    fillGrid(supplier);
    m_list->setFocus();
}

// Fills the second column of the header sheet. Row numbers here count from 1 and are shifted to
// the widget's count from 0 inside the small set function.
void RemisesManager::showSupplierHeader(const DiscountHeader &header, DiscountPicture picture)
{
    m_right->setCurrentWidget(m_headerSheet);
    auto set = [this](int row, const QString &text, QColor colour = Qt::black) {
        QTableWidgetItem *item = m_headerSheet->item(row - 1, 1);
        item->setText(text);
        item->setForeground(colour);
    };
    set(1, header.databaseName);
    set(2, msg(7277));
    set(3, header.origin);
    set(4, QString());
    set(5, header.numTarif);
    set(6, header.numCatalogue);
    set(7, header.expiryDate == 0 ? msg(4909) : dateText(header.expiryDate));
    if (picture == DiscountPicture::Outdated)
        set(9, msg(7283), Qt::red);
    else if (picture == DiscountPicture::Missing)
        set(9, msg(7284), Qt::blue);
    else
        set(9, msg(7285));
    set(10, dateText(header.dataDate));
    set(12, header.supplierName);
    set(13, header.address);
    set(14, header.telephone);
    set(15, header.fax);
    set(17, header.comment);
    // This call counts rows from 0, so 16 is row 17, the comment, which may need several lines.
    m_headerSheet->resizeRowToContents(16);
    m_headerSheet->scrollToTop();
}

// Loads the header of a private database into the panel. The fields are editable only with write
// rights, and button 13 stays off until the user changes one.
void RemisesManager::showPrivatePanel(const DiscountHeader &header)
{
    m_right->setCurrentWidget(m_panel);
    m_name->setText(header.supplierName.trimmed());
    // The box holds just the last two characters of the code, trimmed and in capitals: a code
    // "PR7a" is shown as "7A".
    m_code->setText(header.supplierCode.trimmed().toUpper().right(2));
    m_origin->setText(header.origin);
    m_comment->setText(header.comment);
    // Month and year are not read from a field of their own but from the database name. A name
    // dated March 2024 selects month index 2 and year index 24.
    if (const std::optional<DatedName> dated = readDatedDatabaseName(header.databaseName)) {
        m_month->setCurrentIndex(dated->month - 1);
        if (dated->year >= 2000 && dated->year <= 2050)
            m_year->setCurrentIndex(dated->year - 2000);
    }
    setPanelEnabled(mayWrite());
}

void RemisesManager::setPanelEnabled(bool enabled)
{
    // The fields are of different widget classes, so the list needs its type spelled out; a plain
    // braced list would not compile.
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_code, m_month, m_year, m_origin, m_comment})
        field->setEnabled(enabled);
}

// Empties the data rows and everything that describes them, leaving the two heading rows. With
// m_familiesRead false, RecordDiscounts refuses to run until families have been read again.
void RemisesManager::clearGridData()
{
    // Formatting can reach further down than the last filled cell, and pasted or imported text may
    // do so too, so the larger of the two limits is cleared. The lower bound keeps the area valid
    // when the grid is empty.
    const int last = std::max({m_gridLastRow, m_book.lastRow(1), kFirstRow});
    m_book.clearRange(1, sheet::Area{kFirstRow, 1, last, 6}, sheet::ClearKind::All);
    // Rows hidden for one supplier must be shown again, or families of the next database would
    // land in hidden rows.
    m_book.setRowsHidden(1, kFirstRow, last, false);
    m_book.setMaxRow(1, 2);
    m_shownFamilies.clear();
    m_familiesRead = false;
    m_grid->refresh();
}

// Sets shading and locks for a range of rows. All six columns are locked and unshaded first, then
// the editable ones are opened: the rate alone for a supplier, columns 2 to 6 for a private
// database. Protection is lifted meanwhile and put back as it was, so the import can call this on
// a protected sheet.
void RemisesManager::formatGridRows(bool supplier, int firstRow, int lastRow)
{
    const bool wasProtected = m_book.isSheetProtected(1);
    m_book.setSheetProtected(1, false);
    const sheet::Area data{firstRow, 1, lastRow, 6};
    m_book.changeFormat(1, data, [](sheet::CellFormat &format) {
        format.locked = true;
        format.pattern = 0;
    });
    if (supplier) {
        for (int c : {kFamilyColumn, kBeforeColumn, kLabelColumn, kPriceLabelColumn})
            m_book.changeFormat(1, sheet::Area{firstRow, c, lastRow, c}, [](sheet::CellFormat &format) {
                format.pattern = 1;
                format.patternForeground = kShade;
            });
        m_book.changeFormat(1, sheet::Area{firstRow, kRateColumn, lastRow, kRateColumn},
                            [](sheet::CellFormat &format) { format.locked = false; });
    } else {
        m_book.changeFormat(1, sheet::Area{firstRow, kFamilyColumn, lastRow, kPriceLabelColumn},
                            [](sheet::CellFormat &format) { format.locked = false; });
    }
    m_book.setSheetProtected(1, wasProtected);
}

// Reloads the grid from the file for m_shownCode. The steps depend on their order: clear, set up
// columns, read the families, format as many rows as they need, fill, and finally choose what is
// visible. Repainting is held back so that no half-filled grid appears.
void RemisesManager::fillGrid(bool supplier)
{
    m_grid->setRepaintEnabled(false);
    clearGridData();
    m_book.setSheetProtected(1, false);
    // Widths, hidden columns, shading and protection of the database's kind.
    // Wide enough for the French headings.
    const double supplierWidths[6] = {widthOf(3600), widthOf(3803), widthOf(4600), widthOf(4600), widthOf(11886), widthOf(11886)};
    const double privateWidths[6] = {widthOf(3600), widthOf(3803), widthOf(4600), widthOf(4600), widthOf(14000), widthOf(11886)};
    for (int c = 1; c <= 6; ++c)
        m_book.setColumnWidth(1, c, c, supplier ? supplierWidths[c - 1] : privateWidths[c - 1]);
    // All columns are shown first because the previous database may have hidden others.
    m_book.setColumnsHidden(1, 1, 6, false);
    if (!supplier) {
        m_book.setColumnsHidden(1, kCodeColumn, kCodeColumn, true);
        m_book.setColumnsHidden(1, kBeforeColumn, kBeforeColumn, true);
        m_book.setColumnsHidden(1, kPriceLabelColumn, kPriceLabelColumn, true);
    }
    // The caption names the other view, and ToggleFamiliesView reads it back to decide which way
    // to switch.
    m_buttons[7]->setText(msg(m_fullView ? 397 : 466));
    QList<DiscountFamily> families;
    try {
        families = readDiscountFamilies(m_file, m_shownCode);
        m_familiesRead = true;
    } catch (const Error &error) {
        // Nothing is recorded over families the grid could not show.
        showMessage(msg(3361) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
    }
    const int lastFamilyRow = kFirstRow + int(families.size()) - 1;
    // A supplier's grid ends with its last family. Ten families end in row 12, and a private grid
    // then still reaches row 1000; with 800 families, ending in row 802, it reaches row 1302.
    m_gridLastRow = supplier ? std::max(lastFamilyRow, kFirstRow) : std::max(kLastRow, lastFamilyRow + kSpareRows);
    formatGridRows(supplier, kFirstRow, m_gridLastRow);
    // Protection must be on while the user works, since the locks set above take effect only on a
    // protected sheet.
    m_book.setSheetProtected(1, true);
    int row = kFirstRow;
    for (const DiscountFamily &family : families) {
        m_book.setText(1, row, kCodeColumn, family.code);
        m_book.setText(1, row, kFamilyColumn, family.family);
        m_book.setText(1, row, kLabelColumn, family.discountLabel);
        m_book.setText(1, row, kPriceLabelColumn, family.priceLabel);
        // Three cases are kept apart: a null rate leaves the cell blank, the stored value -1
        // appears as a text, and any other value is written as a number so that RecordDiscounts
        // finds a numeric cell.
        if (family.currentMonth.isNull())
            m_book.setText(1, row, kRateColumn, QString());
        else if (family.currentMonth.toDouble() == -1)
            m_book.setText(1, row, kRateColumn, msg(2439));
        else
            m_book.setNumber(1, row, kRateColumn, family.currentMonth.toDouble());
        if (family.monthBefore.isNull())
            m_book.setText(1, row, kBeforeColumn, QString());
        else
            m_book.setNumber(1, row, kBeforeColumn, family.monthBefore.toDouble());
        // In the short view of a supplier, families without a discount label are hidden but keep
        // their row. The rows therefore still line up with m_shownFamilies when they are recorded.
        if (supplier && !m_fullView && family.discountLabel.trimmed().isEmpty())
            m_book.setRowsHidden(1, row, row, true);
        ++row;
    }
    // Kept as the state before editing. Entry 0 belongs to row 3, entry 1 to row 4 and so on, and
    // recording compares the rows against this list.
    m_shownFamilies = families;
    m_book.setMaxRow(1, supplier ? std::max(row - 1, 2) : m_gridLastRow);
    applyView(supplier);
    m_grid->setRepaintEnabled(true);
    m_grid->refresh();
}

// Freezes, hides and scrolls according to the kind of database and the view. The full view hides
// the two rate columns; the other one puts the cursor on the rate of the first visible family.
void RemisesManager::applyView(bool supplier)
{
    sheet::SheetDisplay display = m_grid->display();
    display.frozenRows = 2;
    display.frozenColumns = supplier ? 2 : 0;
    m_grid->setDisplay(display);
    if (m_fullView) {
        m_book.setColumnsHidden(1, kRateColumn, kBeforeColumn, true);
        m_grid->setActiveCell(kFirstRow, 1);
    } else {
        // For a private database these columns are left alone, since showing them would bring back
        // the month-before column that fillGrid has just hidden.
        if (supplier)
            m_book.setColumnsHidden(1, kRateColumn, kBeforeColumn, false);
        int first = kFirstRow;
        // The upper limit stops the search when every family row is hidden.
        while (first < m_book.maxRow(1) && m_book.isRowHidden(1, first))
            ++first;
        m_grid->setActiveCell(first, kRateColumn);
    }
    // The first two columns are frozen for a supplier, so the scrolling part begins at the rate
    // column.
    m_grid->setTopLeft(kFirstRow, supplier ? kRateColumn : 1);
}

QString RemisesManager::gridEntry(int row, int column) const
{
    return m_book.text(1, row, column);
}

// Returns at least 2, the heading row, so a loop starting at row 3 does nothing on an empty grid.
int RemisesManager::lastGridRow() const
{
    return std::max(m_book.lastRow(1), 2);
}

// Sets or clears the mark for unsaved edits. Without write rights button 1 stays off even when
// edits are reported, and so no question about recording follows. For a user who may write, button
// 8 goes off with the first edit, so rates cannot be carried forward over unsaved ones.
void RemisesManager::setChanged(bool changed)
{
    m_buttons[1]->setEnabled(changed && mayWrite());
    if (changed)
        m_buttons[8]->setEnabled(!mayWrite() && !m_privateShown);
}

void RemisesManager::markChanged()
{
    setChanged(true);
}

// Collects every data row, corrects the rates that are out of range and hands the rows to the
// recording function for the kind of database shown. Rows are added without gaps from row 3 on,
// which keeps them in step with m_shownFamilies. If recording fails, the method returns before
// reloading, so the grid keeps its entries and button 1 stays enabled.
void RemisesManager::RecordDiscounts()
{
    // If the families could not be read, the empty grid says nothing about what is stored, and
    // recording it could overwrite real data.
    if (!m_familiesRead) {
        showMessage(msg(3361) + QLatin1Char(' ') + m_path, MessageIcon::Critical);
        return;
    }
    QList<DiscountGridRow> rows;
    bool reported = false;
    // A private grid is read down to its last free row, since new families may be typed anywhere
    // in it. A supplier's list is fixed and ends with its content.
    const int last = m_privateShown ? m_gridLastRow : lastGridRow();
    for (int row = kFirstRow; row <= last; ++row) {
        DiscountGridRow gridRow;
        gridRow.family = gridEntry(row, kFamilyColumn);
        gridRow.label = gridEntry(row, kLabelColumn);
        std::optional<double> rate;
        // Numeric cells are checked here and typed text goes through rateOfEntry. A number below 0
        // or above 99 becomes -1: 99 is kept, while 99.5 and 100 are not.
        if (m_book.cellType(1, row, kRateColumn) == sheet::CellType::Number) {
            const double typed = m_book.number(1, row, kRateColumn);
            rate = typed < 0 || typed > 99 ? -1.0 : RoundValue(typed, 3);
        } else {
            rate = rateOfEntry(gridEntry(row, kRateColumn));
        }
        // The cell is changed to the text for -1 so the user sees which rows were affected, but
        // the message appears once however many there are. In a private grid, a row without a
        // family name is passed over here.
        if (rate && *rate == -1 && (!m_privateShown || !gridRow.family.trimmed().isEmpty())) {
            m_book.setText(1, row, kRateColumn, msg(2439));
            if (!reported) {
                reported = true;
                showMessage(msg(2062) + QStringLiteral("\n\n") + msg(6667) + QLatin1Char(' ') + m_shownCode
                                + QLatin1Char(' ') + msg(6210),
                            MessageIcon::Critical);
            }
        }
        gridRow.rate = rate;
        rows << gridRow;
    }
    try {
        if (m_privateShown)
            recordPrivateFamilies(m_workspace, m_file, m_shownCode, m_shownFamilies, rows);
        else
            recordSupplierRates(m_workspace, m_file, m_shownFamilies, rows);
    } catch (const Error &error) {
        showMessage(msg(3361) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return;
    }
    // The grid shows the families as recorded, each row in front of its own.
    fillGrid(!m_privateShown);
    m_buttons[1]->setEnabled(false);
    m_buttons[8]->setEnabled(!m_privateShown);
    m_list->setFocus();
}

// Runs on every user change in the panel and enables button 13 if the rights, read afresh, allow
// writing. Panel changes do not touch button 1, so the question about pending edits covers the
// grid alone.
void RemisesManager::panelChanged()
{
    m_buttons[13]->setEnabled(GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) != QLatin1String("RO"));
}

// Empties the panel for a new private database; nothing is stored until RecordDatabaseHeader. The
// list and grid are disabled so that no other database can be chosen meanwhile, and
// CancelNewDatabase or a successful recording enables them again.
void RemisesManager::NewPrivateDatabase()
{
    if (GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) == QLatin1String("RO")) {
        showMessage(msg(7275), MessageIcon::Exclamation);
        return;
    }
    askToRecordPending();
    m_right->setCurrentWidget(m_panel);
    m_grid->setEnabled(false);
    m_list->setEnabled(false);
    for (int n : {6, 7, 8, 9, 10, 12})
        m_buttons[size_t(n)]->setEnabled(false);
    m_rightFrame->setTitle(msg(7270));
    setPanelEnabled(true);
    for (QLineEdit *box : {m_name, m_code, m_origin, m_comment})
        box->clear();
    m_month->setCurrentIndex(0);
    m_year->setCurrentIndex(0);
    // This caption is the only sign that a new database is being entered. RecordDatabaseHeader
    // compares it to tell creating from changing.
    m_buttons[13]->setText(msg(7276));
    m_buttons[13]->setEnabled(false);
    m_buttons[14]->setEnabled(true);
    m_name->setFocus();
}

// Records the panel as a new header or as a change to the shown one. When the entries are refused,
// the panel stays as typed and the focus goes to the field at fault; on success the list is
// rebuilt and the recorded database selected.
void RemisesManager::RecordDatabaseHeader()
{
    const bool creating = m_buttons[13]->text() == msg(7276);
    PrivateDiscountHeader header;
    header.name = m_name->text();
    header.codeChars = m_code->text();
    // List positions are turned back into a date: month index 2 and year index 24 give month 3 of
    // 2024.
    header.month = m_month->currentIndex() + 1;
    header.year = 2000 + m_year->currentIndex();
    header.origin = m_origin->text();
    header.comment = m_comment->text();
    // An empty name tells recordPrivateHeader that there is no existing entry to change.
    const QString shownName = creating || !m_list->currentItem() ? QString() : m_list->currentItem()->text(0);
    HeaderRefusal refusal = HeaderRefusal::Gone;
    try {
        refusal = recordPrivateHeader(m_workspace, m_file, header, shownName, m_shownCode);
    } catch (const Error &error) {
        showMessage(msg(3361) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return;
    }
    // Shows the name as it stands in the header after the call, before any refusal is reported, so
    // the user corrects the same text that was checked.
    m_name->setText(header.name);
    switch (refusal) {
    case HeaderRefusal::None: break;
    case HeaderRefusal::EmptyName:
        showMessage(msg(7271));
        m_name->setFocus();
        return;
    case HeaderRefusal::BadCode:
        showMessage(msg(7272), MessageIcon::Exclamation);
        m_code->setFocus();
        return;
    case HeaderRefusal::NameTaken:
        showMessage(msg(7273), MessageIcon::Exclamation);
        m_name->setFocus();
        return;
    case HeaderRefusal::CodeTaken:
        showMessage(msg(7274), MessageIcon::Exclamation);
        m_code->setFocus();
        return;
    case HeaderRefusal::Gone: QApplication::beep(); return;
    }
    const QString name = header.name;
    // The rebuild selects the first item, so the loop below looks up the recorded database by
    // name, ignoring case and outer blanks, and shows that one instead.
    FillDiscountList();
    for (int n = 0; n < m_list->topLevelItemCount(); ++n) {
        QTreeWidgetItem *item = m_list->topLevelItem(n);
        if (item->text(0).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            m_filling = true;
            m_list->setCurrentItem(item);
            m_filling = false;
            m_list->scrollToItem(item);
            ShowDiscountDatabase();
            break;
        }
    }
    m_list->setEnabled(true);
    m_grid->setEnabled(true);
}

// Leaves the entry of a new database without storing anything. The buttons are first set to a
// general state, and ShowDiscountDatabase or, without a current item, FillDiscountList then
// adjusts them to what is really shown.
void RemisesManager::CancelNewDatabase()
{
    m_grid->setEnabled(true);
    m_list->setEnabled(true);
    m_buttons[13]->setEnabled(false);
    m_buttons[14]->setEnabled(false);
    m_buttons[13]->setText(msg(7261));
    for (int n : {12, 6, 9})
        m_buttons[size_t(n)]->setEnabled(true);
    m_buttons[8]->setEnabled(!m_privateShown && m_list->currentItem());
    if (m_list->currentItem())
        ShowDiscountDatabase();
    else
        FillDiscountList();
    m_list->setFocus();
}

// Deletes the current private database after a confirmation; any answer but Yes leaves the file
// untouched.
void RemisesManager::DeletePrivateDatabase()
{
    if (GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) == QLatin1String("RO")) {
        showMessage(msg(7275), MessageIcon::Exclamation);
        return;
    }
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString code = item->data(0, kCodeRole).toString().trimmed().toUpper();
    if (showMessage(msg(7286) + QLatin1Char(' ') + code + QLatin1Char(' ') + msg(7287), MessageIcon::Question, msg(7288),
                    MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return;
    try {
        deletePrivateDiscountDatabase(m_workspace, m_file, code);
    } catch (const Error &error) {
        showMessage(msg(3361) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return;
    }
    // The mark for unsaved edits must go before the list is rebuilt. Otherwise showing the first
    // item would offer to record the grid of the database just deleted.
    setChanged(false);
    m_right->setCurrentWidget(m_headerSheet);
    FillDiscountList();
    m_list->setFocus();
}

void RemisesManager::CopyDiscountCells()
{
    m_grid->copy();
    m_grid->setFocus();
}

void RemisesManager::PasteDiscountCells()
{
    if (!mayWrite())
        return;
    // The edit is marked before pasting, because the call to paste does not pass through endEdit.
    markChanged();
    m_grid->paste();
    m_grid->setFocus();
}

void RemisesManager::ClearDiscountCells()
{
    if (!mayWrite())
        return;
    markChanged();
    const sheet::Area area = m_grid->selection();
    // The grid is normally protected after fillGrid, so this branch is the usual one. A selection
    // across columns 2 to 4 of a supplier's grid loses its rates and keeps the families and
    // earlier rates.
    if (m_book.isSheetProtected(1)) {
        // Only the cells the user may change are cleared.
        for (int row = area.firstRow; row <= area.lastRow; ++row)
            for (int column = area.firstColumn; column <= area.lastColumn; ++column)
                if (!m_book.format(1, row, column).locked)
                    m_book.clearRange(1, sheet::Area{row, column, row, column}, sheet::ClearKind::Contents);
    } else {
        m_grid->clearSelection(sheet::ClearKind::Contents);
    }
    m_grid->refresh();
    m_grid->setFocus();
}

void RemisesManager::ToggleFamiliesView()
{
    // The caption 466 is shown in the short view, so finding it means switching to the full one.
    // ShowDiscountDatabase then reloads the grid and fillGrid changes the caption.
    m_fullView = m_buttons[7]->text() == msg(466);
    m_buttons[7]->setEnabled(false);
    ShowDiscountDatabase();
    m_buttons[7]->setEnabled(true);
}

// Carries the rates forward in the file after a confirmation, where both No and Cancel leave it
// unchanged. The database shown is then read again, since the grid still holds the rates from
// before.
void RemisesManager::CarryRatesForward()
{
    if (GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) == QLatin1String("RO")) {
        showMessage(msg(7275), MessageIcon::Exclamation);
        return;
    }
    const QString question = msg(1364) + QLatin1Char(' ') + msg(1913) + QLatin1Char(' ') + msg(1365)
                             + QStringLiteral("\n\n") + msg(1707);
    if (showMessage(question, MessageIcon::Question, msg(2678), MessageButtons::YesNoCancel, 2) == MessageAnswer::Yes) {
        try {
            carryDiscountRatesForward(m_workspace, m_file);
        } catch (const Error &error) {
            showMessage(msg(3361) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(),
                        MessageIcon::Critical);
            return;
        }
        ShowDiscountDatabase();
        showMessage(msg(4414), MessageIcon::Information, msg(6409));
    }
    m_headerSheet->setFocus();
}

// Replaces the family, label and rate columns of the grid with those of a chosen workbook. Nothing
// reaches the database here: the result counts as an unsaved edit until it is recorded.
void RemisesManager::ImportDiscountGrid()
{
    if (GetUserRights(PathTable.value(9), QStringLiteral("DISCOUNTS")) == QLatin1String("RO")) {
        showMessage(msg(7275), MessageIcon::Exclamation);
        return;
    }
    FileRequest request;
    request.title = msg(3235);
    request.filter = msg(2871);
    const std::optional<QString> path = prompts().openFileName(request);
    if (!path || path->trimmed().isEmpty())
        return;
    sheet::Workbook source;
    if (source.read(*path) != sheet::SheetError::None) {
        showMessage(msg(3450), MessageIcon::None);
        return;
    }
    m_buttons[11]->setEnabled(false);
    // Every row of the file comes in; the grid grows to hold them.
    const int last = std::max(m_gridLastRow, source.lastRow(1));
    if (last > m_gridLastRow) {
        formatGridRows(false, m_gridLastRow + 1, last);
        m_gridLastRow = last;
        m_book.setMaxRow(1, last);
    }
    for (int row = kFirstRow; row <= last; ++row) {
        m_book.setText(1, row, kFamilyColumn, source.text(1, row, 2));
        m_book.setText(1, row, kLabelColumn, source.text(1, row, 5));
        // Numeric cells stay numbers so that RecordDiscounts checks their range directly; anything
        // else is passed on as text for rateOfEntry.
        if (source.cellType(1, row, 3) == sheet::CellType::Number)
            m_book.setNumber(1, row, kRateColumn, source.number(1, row, 3));
        else
            m_book.setText(1, row, kRateColumn, source.text(1, row, 3));
    }
    m_grid->refresh();
    m_buttons[11]->setEnabled(true);
    markChanged();
}

// Writes the grid as it is on screen, unsaved edits included, to an Excel workbook.
void RemisesManager::ExportDiscountGrid()
{
    FileRequest request;
    request.title = msg(2734);
    request.filter = msg(2871);
    request.fileName = m_list->currentItem() ? m_list->currentItem()->text(0) : QString();
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen) {
        m_list->setFocus();
        return;
    }
    QString path = chosen->trimmed();
    if (path.isEmpty())
        return;
    if (!CheckFolderValidity(path, QStringLiteral(".xlsx"))) {
        QApplication::beep();
        return;
    }
    sheet::Workbook copy;
    // The work is done on a copy made through bytes, because the export removes protection and
    // shows all hidden rows and columns, and the grid on screen must keep them.
    if (copy.fromBytes(m_book.toBytes()) != sheet::SheetError::None) {
        QApplication::beep();
        return;
    }
    copy.setSheetProtected(1, false);
    copy.setRowsHidden(1, 1, std::max(m_gridLastRow, kFirstRow), false);
    copy.setColumnsHidden(1, 1, 6, false);
    if (copy.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
        QApplication::beep();
}

// Prints the headings and the rows down to the last one with content. Unused rows are cut off
// first, because a private grid reaches at least row 1000 and would otherwise give pages of
// blanks.
void RemisesManager::PrintDiscountGrid()
{
    int last = lastGridRow();
    while (last >= kFirstRow) {
        bool empty = true;
        for (int c = kFamilyColumn; c <= kPriceLabelColumn && empty; ++c)
            empty = gridEntry(last, c).trimmed().isEmpty();
        if (!empty)
            break;
        --last;
    }
    sheet::PageSetup setup = m_book.pageSetup(1);
    // At least the heading row is printed, even when no family has any content.
    setup.printAreas = {sheet::Area{1, 1, std::max(last, 2), 6}};
    setup.titleFirstRow = 1;
    setup.titleLastRow = 2;
    setup.gridLines = false;
    setup.headings = false;
    // A private name comes from the list. For a supplier it is the first line of the header sheet,
    // since that page holds the database name.
    const QString name = m_privateShown && m_list->currentItem() ? m_list->currentItem()->text(0)
                                                                : m_headerSheet->item(0, 1)->text();
    setup.header = QStringLiteral("&C") + msg(2757) + QLatin1Char(' ') + name;
    setup.footer = QStringLiteral("&C") + msg(5608) + QLatin1Char(' ')
                   + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("    ") + msg(5201);
    // One page wide and up to 1000 pages high: the width decides the scale and the length is free
    // to run on.
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 1000;
    setup.leftMargin = setup.rightMargin = 0.8;
    m_book.setPageSetup(1, setup);
    sheet::PrintOptions options;
    options.fileName = name;
    sheet::printSheet(m_book, 1, true, this, options);
    m_grid->refresh();
}

void RemisesManager::keyPress(int &keyAscii)
{
    // Setting the character to 0 drops it, so the copy character does not start an edit or, for a
    // reader, bring up the read-only message below.
    if (keyAscii == 3) { // Ctrl+C reaches the grid as a character: the copy runs from keyDown
        keyAscii = 0;
        return;
    }
    if (m_readOnly && keyAscii != 0) {
        keyAscii = 0;
        showMessage(msg(6893), MessageIcon::Exclamation, msg(4319));
    }
}

// Handles Delete and the Ctrl shortcuts before the grid does. Delete marks the grid as changed, or
// is dropped for a reader.
void RemisesManager::keyDown(int &keyCode, int shift)
{
    m_clipboardKey = false;
    if (keyCode == 46) { // Delete
        if (m_readOnly) {
            keyCode = 0;
            return;
        }
        markChanged();
    }
    // Bit 2 of shift stands for Ctrl. C and V are carried out here for a user who may write and
    // then set to 0, so the grid does not handle the same key again; for a reader both are just
    // dropped.
    if (shift & 2) {
        if (keyCode == 'C' || keyCode == 'V') {
            if (!m_readOnly) {
                if (keyCode == 'C')
                    CopyDiscountCells();
                else
                    PasteDiscountCells();
            }
            keyCode = 0;
        }
        // Set for every Ctrl combination, so that startEdit refuses to open a cell while the key
        // is down. keyUp clears it once no modifier is held.
        m_clipboardKey = true;
    }
}

void RemisesManager::keyUp(int &, int shift)
{
    if (shift == 0)
        m_clipboardKey = false;
}

void RemisesManager::startEdit(QString &, bool &cancel)
{
    if (m_clipboardKey || m_readOnly)
        cancel = true;
}

// Every finished edit counts as a change; the old and new text are not compared.
void RemisesManager::endEdit(QString &, bool &)
{
    markChanged();
}

void RemisesManager::gotFocus()
{
    setClipboardButtons(m_listReady && mayWrite());
}

void RemisesManager::setClipboardButtons(bool enabled)
{
    for (int n : {3, 4, 5})
        m_buttons[size_t(n)]->setEnabled(enabled);
}

// Limits the code box to digits and capital letters. Editing keys, keys without text and Ctrl
// combinations pass through, and any other character is refused with a beep.
bool RemisesManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
            || text.isEmpty() || key->modifiers() & Qt::ControlModifier)
            return false;
        const QChar c = text.at(0);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            // The capital is inserted here, and returning true stops the box from adding the small
            // letter as well.
            m_code->insert(c.toUpper());
            panelChanged();
            return true;
        }
        QApplication::beep();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Button 2 and the Escape key both end here, so unsaved grid edits are offered for recording
// before the dialog closes.
void RemisesManager::reject()
{
    askToRecordPending();
    QDialog::reject();
}

void RemisesManager::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent goes on to call reject, which asks as well. Once the edits have been
    // recorded or declined here, button 1 is off and the question does not appear twice.
    askToRecordPending();
    QDialog::closeEvent(event);
}

// Entry point to the discount management. It finds the discount file, offers to create a missing
// one, runs the dialog if wanted and finally calls afterwards. The early returns skip afterwards,
// so a caller cannot count on it when the folder is not set, creation is declined or it fails.
void ManageDiscounts(QWidget *owner, const std::function<void()> &afterwards, bool withDialog)
{
    const QString folder = PathTable.value(9).trimmed();
    QString path;
    // An unset folder and an error during the search are both reported as a failed lookup, but
    // only the unset folder ends the function without offering to create the file.
    bool lookupFailed = folder.isEmpty();
    if (!lookupFailed) {
        try {
            path = discountDatabasePath();
        } catch (const Error &) {
            lookupFailed = true;
        }
    }
    if (lookupFailed)
        showMessage(msg(7290), MessageIcon::Exclamation);
    if (path.isEmpty()) {
        if (folder.isEmpty())
            return;
        const QString question = msg(7291) + QStringLiteral("\r\r") + msg(7292);
        if (showMessage(question, MessageIcon::Question, msg(7293), MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        const QString location = discountFileLocation();
        // A new user's folder 9 is made when first used.
        createDefaultDatabaseFolder(withSlash(folder));
        try {
            if (databaseExists(location))
                return; // never over a file that appeared meanwhile
            CreateDiscountDatabase(location);
        } catch (const Error &) {
            showMessage(msg(7360) + QStringLiteral(" remises.rem"), MessageIcon::Critical);
            try {
                removeDatabase(location);
            } catch (const Error &) {
            }
            return;
        }
        // After a failed lookup path is still empty, so the function stops once the file is made
        // and the dialog is not opened in this call.
        if (lookupFailed)
            return;
    }
    if (withDialog) {
        RemisesManager manager(owner);
        manager.exec();
    }
    // An empty function object would throw when called, so callers may pass none.
    if (afterwards)
        afterwards();
}

} // namespace kz
