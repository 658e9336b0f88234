#include "calculation_sheet_window.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kz {

namespace {

// The tools of the two bands: id, caption, two-state, in the editing set.
struct SheetTool
{
    const char *id;
    const char *caption;
    bool checkable;
    bool editing; // enabled in edit mode only
};
constexpr SheetTool kOnlyOne[] = {
    {"ID_Save", "Rendre la feuille", false, false},
    {"ID_New", "Nouvelle feuille", false, true},
    {"ID_PrintArea", "Zone d'impression", false, false},
    {"ID_RemPrintArea", "Supprimer la zone d'impression", false, false},
    {"ID_PrintPreview", "Aperçu avant impression", false, false},
    {"ID_Print", "Imprimer", false, false},
    {"ID_PageSetup", "Mise en page", false, false},
    {"ID_Edit", "Modifier la feuille", true, false},
    {nullptr, nullptr, false, false},
    {"ID_ReturnCells", "Rendre prix, remise et temps", true, true},
    {"ID_ReturnQty", "Rendre la quantité", true, true},
    {"ID_CalcEditor", "Éditeur de calcul", false, true},
    {nullptr, nullptr, false, false},
    {"ID_ExportExcel", "Exporter", false, false},
    {"ID_ImportExcel", "Importer", false, false},
    {nullptr, nullptr, false, false},
    {"ID_KillGroup", "Supprimer le groupe", false, false},
    {nullptr, nullptr, false, false},
    {"ID_FindReplace", "Rechercher et remplacer", false, true},
};
constexpr SheetTool kEditing[] = {
    {"ID_Cancel", "Annuler", false, false},
    {nullptr, nullptr, false, false},
    {"ID_Couper", "Couper", false, true},
    {"ID_Copier", "Copier", false, true},
    {"ID_Coller", "Coller", false, true},
    {"ID_Erase", "Effacer", false, true},
    {nullptr, nullptr, false, false},
    {"ID_Bold", "Gras", true, true},
    {"ID_Italic", "Italique", true, true},
    {"ID_Underline", "Souligné", true, true},
    {nullptr, nullptr, false, false},
    {"ID_AlignLeft", "Aligner à gauche", true, true},
    {"ID_Center", "Centrer", true, true},
    {"ID_AlignRight", "Aligner à droite", true, true},
    {nullptr, nullptr, false, false},
    {"ID_InsertRows", "Insérer des lignes", false, true},
    {"ID_InsertCols", "Insérer des colonnes", false, true},
    {"ID_RemoveRows", "Supprimer des lignes", false, true},
    {"ID_RemoveCols", "Supprimer des colonnes", false, true},
};

class SpreadMinutes : public QDialog, private sheet::SheetViewListener
{
public:
    SpreadMinutes(const CalculationSheetRequest &request, QWidget *parent)
        : QDialog(parent), m_request(request)
    {
        setObjectName(QStringLiteral("SpreadMinutes"));
        setWindowTitle(request.caption);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        auto *box = new QVBoxLayout(this);
        m_onlyOne = addBand(box, QStringLiteral("OnlyOne"), kOnlyOne);
        m_editingBand = addBand(box, QStringLiteral("Editing"), kEditing);
        m_view = new sheet::SheetView;
        m_view->setObjectName(QStringLiteral("sheetGrid"));
        m_view->setWorkbook(&m_book);
        m_view->setListener(this);
        box->addWidget(m_view);
        resize(660, 424);

        connect(tool("ID_Save"), &QAction::triggered, this, &SpreadMinutes::returnSheet);
        connect(tool("ID_Edit"), &QAction::triggered, this, &SpreadMinutes::toggleEdit);
        connect(tool("ID_ReturnCells"), &QAction::triggered, this, [this](bool on) { setReturnCells(on, false); });
        connect(tool("ID_ReturnQty"), &QAction::triggered, this, [this](bool on) { setReturnCells(on, true); });
        connect(tool("ID_Cancel"), &QAction::triggered, this, &SpreadMinutes::undo);
        connect(tool("ID_Couper"), &QAction::triggered, this, [this] { step(msg(2414)); m_view->cut(); });
        connect(tool("ID_Copier"), &QAction::triggered, this, [this] { m_view->copy(); });
        connect(tool("ID_Coller"), &QAction::triggered, this, [this] { step(msg(2414)); m_view->paste(); });
        connect(tool("ID_Erase"), &QAction::triggered, this, [this] {
            step(msg(2414));
            m_view->clearSelection(sheet::ClearKind::Contents);
        });
        connect(tool("ID_Bold"), &QAction::triggered, this, [this](bool on) {
            format([on](sheet::CellFormat &f) { f.bold = on; });
        });
        connect(tool("ID_Italic"), &QAction::triggered, this, [this](bool on) {
            format([on](sheet::CellFormat &f) { f.italic = on; });
        });
        connect(tool("ID_Underline"), &QAction::triggered, this, [this](bool on) {
            format([on](sheet::CellFormat &f) { f.underline = on; });
        });
        const std::pair<const char *, sheet::HorizontalAlignment> alignments[] = {
            {"ID_AlignLeft", sheet::HorizontalAlignment::Left},
            {"ID_Center", sheet::HorizontalAlignment::Center},
            {"ID_AlignRight", sheet::HorizontalAlignment::Right}};
        for (const auto &[id, alignment] : alignments)
            connect(tool(id), &QAction::triggered, this, [this, a = alignment] {
                format([a](sheet::CellFormat &f) { f.horizontal = a; });
            });
        connect(tool("ID_InsertRows"), &QAction::triggered, this, [this] { structure(true, true); });
        connect(tool("ID_InsertCols"), &QAction::triggered, this, [this] { structure(true, false); });
        connect(tool("ID_RemoveRows"), &QAction::triggered, this, [this] { structure(false, true); });
        connect(tool("ID_RemoveCols"), &QAction::triggered, this, [this] { structure(false, false); });
        connect(tool("ID_New"), &QAction::triggered, this, [this] {
            step(msg(2414));
            m_book.clear();
            applySheetMode();
        });
        // The tools whose part of the suite is not there yet say so.
        for (const char *id : {"ID_PrintArea", "ID_RemPrintArea", "ID_PrintPreview", "ID_Print", "ID_PageSetup",
                               "ID_CalcEditor", "ID_ExportExcel", "ID_ImportExcel", "ID_KillGroup",
                               "ID_FindReplace"}) {
            QAction *action = tool(id);
            connect(action, &QAction::triggered, this, [this, action] {
                showMessage(msg(9940).arg(action->text()), MessageIcon::Information);
                m_view->setFocus();
            });
        }

        // Opening: view mode (or locked), then the sheet read.
        m_locked = request.locked;
        m_viewOnly = true;
        tool("ID_Edit")->setEnabled(!m_locked);
        m_editingBand->setVisible(!m_locked);
        QTimer::singleShot(0, this, &SpreadMinutes::load);
    }

