#include "bill_of_materials_windows.h"

#include "rorev.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/boqtools/bill_of_materials.h"
#include "estimating/boqtools/service_order_form.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace kz {

namespace {

constexpr QChar CR(13);

// --- The grid over the bill's database ------------------------------------------

// The rows of a table of the bill in the order of one of its indexes, read
// through a table recordset as the grid scrolls: nothing is sorted or held
// in memory beyond the rows last shown.
class BillTableModel : public QAbstractTableModel
{
public:
    explicit BillTableModel(QObject *parent) : QAbstractTableModel(parent) {}

    void show(db::Database &database, const QString &table, const QString &index, std::vector<BillGridColumn> columns)
    {
        beginResetModel();
        m_cache.clear();
        m_columns = std::move(columns);
        m_records = database.openTable(table);
        m_records.setIndex(index);
        m_count = m_records.recordCount();
        m_records.moveFirst();
        m_position = 0;
        endResetModel();
    }
    void setColumns(std::vector<BillGridColumn> columns)
    {
        beginResetModel();
        m_columns = std::move(columns);
        endResetModel();
    }
    void close()
    {
        beginResetModel();
        m_cache.clear();
        m_records.close();
        m_count = 0;
        endResetModel();
    }
    const std::vector<BillGridColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.column() >= int(m_columns.size()))
            return {};
        const BillGridColumn &column = m_columns[size_t(index.column())];
        if (role == Qt::TextAlignmentRole)
            return int(column.alignment | Qt::AlignVCenter);
        // The two keys of the order stand out in the system's scroll-bar colour.
        if (role == Qt::BackgroundRole && (index.column() == 2 || index.column() == 3))
            return QApplication::palette().color(QPalette::Button);
        if (role != Qt::DisplayRole || column.field.isEmpty())
            return {};
        const QHash<QString, db::Value> *row = rowAt(index.row());
        if (!row)
            return {};
        return billCellText(row->value(column.field), column.format);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return section < int(m_columns.size()) ? m_columns[size_t(section)].caption : QString();
    }

private:
    // Moves the recordset to `row` from where it stands (the rows of a
    // screen follow one another) and keeps the row's values.
    const QHash<QString, db::Value> *rowAt(int row) const
    {
        if (const auto found = m_cache.constFind(row); found != m_cache.constEnd())
            return &*found;
        if (!m_records.isOpen() || row < 0 || row >= m_count)
            return nullptr;
        try {
            if (row < m_position - row) {
                m_records.moveFirst();
                m_position = 0;
            } else if (m_count - 1 - row < std::abs(row - m_position)) {
                m_records.moveLast();
                m_position = m_count - 1;
            }
            while (m_position < row && !m_records.eof()) {
                m_records.moveNext();
                ++m_position;
            }
            while (m_position > row && !m_records.bof()) {
                m_records.movePrevious();
                --m_position;
            }
            if (m_records.eof() || m_records.bof())
                return nullptr;
            if (m_cache.size() > 2000)
                m_cache.clear();
            QHash<QString, db::Value> values;
            for (const BillGridColumn &column : m_columns)
                if (!column.field.isEmpty())
                    values.insert(column.field, m_records.value(column.field));
            return &*m_cache.insert(row, values);
        } catch (const db::Error &) {
            return nullptr;
        }
    }

    std::vector<BillGridColumn> m_columns;
    mutable db::Recordset m_records;
    mutable int m_position = 0;
    mutable QHash<int, QHash<QString, db::Value>> m_cache;
    int m_count = 0;
};

// What the bill takes of the estimate window the user works in.
QString userFieldCaption()
{
    if (EstimateContext *estimate = activeEstimateContext()) {
        const QString caption = columnLayouts(*estimate).MinuteColumns[21].ShownFieldName.trimmed();
        if (!caption.isEmpty())
            return caption;
    }
    return msg(1456);
}

QString masterMoney()
{
    if (EstimateContext *estimate = activeEstimateContext())
        return estimate->window().MasterMoney;
    return {};
}

// --- OrderData: the bill of materials --------------------------------------------

