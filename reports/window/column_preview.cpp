/*
 * Turns a set of column definitions into a worksheet and shows it in a dialog with sample values.
 * layFormulaGrid walks the shown order and gives each element one column, or a run of columns for
 * a summary slot. The dialog keeps its own working copy of the layout: opening a file replaces
 * that copy and lays the sheet out again, saving writes it out. The caller's layout is not
 * touched; it has to ask openedLayout() for the result once the dialog has closed.
 */
#include "column_preview.h"

#include "common/field_catalogue.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz::report {

namespace {

constexpr int kValueNameInfix = 4713;
// kSampleRows is the last row formatted when samples are wanted; it has to reach past row 11, the
// lower of the two sample rows.
constexpr int kSampleRows = 12, kLabelField = 2, kSampleLabel = 2702;
constexpr int kPreviewTitle = 1001, kOpen = 175, kSave = 231, kOk = 340, kTakeOpened = 804, kCancel = 143;
constexpr int kOpenTitle = 1512, kSaveTitle = 2398, kLayoutFilter = 2882;
constexpr int kCannotOpen = 3450, kCannotSave = 3293, kBecause = 2536;

// Opening and saving share this request, so both show the same filter and start in DataPath; the
// title alone differs.
FileRequest layoutFileRequest(int title)
{
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(kLayoutFilter);
    request.folder = DataPath;
    return request;
}

// The stored colour has red in its lowest byte, then green, then blue, the reverse of QRgb.
// 0x00C0E0FF gives red 0xFF, green 0xE0, blue 0xC0. The top byte is dropped, and the unsigned cast
// keeps a negative value from dragging its sign through the shifts.
QRgb rgbOf(qint32 stored)
{
    const quint32 c = quint32(stored);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A line's sample values on rows 3 and 11: the label's text, else 1.
void writeSamples(sheet::Workbook &book, int column, bool label)
{
    for (int row : {3, 11}) {
        if (label)
            book.setText(1, row, column, msg(kSampleLabel));
        else
            book.setNumber(1, row, column, 1);
    }
}

} // namespace

// The detail lines' columns as the report lays them out, under their
// titles, with the environment's values named for the formulas.
FormulaGrid layFormulaGrid(sheet::Workbook &book, const ColumnDefinitions &layout, const ReportHandOff &handOff,
                           int editedField, bool samples)
{
    // Without samples the columns are formatted on rows 1 and 2 alone.
    const int lastRow = samples ? kSampleRows : 2;
    book.clear();
    sheet::FontSpec font;
    if (!layout.MinuteFontNameWork.trimmed().isEmpty())
        font.name = layout.MinuteFontNameWork.trimmed();
    // The size is handed on in twentieths of a point: 10 becomes 200. Zero or less keeps the
    // FontSpec's own size, as a blank name keeps its own font.
    if (layout.MinuteFontSizeWork > 0)
        font.size = layout.MinuteFontSizeWork * 20;
    book.setDefaultFont(font);
    // Formats one column from row 1 to lastRow. Foreground and background get the same colour, so
    // the fill is even whichever of the two the pattern draws with.
    const auto fill = [&book, lastRow](int column, qint32 colour, int twips, const QString &format) {
        sheet::CellFormat f;
        f.pattern = 1;
        f.patternForeground = f.patternBackground = rgbOf(colour);
        if (!format.isEmpty())
            f.numberFormat = format;
        book.setFormat(1, sheet::Area{1, column, lastRow, column}, f);
        book.setColumnWidth(1, column, column, sheet::columnWidthFromTwips(twips));
    };
    FormulaGrid grid;
    // Columns 1 to 3 stay empty and are hidden further down.
    int column = 4;
    for (const int element : layout.shownOrder()) {
        // Zero and above is an index into the columns; a negative element stands for a summary
        // slot, found as -1 - element: -1 is slot 0, -3 is slot 2.
        if (element >= 0) {
            const HandOffColumn &d = layout.columns[size_t(element)];
            // Element 21 and those from 36 on take the title handed over with the column, 35 has a
            // fixed mark, the others their catalogue caption.
            const QString title = element >= 36 || element == 21 ? d.ShownFieldName
                                  : element == 35              ? QStringLiteral("(!)")
                                                               : MinuteFieldCatalogue[size_t(element)].Caption;
            book.setColumnHeading(1, column, title + QLatin1Char('\n'));
            fill(column, d.BackColor, d.Width, d.NumberFormat);
            if (samples && d.Width > 0)
                writeSamples(book, column, element == kLabelField);
            // When the edited field is not among the shown columns, editColumn keeps its default.
            if (element == editedField)
                grid.editColumn = column;
            ++column;
            continue;
        }
        const HandOffSummarySlot &slot = layout.summarySlots[size_t(-1 - element)];
        // A first value above 100 is an hours rate numbered from 100: 103 reads rate name 3, and
        // anything past 199 is held at 99. Up to 100 it is a supply kind, held within 0 to 99, so
        // 100 itself reads kind 99.
        const bool hours = slot.values[0] > 100;
        const QString name = hours ? handOff.HoursRateName[size_t(std::min(99, slot.values[0] - 100))].trimmed()
                                   : handOff.SupplyKindName[size_t(std::clamp(int(slot.values[0]), 0, 99))].trimmed();
        // An hours slot takes three columns and a supply slot four, all under the same name. The
        // sheet column advances with each, so the next element starts right after the slot.
        for (int sub = 0; sub < (hours ? 3 : 4); ++sub, ++column) {
            book.setColumnHeading(1, column, name + QLatin1Char('\n'));
            fill(column, slot.colours[size_t(sub)], slot.widths[size_t(sub)], slot.formats[size_t(sub)]);
            if (samples)
                writeSamples(book, column, false);
        }
    }
    book.setColumnsHidden(1, 1, 3, true);
    // column has already moved one past the last column laid. With nothing shown it is still 4,
    // and the maximum keeps the result at 4 instead of the hidden column 3.
    grid.lastColumn = std::max(4, column - 1);
    DefineValueNames(book, handOff.EnvVarValues, msg(kValueNameInfix), true);
    return grid;
}


// The layout is copied, but handOff is kept by reference and read again at each lay(), so it must
// outlive the dialog.
ColumnPreview::ColumnPreview(const ColumnDefinitions &layout, const ReportHandOff &handOff, QWidget *parent)
    : QDialog(parent), m_handOff(handOff), m_working(layout)
{
    setObjectName(QStringLiteral("ColumnLayoutPreview"));
    setWindowTitle(msg(kPreviewTitle) + QFileInfo(handOff.DisplayFileName).fileName() + QLatin1Char(']'));
    auto *box = new QVBoxLayout(this);
    m_view = new sheet::SheetView;
    m_view->setObjectName(QStringLiteral("previewGrid"));
    m_view->setWorkbook(&m_book);
    m_view->setViewScale(75);
    box->addWidget(m_view);
    auto *buttons = new QHBoxLayout;
    auto *open = new QPushButton(msg(kOpen));
    open->setObjectName(QStringLiteral("Command5"));
    auto *save = new QPushButton(msg(kSave));
    save->setObjectName(QStringLiteral("Command6"));
    m_ok = new QPushButton(msg(kOk));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel));
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, &ColumnPreview::open);
    connect(save, &QPushButton::clicked, this, &ColumnPreview::save);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    lay();
    resize(1000, 500);
}

