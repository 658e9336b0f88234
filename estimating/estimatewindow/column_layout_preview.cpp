/*
 * Draws a column layout on a sample sheet and moves layouts to and from layout files. Both windows
 * rest on buildPreview, which normalises a copy of the layout, places columns and kind groups from
 * sheet column 4 and returns which field each column shows; the preview dialog only needs the
 * drawing, while the formula editing uses the returned fields to find the cell to type in. The
 * dialog draws, saves and reopens its own working copy of the layout. Saving and opening share one
 * remembered path per estimate, so each file dialog starts where the last file was chosen.
 */
#include "column_layout_preview.h"

#include "common/sheettools/column_formula_editor.h"

#include "common/field_catalogue.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/column_plan.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheetview/sheet_view.h"
#include "estimating/documents/window_file_names.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// The layout file last saved or opened for an estimate window: where the
// file dialogs start. Not saved with the estimate.
struct ColumnLayoutFiles
{
    QString SharedPFMFile;
};

// Gives a reference into state kept per estimate, so the save and open functions can assign the
// chosen path through it and the next file request of the same estimate finds it.
QString &sharedLayoutFile(EstimateContext &estimate)
{
    return estimate.subsystemState<ColumnLayoutFiles>().SharedPFMFile;
}

// Lowers the whole text, then raises each letter that starts a word, a word being a run of letters
// and digits. "MY_LAYOUT2.ABC" becomes "My_Layout2.Abc": the underscore and the dot start a new
// word, the digit does not.
QString properCase(const QString &text)
{
    QString result = text.toLower();
    bool start = true;
    for (QChar &c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    return result;
}

// A slot kind above 100 is a kind of hours stored with 100 added, so 103 reads HoursRateName[3];
// the others index SupplyKindName directly. The index is held to 99 at most. An hours name may
// carry a prefix closed by "]", and only the text after it is returned.
QString kindGroupName(EstimateContext &estimate, int slotKind)
{
    const EstimateRates &rates = estimateRates(estimate);
    if (slotKind > 100) {
        QString name = rates.HoursRateName[size_t(std::min(99, slotKind - 100))];
        const int bracket = name.indexOf(QLatin1Char(']'));
        return bracket >= 0 ? name.mid(bracket + 1).trimmed() : name.trimmed();
    }
    return rates.SupplyKindName[size_t(std::min(99, slotKind))].trimmed();
}

QRgb rgbOf(qint32 stored)
{
    // Stored colours are 0x00BBGGRR.
    const quint32 c = quint32(stored);
    // The lowest byte is red, so 0x000080FF gives red 255, green 128, blue 0.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The preview grid: the columns of the layout from column 4, as the minute
// grid will lay them out, a few rows of sample cells (`samples`: rows 3 and
// 11 hold sample values). Returns the field each column shows, by column
// (-1 for none and for the kind groups' columns).
std::vector<int> buildPreview(EstimateContext &estimate, sheet::Workbook &book, ColumnLayoutFile &layout,
                              bool samples = true)
{
    // Four empty entries stand for columns 0 to 3, so that the vector's index is the sheet column
    // itself. Every column placed below must push exactly one entry, or the fields shift against
    // the headings.
    std::vector<int> fields(4, -1);
    book.clear();
    layout.columns[35].ShownFieldName = QStringLiteral("(!)");
    // Normalising and placing work on this copy, because they change positions and slots. Only the
    // placed slots and the positions computed at the end are written back to the caller's layout;
    // widths, colours and formulas there stay as given.
    ColumnLayouts work;
    work.MinuteColumns = layout.columns;
    work.SummarySlots = layout.kindSlots;
    NormaliseLayoutForGrid(work.MinuteColumns);
    const std::vector<PlacedElement> order = PlaceLayoutElements(work);
    layout.kindSlots = work.SummarySlots;
    sheet::FontSpec font;
    if (!layout.fontName.trimmed().isEmpty())
        font.name = layout.fontName.trimmed();
    // Font heights in the workbook are in twentieths of a point: size 8 becomes 160. A size of 0
    // or a blank name leaves the workbook's own default.
    if (layout.fontSize > 0)
        font.size = layout.fontSize * 20;
    book.setDefaultFont(font);
    int column = 4;
    auto fill = [&book](int c, qint32 colour, int twips, const QString &format) {
        sheet::CellFormat f;
        f.pattern = 1;
        f.patternForeground = f.patternBackground = rgbOf(colour);
        if (!format.isEmpty())
            f.numberFormat = format;
        book.setFormat(1, sheet::Area{1, c, 40, c}, f);
        book.setColumnWidth(1, c, c, sheet::columnWidthFromTwips(twips));
    };
    for (const PlacedElement &element : order) {
        if (element.field >= 0) {
            const int field = element.field;
            const MinuteColumnDescriptor &d = work.MinuteColumns[size_t(field)];
            // Only the free fields show the title stored in the layout. The built-in ones take the
            // catalogue's caption here, even where the layout holds another title for them.
            QString title = field >= kFirstUserField ? d.ShownFieldName
                            : field == 35            ? QStringLiteral("(!)")
                                                     : MinuteFieldCatalogue[size_t(field)].Caption;
            book.setColumnHeading(1, column, title + QLatin1Char('\n'));
            fill(column, d.BackColor, d.Width, d.NumberFormat);
            fields.push_back(field);
            if (d.Width > 0 && samples) {
                if (field == 2) {
                    book.setText(1, 3, column, msg(2702));
                    book.setText(1, 11, column, msg(2702));
                } else {
                    book.setNumber(1, 3, column, 1);
                    book.setNumber(1, 11, column, 1);
                }
            }
            ++column;
            continue;
        }
        const SummarySlot &slot = work.SummarySlots[size_t(element.slot)];
        const bool hours = slot.kind > 100;
        const QString name = kindGroupName(estimate, slot.kind);
        // The shortened name is 12 characters at most, nine plus the dots, since it shares its
        // heading with the sub-column's caption.
        const QString shortName = name.size() > 12 ? name.left(9) + QStringLiteral("...") : name;
        const int captions[2][3] = {{501, 514, 495}, {522, 496, 0}};
        // An hours group has three columns and a supply group four. The first carries the full
        // name and no caption, so `sub - 1` is used only from the second on, and the 0 that fills
        // up the hours row of `captions` is not reached.
        for (int sub = 0; sub < (hours ? 3 : 4); ++sub, ++column) {
            book.setColumnHeading(1, column, (sub == 0 ? name : shortName + QLatin1Char('\n')
                                                                      + msg(captions[hours ? 1 : 0][sub - 1]))
                                                 + QLatin1Char('\n'));
            const SummarySlot::SubColumn &s = slot.subColumns[size_t(sub)];
            fill(column, s.colour, s.width, s.numberFormat);
            fields.push_back(-1);
            if (samples) {
                book.setNumber(1, 3, column, 1);
                book.setNumber(1, 11, column, 1);
            }
        }
    }
    book.setColumnsHidden(1, 1, 3, true);
    // Positions as the grid gives them; the fields it needs but does not
    // show keep position 0.
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        // The layout passed in receives the normalised positions, so a file saved from the preview
        // holds these. Fields up to 35 with no width count as not shown; a free field keeps its
        // position even at width 0.
        qint16 position = work.MinuteColumns[size_t(field)].PositionOfField;
        if (work.MinuteColumns[size_t(field)].Width == 0 && field <= 35)
            position = 0;
        layout.columns[size_t(field)].PositionOfField = position;
    }
    return fields;
}

// Builds the request for saving and opening alike, from the title message given. With a remembered
// file it proposes that folder and name, otherwise just the data folder with no name.
FileRequest layoutFileRequest(EstimateContext &estimate, int title)
{
    const QString shared = sharedLayoutFile(estimate);
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(2882);
    if (!shared.isEmpty()) {
        request.folder = QFileInfo(shared).absolutePath();
        request.fileName = QFileInfo(shared).fileName();
    } else {
        request.folder = DataPath;
    }
    return request;
}

class Preview : public QDialog
{
public:
    Preview(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature, QWidget *parent)
        : QDialog(parent), m_estimate(estimate), m_layout(layout), m_nomenclature(nomenclature)
    {
        setObjectName(QStringLiteral("ColumnLayoutPreview"));
        setWindowTitle(msg(1001) + QFileInfo(GetWindowFileName(CurrentWindowIndex)).fileName()
                       + QLatin1Char(']'));
        auto *layoutBox = new QVBoxLayout(this);
        m_view = new sheet::SheetView;
        m_view->setObjectName(QStringLiteral("previewGrid"));
        m_view->setWorkbook(&m_book);
        m_view->setViewScale(75);
        layoutBox->addWidget(m_view);
        auto *buttons = new QHBoxLayout;
        auto *open = new QPushButton(msg(175));
        open->setObjectName(QStringLiteral("openLayout"));
        auto *save = new QPushButton(msg(231));
        save->setObjectName(QStringLiteral("saveLayout"));
        m_ok = new QPushButton(msg(340));
        m_ok->setObjectName(QStringLiteral("ok"));
        m_ok->setDefault(true);
        auto *cancel = new QPushButton(msg(143));
        cancel->setObjectName(QStringLiteral("cancel"));
        buttons->addWidget(open);
        buttons->addWidget(save);
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        layoutBox->addLayout(buttons);
        connect(save, &QPushButton::clicked, this, [this] {
            if (SaveColumnLayoutAs(m_estimate, m_working))
                setTitleFromFile();
        });
        // A cancelled or refused open leaves m_working as it was, so the drawing needs no change
        // then. After a successful one the sheet is rebuilt from the new layout before the view is
        // repainted.
        connect(open, &QPushButton::clicked, this, [this] {
            if (!OpenColumnLayout(m_estimate, m_working, m_nomenclature)) {
                return;
            }
            m_opened = true;
            m_ok->setText(msg(804));
            setTitleFromFile();
            buildPreview(m_estimate, m_book, m_working);
            m_view->update();
        });
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // buildPreview rewrites positions and slots in the layout it is given, so it gets this
        // copy; drawing alone does not alter the caller's layout.
        m_working = layout;
        buildPreview(m_estimate, m_book, m_working);
        resize(1000, 500);
    }

    bool handBack()
    {
        if (!m_opened)
            return false;
        m_layout = m_working;
        return true;
    }

private:
    void setTitleFromFile()
    {
        setWindowTitle(msg(1001) + properCase(QFileInfo(sharedLayoutFile(m_estimate)).fileName())
                       + QLatin1Char(']'));
    }

    EstimateContext &m_estimate;
    ColumnLayoutFile &m_layout;
    ColumnLayoutFile m_working;
    bool m_nomenclature;
    bool m_opened = false;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QPushButton *m_ok = nullptr;
};


} // namespace