class OrderData : public QDialog
{
public:
    OrderData(QWidget *parent, QStringList files, BillLineFilter filter)
        : QDialog(parent), m_files(std::move(files)), m_filter(filter), m_userField(userFieldCaption()),
          m_currency(masterMoney())
    {
        setObjectName(QStringLiteral("OrderData"));
        setWindowTitle(msg(5025));
        setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
        auto *layout = new QVBoxLayout(this);
        m_progress = new QGroupBox(msg(2697), this);
        m_progress->setObjectName(QStringLiteral("progress"));
        auto *progressLayout = new QVBoxLayout(m_progress);
        m_stage = new QLabel(msg(5357), m_progress);
        m_stage->setAlignment(Qt::AlignRight);
        m_status = new QLabel(msg(5284), m_progress);
        m_status->setObjectName(QStringLiteral("status"));
        QFont bold = m_status->font();
        bold.setBold(true);
        m_status->setFont(bold);
        progressLayout->addWidget(m_stage);
        progressLayout->addWidget(m_status);
        layout->addWidget(m_progress);
        m_grid = new QTableView(this);
        m_grid->setObjectName(QStringLiteral("grid"));
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setTextElideMode(Qt::ElideLeft); // a path shows its file name
        m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
        m_model = new BillTableModel(this);
        m_grid->setModel(m_model);
        m_grid->hide();
        layout->addWidget(m_grid, 1);
        m_orders = new QComboBox(this);
        m_orders->setObjectName(QStringLiteral("sortOrder"));
        for (int order = 0; order < kBillSortOrders; ++order)
            m_orders->addItem(billSortOrderText(order, m_userField));
        m_orders->setEnabled(false);
        connect(m_orders, &QComboBox::activated, this, [this](int order) { changeOrder(order); });
        layout->addWidget(m_orders);
        auto *buttons = new QHBoxLayout;
        const struct { const char *name; int caption; void (OrderData::*act)(); } rows[] = {
            {"group", 269, &OrderData::groupView},      {"detail", 207, &OrderData::detailView},
            {"print", 285, &OrderData::print},          {"export", 241, &OrderData::exportToSpreadsheet},
            {"close", 445, &OrderData::closeWhenReady},
        };
        for (const auto &row : rows) {
            auto *button = new QPushButton(msg(row.caption), this);
            button->setObjectName(QString::fromLatin1(row.name));
            button->setAutoDefault(false);
            button->setEnabled(false);
            connect(button, &QPushButton::clicked, this, row.act);
            buttons->addWidget(button);
            m_buttons.insert(QString::fromLatin1(row.name), button);
        }
        layout->addLayout(buttons);
        resize(820, 520);
        // The build starts once the window shows its progress.
        m_timer.setSingleShot(true);
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { Timer1_Timer(); });
        m_timer.start();
    }

    ~OrderData() override { closeDatabase(); }

    bool built() const { return m_built; }

    // The build, once.
    void Timer1_Timer()
    {
        m_timer.stop();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BillBuildProgress progress;
        progress.stage = [this](const QString &text) {
            m_stage->setText(text);
            QApplication::processEvents();
        };
        progress.status = [this](const QString &text) {
            m_status->setText(text);
            QApplication::processEvents();
        };
        const BillBuildResult result = buildBillOfMaterials(m_files, m_filter, billKindNamesOf(activeEstimateContext()),
                                                            billOfMaterialsDatabasePath(), progress);
        QApplication::restoreOverrideCursor();
        if (result.built && openView()) {
            m_progress->hide();
            m_grid->show();
            m_orders->setEnabled(true);
            for (const char *name : {"group", "print", "export", "close"})
                m_buttons.value(QString::fromLatin1(name))->setEnabled(true);
            m_built = true;
        }
        m_ready = true;
        if (!m_built)
            QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    }

    void reject() override
    {
        if (m_ready)
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!m_ready) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    bool openView()
    {
        try {
            m_database = m_workspace.openDatabase(billOfMaterialsDatabasePath());
            showLines();
            return true;
        } catch (const db::Error &error) {
            showMessage(msg(5600) + CR + CR + error.description(), MessageIcon::Critical);
            return false;
        }
    }

    std::vector<BillGridColumn> columnsOf(bool group) const
    {
        std::vector<BillGridColumn> columns;
        for (int column = 0; column < kBillColumns; ++column)
            columns.push_back(billColumn(column, m_order, group, m_userField, m_currency));
        return columns;
    }

    void applyColumns(bool group)
    {
        const std::vector<BillGridColumn> &columns = m_model->columns();
        for (int column = 0; column < int(columns.size()); ++column) {
            const bool shown = group ? columns[size_t(column)].inGroup : columns[size_t(column)].inDetail;
            m_grid->setColumnHidden(column, !shown || columns[size_t(column)].field.isEmpty());
            m_grid->setColumnWidth(column, columns[size_t(column)].width);
        }
    }

    void showLines()
    {
        const BillSortOrder &order = billSortOrder(m_order);
        m_model->show(m_database, QString::fromLatin1(kBillLinesTable), QString::fromLatin1(order.index),
                      columnsOf(false));
        applyColumns(false);
        m_group = false;
        m_buttons.value(QStringLiteral("group"))->setText(billGroupButtonText(m_order, m_userField));
        m_grid->scrollToTop();
    }

    void changeOrder(int order)
    {
        if (!m_ready || m_group)
            return;
        m_order = std::clamp(order, 0, kBillSortOrders - 1);
        try {
            showLines();
        } catch (const db::Error &error) {
            showMessage(msg(5600) + CR + CR + error.description(), MessageIcon::Critical);
        }
        m_grid->setFocus();
    }

    void groupView()
    {
        if (!m_ready || m_group)
            return;
        m_buttons.value(QStringLiteral("group"))->setEnabled(false);
        m_orders->setEnabled(false);
        const BillSortOrder &order = billSortOrder(m_order);
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            fillBillGroupTable(m_database, m_order);
            QApplication::restoreOverrideCursor();
            m_model->show(m_database, QString::fromLatin1(order.groupTable), QString::fromLatin1(order.groupIndex),
                          columnsOf(true));
        } catch (const db::Error &) {
            QApplication::restoreOverrideCursor();
            showMessage(msg(4267) + CR + msg(6665), MessageIcon::Exclamation);
            m_buttons.value(QStringLiteral("group"))->setEnabled(true);
            m_orders->setEnabled(true);
            return;
        }
        applyColumns(true);
        m_group = true;
        m_buttons.value(QStringLiteral("detail"))->setEnabled(true);
        m_grid->scrollToTop();
        m_grid->setFocus();
    }

    void detailView()
    {
        if (!m_ready || !m_group)
            return;
        try {
            showLines();
        } catch (const db::Error &error) {
            showMessage(msg(5600) + CR + CR + error.description(), MessageIcon::Critical);
        }
        m_buttons.value(QStringLiteral("group"))->setEnabled(true);
        m_buttons.value(QStringLiteral("detail"))->setEnabled(false);
        m_orders->setEnabled(true);
        m_grid->setFocus();
    }

    std::unique_ptr<sheet::Workbook> sheetOfTheBill()
    {
        std::vector<BillExportColumn> columns;
        const std::vector<BillGridColumn> &shown = m_model->columns();
        for (int column = 0; column < int(shown.size()); ++column) {
            const BillGridColumn &c = shown[size_t(column)];
            columns.push_back({c.field, c.caption, c.format, !m_grid->isColumnHidden(column), m_grid->columnWidth(column)});
        }
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto book = std::make_unique<sheet::Workbook>();
            billOfMaterialsSheet(m_database, m_order, m_group, columns, *book);
            QApplication::restoreOverrideCursor();
            return book;
        } catch (const db::Error &error) {
            QApplication::restoreOverrideCursor();
            showMessage(msg(5600) + CR + CR + error.description(), MessageIcon::Critical);
            return nullptr;
        }
    }

    void exportToSpreadsheet()
    {
        if (!m_ready)
            return;
        if (std::unique_ptr<sheet::Workbook> book = sheetOfTheBill())
            openWorkbookInSpreadsheetProgram(*book, billOfMaterialsWorkbookPath());
    }

    void print()
    {
        if (!m_ready)
            return;
        if (std::unique_ptr<sheet::Workbook> book = sheetOfTheBill()) {
            sheet::PrintOptions options;
            options.documentName = msg(5025);
            sheet::printSheet(*book, 1, true, this, options);
        }
    }

    void closeWhenReady()
    {
        if (m_ready)
            accept();
    }

    void closeDatabase()
    {
        m_model->close();
        m_database.close();
    }

    QStringList m_files;
    BillLineFilter m_filter;
    QString m_userField, m_currency;
    QGroupBox *m_progress = nullptr;
    QLabel *m_stage = nullptr;
    QLabel *m_status = nullptr;
    QTableView *m_grid = nullptr;
    BillTableModel *m_model = nullptr;
    QComboBox *m_orders = nullptr;
    QHash<QString, QPushButton *> m_buttons;
    QTimer m_timer;
    db::Workspace m_workspace;
    db::Database m_database;
    int m_order = 0;
    bool m_group = false;
    bool m_ready = false;
    bool m_built = false;
};

