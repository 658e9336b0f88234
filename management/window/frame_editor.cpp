/*
 * Shows a two-row preview sheet of a column layout and, depending on the mode, either exchanges
 * that layout with frame files or takes a formula or list for one column. The constructor creates
 * the widgets and draws the preview through buildTheCols; setUp follows from the event loop and
 * prepares the cell to edit. Editing works on m_work, the dialog's own column set, and on m_book,
 * the workbook the view displays. Results wait in members for the caller, and m_accepted turns
 * true just before accept(), so a cancelled dialog leaves it false.
 */
#include "frame_editor.h"

#include "windows_colour.h"

#include "management/core/column_layout.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kSheet = 1;
constexpr int kFramesCaption = 7721, kFormulaCaption = 2290, kOk = 340, kCancel = 143, kOpen = 175, kSave = 231,
              kToList = 7729, kToSheet = 9915, kFrameFilter = 7718, kSaveTitle = 7720, kOpenTitle = 7719,
              kNotWritten = 3293, kNotAFrame = 3450, kBadPlace = 2439, kNotAFormula = 2946;
constexpr int kHeader = 12640511;
} // namespace

// m_switch and m_formulaOk are created in Formula mode alone and stay null in Frames mode.
// switchEditor uses m_switch without a test, so it may be connected only in that branch.
FrameEditor::FrameEditor(const ColumnSet &columns, Mode mode, int place, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_place(place), m_work(columns), m_book(std::make_unique<sheet::Workbook>())
{
    setObjectName(QStringLiteral("GestionEditor"));
    setWindowTitle(msg(mode == Mode::Frames ? kFramesCaption : kFormulaCaption));
    auto *layout = new QVBoxLayout(this);
    m_view = new sheet::SheetView(this);
    m_view->setObjectName(QStringLiteral("F1Book1"));
    m_view->setWorkbook(m_book.get());
    m_view->setMinimumSize(720, 160);
    layout->addWidget(m_view, 1);
    m_list = new QLineEdit(this);
    m_list->setObjectName(QStringLiteral("Text1"));
    m_list->setMaxLength(255);
    m_list->hide();
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [this, buttons](const char *name, int caption) {
        auto *b = new QPushButton(msg(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // QPushButtons inside a QDialog are auto-default unless told otherwise, so an Enter key
        // reaching the dialog could click one. OK is made the default again in Frames mode alone.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    if (mode == Mode::Frames) {
        QPushButton *open = button("Command5", kOpen), *save = button("Command6", kSave);
        QPushButton *ok = button("Command3", kOk), *cancel = button("Command4", kCancel);
        ok->setDefault(true);
        connect(open, &QPushButton::clicked, this, &FrameEditor::readFrame);
        connect(save, &QPushButton::clicked, this, &FrameEditor::writeFrame);
        connect(ok, &QPushButton::clicked, this, &FrameEditor::giveBack);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        m_switch = button("Command7", kToList);
        m_formulaOk = button("Command1", kOk);
        QPushButton *cancel = button("Command2", kCancel);
        connect(m_switch, &QPushButton::clicked, this, &FrameEditor::switchEditor);
        connect(m_formulaOk, &QPushButton::clicked, this, &FrameEditor::acceptFormula);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addLayout(buttons);
    resize(820, 260);
    buildTheCols();
    // The edit starts once the window is shown.
    QTimer::singleShot(0, this, &FrameEditor::setUp);
}

FrameEditor::~FrameEditor()
{
    // The view is a child widget, deleted by the base class after the members are gone. Detaching
    // it here keeps it from pointing at a workbook that m_book has already destroyed.
    m_view->setWorkbook(nullptr);
}

// Gives the index in m_work of the column at m_place; setUp takes 0 as no entry there, which fits
// the loop of buildTheCols starting at 1.
int FrameEditor::editedEntry() const
{
    return entryAtColumn(m_work, m_place);
}

// Redraws the whole preview from m_work: captions in row 1, an empty row 2 below them for the
// formula cell. It clears the workbook first, so readFrame can call it again after replacing the
// set.
void FrameEditor::buildTheCols()
{
    sheet::Workbook &book = *m_book;
    book.clear();
    // Starts at 1 so that the ranges below cover at least one column even when no entry has a
    // position.
    int last = 1;
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = m_work[size_t(e)];
        if (c.position <= 0)
            continue;
        // The highest position counts, not the number of entries: positions 1, 2 and 5 give last =
        // 5, with columns 3 and 4 left blank.
        last = std::max(last, c.position);
        book.setText(kSheet, 1, c.position, c.name);
        // Stored widths are 256 times those of the sheet, so 2560 becomes 10.0. A stored -1 means
        // hidden: the column then gets its default width here and is hidden by the next call.
        book.setColumnWidth(kSheet, c.position, c.position, (c.width == -1 ? c.defaultWidth : c.width) / 256.0);
        book.setColumnsHidden(kSheet, c.position, c.position, c.width == -1);
    }
    book.changeFormat(kSheet, {1, 1, 1, last}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
        f.wrapText = true;
        f.bold = true;
        f.pattern = 1;
        f.patternForeground = rgbOf(kHeader);
        f.locked = true;
    });
    // Ranges run row, column, row, column: this one frames both rows, while the caption format
    // above covers row 1 alone.
    book.changeFormat(kSheet, {1, 1, 2, last}, [](sheet::CellFormat &f) {
        f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
    });
    book.setRowHeight(kSheet, 1, 2, 750);
    book.setMaxColumn(kSheet, last);
    book.setMaxRow(kSheet, 2);
    m_view->refresh();
    m_view->setActiveCell(2, 1);
}

void FrameEditor::setUp()
{
    if (m_mode == Mode::Frames) {
        m_view->setActiveCell(1, 1);
        return;
    }
    // Cell positions start at 1, so a place of 0 or less is reported and the edit falls back to
    // the first column.
    if (m_place <= 0) {
        showMessage(msg(kBadPlace), MessageIcon::Critical);
        m_place = 1;
    }
    sheet::Workbook &book = *m_book;
    book.changeFormat(kSheet, {2, m_place, 2, m_place}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(255, 0, 0);
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 18 * 20;
        f.bold = true;
        f.locked = false;
    });
    const int entry = editedEntry();
    const QString current = entry ? m_work[size_t(entry)].serieOrFormula : QString();
    // Only text starting with "=" is tried as a formula, and it goes in without the sign: "=A1*2"
    // is set as "A1*2". A list, a rejected formula or one that reads back empty leaves a lone "="
    // to type after.
    if (!current.startsWith(QLatin1Char('=')) || book.setFormula(kSheet, 2, m_place, current.mid(1)) != sheet::SheetError::None
        || book.formula(kSheet, 2, m_place).isEmpty())
        book.setText(kSheet, 2, m_place, QStringLiteral("="));
    m_view->refresh();
    m_view->setActiveCell(2, m_place);
    m_view->showActiveCell();
    m_view->setFocus();
    // The cell opens for typing at once; acceptFormula does nothing until this edit has ended.
    m_view->startEdit();
}

void FrameEditor::writeFrame()
{
    const std::optional<QString> chosen =
        prompts().saveFileName({msg(kSaveTitle), SecondPath, QString(), msg(kFrameFilter)});
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString path = chosen->trimmed();
    if (!CheckFolderValidity(path, QStringLiteral(".MPF")))
        return;
    // The suffix is added after the folder check and compared without regard to case: "Week"
    // becomes "Week.mpf", while "WEEK.MPF" stays as typed.
    if (!path.endsWith(QLatin1String(".mpf"), Qt::CaseInsensitive))
        path += QStringLiteral(".mpf");
    if (!writeFrameFile(path, m_work))
        showMessage(msg(kNotWritten) + QStringLiteral("\n\n") + path, MessageIcon::Critical);
}

void FrameEditor::readFrame()
{
    const std::optional<QString> chosen =
        prompts().openFileName({msg(kOpenTitle), SecondPath, QString(), msg(kFrameFilter)});
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString path = chosen->trimmed();
    if (!CheckFolderValidity(path, QStringLiteral(".MPF")))
        return;
    const std::optional<ColumnSet> read = readFrameFile(path, m_work);
    if (!read) {
        // A file that is not a whole frame changes nothing.
        showMessage(msg(kNotAFrame) + QStringLiteral("\n\n") + path, MessageIcon::Critical);
        // A failed read also closes the dialog; m_accepted is still false, so the caller can tell
        // that no layout is handed back.
        reject();
        return;
    }
    m_work = *read;
    buildTheCols();
}

// Nothing is copied here: the caller reads columns() once the dialog has closed, and m_accepted
// tells it that the set counts.
void FrameEditor::giveBack()
{
    m_accepted = true;
    accept();
}

void FrameEditor::switchEditor()
{
    // isHidden reads the list's own flag, which decides which editor is in use here and in
    // acceptFormula alike.
    if (m_list->isHidden()) {
        // A running cell edit is ended before the view disappears, so it can't stay open behind
        // the list.
        if (m_view->isEditing())
            m_view->endEdit();
        m_view->hide();
        // The list is emptied in both directions, so text typed there does not survive a switch to
        // the sheet and back.
        m_list->clear();
        m_list->show();
        m_list->setFocus();
        m_switch->setText(msg(kToSheet));
    } else {
        m_list->clear();
        m_list->hide();
        m_view->show();
        m_view->setFocus();
        m_switch->setText(msg(kToList));
    }
}

void FrameEditor::acceptFormula()
{
    // While the list shows, its trimmed text is the result as it stands, even when empty, and the
    // formula cell is not looked at.
    if (!m_list->isHidden()) {
        m_formula = m_shown = m_list->text().trimmed();
        m_accepted = true;
        accept();
        return;
    }
    // The cell's edit must end first.
    if (m_view->isEditing())
        return;
    const QString typed = m_book->formula(kSheet, 2, m_place).trimmed();
    if (typed.isEmpty()) {
        // No formula in the cell leaves two cases: plain text such as "abc" is refused and the
        // dialog stays open, while an empty cell or a lone "=" is accepted and clears the column's
        // formula.
        const QString entry = m_book->text(kSheet, 2, m_place).trimmed();
        if (!entry.isEmpty() && entry != QLatin1String("=")) {
            showMessage(msg(kNotAFormula), MessageIcon::Critical);
            m_view->setFocus();
            return;
        }
        m_formula.clear();
        m_shown.clear();
    } else {
        // The workbook returns the formula without its sign: for "A1*2", m_formula becomes "=A1*2"
        // and m_shown stays "A1*2".
        m_formula = QLatin1Char('=') + typed;
        m_shown = typed;
    }
    m_accepted = true;
    accept();
}

} // namespace kz::mgt