std::optional<QString> EditColumnFormula(EstimateContext &estimate, const ColumnLayoutFile &layout, int number,
                                         const QString &formula, QWidget *parent)
{
    ColumnLayoutFile working = layout;
    // The builder holds references to this function's locals and arguments, so it may be called
    // only while EditColumnFormulaInGrid is running. It redraws from `working`, keeping the
    // caller's layout unchanged, and without sample values in the cells.
    const FormulaGridBuilder build = [&](sheet::Workbook &book) {
        const std::vector<int> fields = buildPreview(estimate, book, working, false);
        FormulaGrid grid;
        grid.lastColumn = std::max(4, int(fields.size()) - 1);
        // Free columns are numbered from 1, so number 1 is kFirstUserField itself. The loop then
        // looks for the sheet column showing that field; if none does, editColumn keeps the value
        // FormulaGrid starts with.
        const int field = kFirstUserField + number - 1;
        for (int column = 4; column <= grid.lastColumn; ++column)
            if (fields[size_t(column)] == field)
                grid.editColumn = column;
        AssignDefinedNamesInTheBookMinutes(estimate, book);
        return grid;
    };
    return EditColumnFormulaInGrid(build, formula, parent);
}

bool SaveColumnLayoutAs(EstimateContext &estimate, const ColumnLayoutFile &layout)
{
    const std::optional<QString> chosen = prompts().saveFileName(layoutFileRequest(estimate, 2398));
    const QString path = chosen ? ColumnLayoutFilePath(*chosen) : QString();
    if (path.isEmpty())
        return false;
    // The path is remembered before the write is tried, so after a failed save the next file
    // dialog still opens at the file the user chose.
    sharedLayoutFile(estimate) = path;
    QString error;
    if (!WriteColumnLayoutFile(path, layout, &error)) {
        showMessage(msg(3293) + QStringLiteral("\r\r") + msg(2536) + QLatin1Char(' ') + error, MessageIcon::Critical);
        return false;
    }
    return true;
}