// --- MultiNomenclatures: the choice of the estimate files -------------------------

class MultiNomenclatures : public QDialog
{
public:
    explicit MultiNomenclatures(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("MultiNomenclatures"));
        setWindowTitle(msg(5025));
        setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
        auto *layout = new QVBoxLayout(this);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("estimates"));
        m_list->setSortingEnabled(true);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_name->setText(item->text()); });
        connect(m_list, &QListWidget::itemSelectionChanged, this,
                [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });
        layout->addWidget(m_list, 1);
        m_name = new QLineEdit(this);
        m_name->setReadOnly(true);
        m_name->setAlignment(Qt::AlignRight);
        layout->addWidget(m_name);
        auto *filters = new QGroupBox(this);
        auto *filterLayout = new QVBoxLayout(filters);
        m_filters = new QButtonGroup(this);
        const struct { const char *name; int caption; } options[] = {
            {"allLines", 6377}, {"forcedLines", 6356}, {"forcedGroups", 3066}};
        for (int n = 0; n < 3; ++n) {
            auto *option = new QRadioButton(msg(options[n].caption), filters);
            option->setObjectName(QString::fromLatin1(options[n].name));
            m_filters->addButton(option, n);
            filterLayout->addWidget(option);
        }
        m_filters->button(0)->setChecked(true);
        layout->addWidget(filters);
        auto *buttons = new QHBoxLayout;
        auto button = [this, buttons](const char *name, int caption) {
            auto *b = new QPushButton(msg(caption), this);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            buttons->addWidget(b);
            return b;
        };
        m_add = button("add", 130);
        m_remove = button("remove", 443);
        m_remove->setEnabled(false);
        m_close = button("close", 244);
        m_build = button("build", 329);
        connect(m_add, &QPushButton::clicked, this, [this] { add(); });
        connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_build, &QPushButton::clicked, this, [this] { build(); });
        layout->addLayout(buttons);
        resize(640, 420);
    }