std::optional<ColumnDefinitions> ColumnPreview::openedLayout() const
{
    // OK without a file opened gives nothing either, so a caller can tell "keep your layout" from
    // "take this one".
    if (!m_opened || result() != QDialog::Accepted)
        return std::nullopt;
    return m_working;
}

// -1 matches no column, since the edited field is compared with elements of zero and above alone.
// Called at construction and after each opened file.
void ColumnPreview::lay()
{
    layFormulaGrid(m_book, m_working, m_handOff, -1, true);
    m_view->refresh();
}

void ColumnPreview::save()
{
    const std::optional<QString> chosen = prompts().saveFileName(layoutFileRequest(kSaveTitle));
    // A cancelled prompt and a name that yields no path both end as an empty path, and nothing is
    // written.
    const QString path = chosen ? ColumnLayoutFilePath(*chosen) : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!WriteColumnLayoutFile(path, m_working.toLayoutFile(), &error)) {
        showMessage(msg(kCannotSave) + QStringLiteral("\r\r") + msg(kBecause) + QLatin1Char(' ') + error,
                    MessageIcon::Critical);
        return;
    }
    setWindowTitle(msg(kPreviewTitle) + QFileInfo(path).fileName() + QLatin1Char(']'));
}

void ColumnPreview::open()
{
    const std::optional<QString> chosen = prompts().openFileName(layoutFileRequest(kOpenTitle));
    const QString path = chosen ? ColumnLayoutFilePath(*chosen) : QString();
    if (path.isEmpty())
        return;
    // The file is read into a separate copy that starts from the previewed layout. A failed read
    // returns before takeLayoutFile, so the preview, the title and m_opened stay as they were.
    ColumnLayoutFile read = m_working.toLayoutFile();
    QString error;
    if (!ReadColumnLayoutFile(path, read, false, nullptr, &error)) {
        showMessage(msg(kCannotOpen) + QStringLiteral("\r\r") + msg(kBecause) + QLatin1Char(' ') + error,
                    MessageIcon::Critical);
        return;
    }
    m_working.takeLayoutFile(read);
    // From here on OK hands the layout back, and the button's new text says so.
    m_opened = true;
    m_ok->setText(msg(kTakeOpened));
    setWindowTitle(msg(kPreviewTitle) + QFileInfo(path).fileName() + QLatin1Char(']'));
    lay();
}

} // namespace kz::report