bool OpenColumnLayout(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature)
{
    const std::optional<QString> chosen = prompts().openFileName(layoutFileRequest(estimate, 1512));
    const QString path = chosen ? ColumnLayoutFilePath(*chosen) : QString();
    if (path.isEmpty())
        return false;
    sharedLayoutFile(estimate) = path;
    // The file is read into a copy, so that a read failing halfway leaves `layout` untouched. The
    // copy starts from the current layout and is assigned back only once all adjustments are done.
    ColumnLayoutFile read = layout;
    bool hadKinds = false;
    QString error;
    if (!ReadColumnLayoutFile(path, read, nomenclature, &hadKinds, &error)) {
        showMessage(msg(3450) + QStringLiteral("\r\r") + msg(2536) + QLatin1Char(' ') + error, MessageIcon::Critical);
        return false;
    }
    if (nomenclature) {
        // A field the minute shows keeps its title and pick list there.
        const StoredMinuteColumnLayouts &stored = columnLayouts(estimate).StoredMinuteColumns;
        for (int field = 0; field < kMinuteColumnCount; ++field) {
            const MinuteColumnDescriptor &minute = stored[size_t(field)];
            if (minute.PositionOfField <= 0)
                continue;
            MinuteColumnDescriptor &d = read.columns[size_t(field)];
            d.ShownFieldName = minute.ShownFieldName;
            d.ListBox = minute.ListBox;
            d.SummarySheet = minute.SummarySheet;
            d.SummaryDataOne = minute.SummaryDataOne;
            d.SummaryDataTwo = minute.SummaryDataTwo;
        }
        // A pick list column has no formula. This must follow the loop above, which can turn a
        // column into a pick list by taking over the minute's ListBox of -1.
        for (MinuteColumnDescriptor &d : read.columns)
            if (d.ListBox == -1)
                d.ColumnFormula.clear();
    }
    layout = read;
    if (nomenclature && hadKinds)
        showMessage(msg(4260), MessageIcon::Information, msg(3280));
    return true;
}

bool ShowColumnLayoutPreview(EstimateContext &estimate, ColumnLayoutFile &layout, bool nomenclature, QWidget *parent)
{
    Preview preview(estimate, layout, nomenclature, parent);
    preview.exec();
    return preview.handBack();
}

} // namespace kz