private:
    QStringList files() const
    {
        QStringList paths;
        for (int row = 0; row < m_list->count(); ++row)
            paths << m_list->item(row)->text();
        return paths;
    }

    // The files chosen in the file dialog join the list, each once.
    void add()
    {
        FileRequest request;
        request.title = msg(5025);
        request.filter = msg(2865);
        request.folder = estimateDialogFolderOrData();
        const std::optional<QStringList> chosen = prompts().openFileNames(request);
        if (!chosen)
            return;
        const QStringList present = files();
        for (const QString &path : *chosen) {
            const QString file = path.trimmed();
            if (file.isEmpty() || present.contains(file))
                continue;
            if (!file.endsWith(QLatin1String(".DEV"), Qt::CaseInsensitive) &&
                !file.endsWith(QLatin1String(".DVZ"), Qt::CaseInsensitive))
                continue;
            m_list->addItem(file);
            SecondPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
        }
        m_list->clearSelection();
    }

    static QString estimateDialogFolderOrData()
    {
        return SecondPath != TempPath ? SecondPath : DataPath;
    }

    void remove()
    {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        for (QListWidgetItem *item : selected)
            delete m_list->takeItem(m_list->row(item));
        if (QListWidgetItem *current = m_list->currentItem())
            m_name->setText(current->text());
        m_list->setFocus();
    }

    void build()
    {
        m_list->clearSelection();
        m_build->setEnabled(false);
        QStringList open;
        for (int slot : EstimateWindows.slotsInUse())
            open << GetWindowFileName(slot);
        const QStringList chosen = files();
        const QString refusal = billListRefusal(chosen, open);
        if (!refusal.isEmpty()) {
            if (chosen.isEmpty())
                showMessage(refusal, MessageIcon::Critical);
            else
                showMessage(refusal, MessageIcon::Information, msg(3562));
        } else {
            const BillLineFilter filter = m_filters->checkedId() == 1   ? BillLineFilter::ForcedPrices
                                          : m_filters->checkedId() == 2 ? BillLineFilter::ForcedGroups
                                                                        : BillLineFilter::All;
            OrderData bill(this, chosen, filter);
            bill.exec();
        }
        m_build->setEnabled(true);
        m_close->setEnabled(true);
    }

    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QButtonGroup *m_filters = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_build = nullptr;
};