    std::optional<CalculationSheetAnswer> answer() const { return m_answer; }

private:
    template <size_t N>
    QToolBar *addBand(QVBoxLayout *box, const QString &name, const SheetTool (&tools)[N])
    {
        auto *band = new QToolBar(name);
        band->setObjectName(name);
        band->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const SheetTool &t : tools) {
            if (!t.id) {
                band->addSeparator();
                continue;
            }
            QAction *action = band->addAction(QString::fromUtf8(t.caption));
            action->setObjectName(QString::fromLatin1(t.id));
            action->setCheckable(t.checkable);
            if (t.editing)
                m_editingTools.push_back(action);
        }
        box->addWidget(band);
        return band;
    }

    QAction *tool(const char *id) const
    {
        return findChild<QAction *>(QString::fromLatin1(id));
    }

    void load()
    {
        if (!m_request.sheet.isEmpty() && m_book.fromBytes(m_request.sheet) != sheet::SheetError::None) {
            showMessage(msg(3454), MessageIcon::Critical, msg(4318));
            m_unreadable = true;
            reject();
            return;
        }
        m_book.setAutoRecalc(false);
        defineEstimateVariables(m_book, m_request.variables, QLatin1Char(','));
        defineLineFieldNames(m_book, m_request.line ? &*m_request.line : nullptr);
        m_book.setAutoRecalc(true);
        m_book.recalcAll();
        applySheetMode();
        step(QString());
        m_view->refresh();
        m_view->setFocus();
        // The return tools follow the labels the user types or removes.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &SpreadMinutes::syncReturnTools);
        poll->start(1500);
    }

    bool labelsThere(int first, int last) const
    {
        for (int column = first; column <= last; ++column)
            if (m_book.text(1, 1, column) != sheetReturnLabel(column))
                return false;
        return true;
    }

    void syncReturnTools()
    {
        const QSignalBlocker a(tool("ID_ReturnCells")), b(tool("ID_ReturnQty"));
        tool("ID_ReturnCells")->setChecked(labelsThere(1, 3));
        tool("ID_ReturnQty")->setChecked(labelsThere(4, 4));
    }

    void applySheetMode()
    {
        syncReturnTools();
        const bool editing = !m_locked && !m_viewOnly;
        for (int s = 1; s <= m_book.sheetCount(); ++s)
            m_book.setSheetProtected(s, !editing);
        sheet::SheetDisplay display = m_view->display();
        display.gridLines = editing;
        m_view->setDisplay(display);
        sheet::SheetInteraction interaction = m_view->interaction();
        interaction.inCellEditing = editing;
        interaction.selection = !m_locked;
        m_view->setInteraction(interaction);
        for (QAction *action : m_editingTools)
            action->setEnabled(editing);
        tool("ID_Save")->setEnabled(!m_locked);
        tool("ID_Edit")->setChecked(editing);
        m_view->refresh();
    }