// --- ScribeOrder: the order form of the tender service ---------------------------

// The form the start-up installed in the data folder, whatever the case of
// its name.
QString serviceOrderFormPath()
{
    const QString found = findFileAnyCase(DataPath, kServiceOrderFormName);
    return found.isEmpty() ? DataPath + kServiceOrderFormName : found;
}

class ScribeOrder : public QDialog
{
public:
    explicit ScribeOrder(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ScribeOrder"));
        setWindowTitle(msg(5281));
        auto *layout = new QVBoxLayout(this);
        m_view = new sheet::SheetView(this);
        m_view->setObjectName(QStringLiteral("form"));
        m_view->hide();
        layout->addWidget(m_view, 1);
        auto *buttons = new QHBoxLayout;
        auto *print = new QPushButton(msg(285), this);
        print->setObjectName(QStringLiteral("print"));
        auto *close = new QPushButton(msg(143), this);
        close->setObjectName(QStringLiteral("close"));
        for (QPushButton *button : {print, close}) {
            button->setAutoDefault(false);
            buttons->addWidget(button);
        }
        connect(print, &QPushButton::clicked, this, [this] { printForm(); });
        connect(close, &QPushButton::clicked, this, [this] { reject(); });
        layout->addLayout(buttons);
        resize(760, 640);
        QTimer::singleShot(250, this, [this] { Timer1_Timer(); });
    }

    void Timer1_Timer()
    {
        if (m_loaded)
            return;
        const QString path = serviceOrderFormPath();
        if (!QFileInfo::exists(path)) {
            showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2592), MessageIcon::Critical);
            done(QDialog::Rejected);
            return;
        }
        if (m_book.read(path) != sheet::SheetError::None || m_book.sheetCount() < 1) {
            showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2588), MessageIcon::Critical);
            done(QDialog::Rejected);
            return;
        }
        m_book.setMaxRow(1, 55);
        m_book.setMaxColumn(1, 4);
        m_book.setSheetProtected(1, true);
        m_view->setWorkbook(&m_book);
        m_view->setActiveCell(15, 2);
        m_view->show();
        m_view->setFocus();
        m_loaded = true;
    }

private:
    // The filled-in form is kept, then printed on one page.
    void printForm()
    {
        if (!m_loaded)
            return;
        sheet::PageSetup setup = m_book.pageSetup(1);
        setup.landscape = false;
        setup.fitToPages = true;
        setup.fitWidth = 1;
        setup.fitHeight = 1;
        setup.topMargin = setup.bottomMargin = 1.1;
        setup.headerMargin = setup.footerMargin = 0.85;
        setup.gridLines = false;
        setup.headings = false;
        m_book.setPageSetup(1, setup);
        const QString path = serviceOrderFormPath();
        if (m_book.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
            showMessage(msg(3307) + QLatin1Char(' ') + path, MessageIcon::Critical);
        sheet::PrintOptions options;
        options.documentName = msg(5281);
        sheet::printSheet(m_book, 1, true, this, options);
        m_view->refresh();
    }

    sheet::SheetView *m_view = nullptr;
    sheet::Workbook m_book;
    bool m_loaded = false;
};

} // namespace

void registerBillOfMaterialsCommands(ROREV &main)
{
    commandRegistry().add(QStringLiteral("ID_Trismultiples"), [&main] {
        commitOnlyInMinuteViews();
        MultiNomenclatures dialog(&main);
        dialog.exec();
    });
    commandRegistry().add(QStringLiteral("ID_Commanderuneprestation"), [&main] {
        ScribeOrder form(&main);
        form.exec();
    });
    // The tender service is a web service of its own, which this version
    // cannot reach: the tool says so.
    commandRegistry().add(QStringLiteral("ID_Spigao"), [] { showMessage(msg(9955), MessageIcon::Information); });
}

} // namespace kz