    // One undo step: the sheet as it stands before a command changes it.
    void step(const QString &label)
    {
        if (m_locked || label.isEmpty()) {
            m_undo.clear();
            tool("ID_Cancel")->setEnabled(false);
            tool("ID_Cancel")->setToolTip(msg(143));
            return;
        }
        m_undo = m_book.toBytes();
        tool("ID_Cancel")->setEnabled(true);
        tool("ID_Cancel")->setToolTip(msg(143) + QLatin1Char(' ') + label);
    }

    void undo()
    {
        if (!m_undo.isEmpty())
            m_book.fromBytes(m_undo);
        step(QString());
        applySheetMode();
        m_view->setFocus();
    }

    void format(const std::function<void(sheet::CellFormat &)> &change)
    {
        step(msg(2414));
        for (const sheet::Area &area : m_view->selections())
            m_book.changeFormat(m_view->sheet(), area, change);
        m_view->refresh();
    }

    void structure(bool insert, bool rows)
    {
        step(msg(2414));
        const sheet::Area area = m_view->selection();
        const int sheetNumber = m_view->sheet();
        if (rows)
            insert ? m_book.insertRows(sheetNumber, area.firstRow, area.rowCount())
                   : m_book.deleteRows(sheetNumber, area.firstRow, area.rowCount());
        else
            insert ? m_book.insertColumns(sheetNumber, area.firstColumn, area.lastColumn - area.firstColumn + 1)
                   : m_book.deleteColumns(sheetNumber, area.firstColumn, area.lastColumn - area.firstColumn + 1);
        m_view->refresh();
    }

    void setReturnCells(bool on, bool quantity)
    {
        if (!on) {
            // The labels stay as the user left them; released, they are no longer read.
            syncReturnTools();
            return;
        }
        step(msg(2414));
        writeReturnCells(m_book, !quantity, quantity);
        m_book.recalc();
        m_view->refresh();
    }

    void toggleEdit(bool pressed)
    {
        if (pressed) {
            if (m_request.fromDatabaseLine && m_request.checkPassword && !m_editConfirmed) {
                const std::optional<QString> answer =
                    prompts().inputText(msg(737) + QLatin1Char(' '), msg(862), QString());
                if (!answer || answer->trimmed().isEmpty()) {
                    tool("ID_Edit")->setChecked(false);
                    return;
                }
                if (!m_request.checkPassword(*answer)) {
                    showMessage(msg(4820), MessageIcon::Critical, msg(4820));
                    tool("ID_Edit")->setChecked(false);
                    return;
                }
                m_editConfirmed = true;
            }
            m_viewOnly = false;
        } else {
            m_viewOnly = true;
        }
        applySheetMode();
        m_view->setFocus();
    }

    void returnSheet()
    {
        if (m_view->isEditing())
            m_view->endEdit();
        m_book.setAutoRecalc(true);
        m_book.recalcAll();
        CalculationSheetAnswer answer;
        const SheetReturns returns = readSheetReturns(m_book, false);
        if (returns.wrongColumn) {
            // The window stays open on the cell to mend.
            const bool quantity = returns.wrongColumn == 4;
            showMessage(msg(quantity ? 7757 : 7226), MessageIcon::Exclamation, msg(7227));
            m_book.setCurrentSheet(1);
            m_view->setSheet(1);
            m_view->setActiveCell(quantity ? 4 : 2, quantity ? 1 : returns.wrongColumn);
            m_view->setFocus();
            return;
        }
        if (returns.pricesPresent) {
            answer.prices = true;
            answer.price = returns.price.value_or(0);
            answer.discount = returns.discount.value_or(0) / 100;
            answer.time = returns.time.value_or(0);
        }
        if (returns.quantityPresent) {
            answer.quantity = true;
            answer.amount = returns.quantity.value_or(0);
        }
        answer.sheet = m_book.toBytes();
        m_answer = answer;
        accept();
    }

    // The end of a cell edit is a step of its own.
    void startEdit(QString &, bool &) override { step(msg(2414)); }

    CalculationSheetRequest m_request;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QToolBar *m_onlyOne = nullptr;
    QToolBar *m_editingBand = nullptr;
    std::vector<QAction *> m_editingTools;
    QByteArray m_undo;
    bool m_locked = false, m_viewOnly = true, m_editConfirmed = false, m_unreadable = false;
    std::optional<CalculationSheetAnswer> m_answer;
};

} // namespace

std::optional<CalculationSheetAnswer> ShowCalculationSheet(const CalculationSheetRequest &request, QWidget *parent)
{
    SpreadMinutes window(request, parent);
    window.exec();
    return window.answer();
}

} // namespace kz
