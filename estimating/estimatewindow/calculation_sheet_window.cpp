/*
 * Shows a calculation sheet in a modal grid window and hands back its bytes with the prices or
 * quantity read from its return cells. The constructor builds the tool bands and the view, and the
 * loading waits for the event loop. From then on two flags, locked and view only, decide what may
 * change, and one method applies them to the sheets, the view and the tools. Changing commands
 * first save the whole workbook as a single undo step. Only a successful return fills the answer,
 * so each other way of closing leaves it empty.
 */
#include "calculation_sheet_window.h"

#include "common/message_table.h"
#include "common/sheettools/sheet_tools.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QAction>
#include <QFileInfo>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kz {

namespace {

// The grid and the shared sheet tools call back through the two private bases; the caller sees
// only the constructor and answer().
class SpreadMinutes : public QDialog, private sheet::SheetViewListener, private SheetToolHost
{
public:
    SpreadMinutes(const CalculationSheetRequest &request, QWidget *parent)
        : QDialog(parent), m_request(request)
    {
        setObjectName(QStringLiteral("SpreadMinutes"));
        setWindowTitle(request.caption);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        auto *box = new QVBoxLayout(this);
        m_onlyOne = addBand(box, QStringLiteral("OnlyOne"), calculationSheetOnlyOneTools(), kRowWidth);
        m_editingBand = addBand(box, QStringLiteral("Editing"), calculationSheetEditingTools(), kRowWidth);
        m_view = new sheet::SheetView;
        m_view->setObjectName(QStringLiteral("sheetGrid"));
        m_view->setWorkbook(&m_book);
        m_view->setListener(this);
        box->addWidget(m_view);
        resize(1040, 640);

        // Tools are looked up by object name among the window's children, so the bands must be
        // built before these connections are made.
        connect(tool("ID_Save"), &QAction::triggered, this, &SpreadMinutes::returnSheet);
        connect(tool("ID_Edit"), &QAction::triggered, this, &SpreadMinutes::toggleEdit);
        // Both return tools share one handler; its second argument tells the quantity cell from
        // the price cells.
        connect(tool("ID_ReturnCells"), &QAction::triggered, this, [this](bool on) { setReturnCells(on, false); });
        connect(tool("ID_ReturnQty"), &QAction::triggered, this, [this](bool on) { setReturnCells(on, true); });
        connect(tool("ID_Cancel"), &QAction::triggered, this, &SpreadMinutes::undo);
        installSheetTools(*this, *this, [this](const QString &id) { afterSheetTool(id); });
        // The step is taken before the clearing so that undo can bring the old sheet back. The
        // mode is applied again because protection is set sheet by sheet.
        connect(tool("ID_New"), &QAction::triggered, this, [this] {
            step(msg(2414));
            m_book.clear();
            applySheetMode();
        });
        // The tools whose part of the suite is not there yet say so.
        for (const char *id : {"ID_CalcEditor", "ID_KillGroup"}) {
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
        // Deferred until exec runs its event loop: a reject() called from the constructor would
        // not keep exec from showing the window.
        QTimer::singleShot(0, this, &SpreadMinutes::load);
    }

    std::optional<CalculationSheetAnswer> answer() const { return m_answer; }

private:
    // The characters of captions a row of tools holds across the window.
    static constexpr int kRowWidth = 120;

    QWidget *addBand(QVBoxLayout *box, const QString &name, std::span<const SheetToolSpec> tools, int rowWidth)
    {
        // Both bands add to the same list of editing tools, which applySheetMode enables or
        // disables as a whole.
        QWidget *band = buildSheetToolRows(name, tools, rowWidth, &m_editingTools);
        box->addWidget(band);
        return band;
    }

    QAction *tool(const char *id) const
    {
        return findChild<QAction *>(QString::fromLatin1(id));
    }

    void load()
    {
        // An empty request skips the reading and starts from the new workbook. A sheet that cannot
        // be read closes the window before the answer is set, so the caller gets nothing.
        if (!m_request.sheet.isEmpty() && m_book.fromBytes(m_request.sheet) != sheet::SheetError::None) {
            showMessage(msg(3454), MessageIcon::Critical, msg(4318));
            m_unreadable = true;
            reject();
            return;
        }
        // Recalculation is held back while the names are defined; the formulas are then worked out
        // once, with all the variables and line fields in place.
        m_book.setAutoRecalc(false);
        defineEstimateVariables(m_book, m_request.variables, QLatin1Char(','));
        defineLineFieldNames(m_book, m_request.line ? &*m_request.line : nullptr);
        m_book.setAutoRecalc(true);
        m_book.recalcAll();
        applySheetMode();
        // An empty label clears the undo state, so the window opens with nothing to undo.
        step(QString());
        m_view->refresh();
        m_view->setFocus();
        // The return tools follow the labels the user types or removes.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &SpreadMinutes::syncReturnTools);
        // Started only after a successful load, then the labels are compared every 1.5 seconds.
        poll->start(1500);
    }

    // Looks at row 1 of sheet 1 and needs each label in the range to match exactly; a single
    // changed label gives false.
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
        // Columns 1 to 3 carry the price labels and column 4 the quantity label, so the two tools
        // are judged apart.
        tool("ID_ReturnCells")->setChecked(labelsThere(1, 3));
        tool("ID_ReturnQty")->setChecked(labelsThere(4, 4));
    }

    // Brings everything in line with the two mode flags. It must run after each change of mode and
    // after the workbook's content is replaced, since protection and tool states do not follow by
    // themselves.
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
        // Cells can still be selected while viewing; only a locked window stops that.
        interaction.selection = !m_locked;
        m_view->setInteraction(interaction);
        for (QAction *action : m_editingTools)
            action->setEnabled(editing);
        // Returning needs no edit mode: an unlocked sheet can be handed back as it was opened.
        tool("ID_Save")->setEnabled(!m_locked);
        // setChecked does not emit triggered, so this does not run toggleEdit again.
        tool("ID_Edit")->setChecked(editing);
        m_view->refresh();
        refreshFormatTools();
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
        // The copy holds the whole workbook and replaces the one before, so undo goes back one
        // command only. It must be taken before the change.
        m_undo = m_book.toBytes();
        tool("ID_Cancel")->setEnabled(true);
        tool("ID_Cancel")->setToolTip(msg(143) + QLatin1Char(' ') + label);
    }

    void undo()
    {
        if (!m_undo.isEmpty())
            m_book.fromBytes(m_undo);
        // Clearing the step after restoring means that an undo cannot be repeated or reversed.
        step(QString());
        applySheetMode();
        m_view->setFocus();
    }

    // SheetToolHost: the window's sheet may change in edit mode only; the
    // return cells are written again after a tool that may move them.
    sheet::SheetView &sheetView() override { return *m_view; }
    QWidget *toolParent() override { return this; }
    bool sheetEditable() const override { return !m_locked && !m_viewOnly; }
    void beginStep(const QString &label) override { step(label); }
    void sheetChanged() override {}
    sheet::PrintOptions printOptions() const override
    {
        sheet::PrintOptions options;
        const QString estimate = QFileInfo(m_request.estimatePath).completeBaseName();
        options.fileName = m_request.estimatePath;
        options.documentName = estimate.isEmpty() ? m_request.caption : estimate + QStringLiteral(" - ") + m_request.caption;
        // Characters that file names refuse become underscores, as the document name also serves
        // for the proposed PDF: "A/B: x" becomes "A_B_ x".
        static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
        options.documentName = options.documentName.replace(refused, QStringLiteral("_")).trimmed();
        // With a path, the PDF is proposed in the estimate's own folder; without one, no file is
        // proposed.
        if (!m_request.estimatePath.isEmpty())
            options.proposedFile =
                QFileInfo(m_request.estimatePath).absoluteDir().filePath(options.documentName + QStringLiteral(".pdf"));
        // The page's title: the estimate, the line's task and number, the sheet.
        QStringList parts;
        if (!estimate.isEmpty())
            parts << estimate;
        if (m_request.line) {
            parts << msg(5353) + QLatin1Char(' ') + m_request.task;
            parts << msg(7391) + QLatin1Char(' ') + QString::number(m_request.lineNumber);
        }
        parts << msg(7390) + QLatin1Char(' ') + m_book.sheetName(m_view->sheet());
        options.title = parts.join(QStringLiteral("  "));
        options.pageNumbers = true;
        options.minimumScale = sheet::kReadablePrintScale;
        return options;
    }

    // After the commands that may move sheet 1's cells, its return cells keep
    // their texts and formats.
    void afterSheetTool(const QString &id)
    {
        static const QStringList reshaping = {"ID_Couper", "ID_Coller", "ID_Erase", "ID_InsertRows", "ID_InsertCols",
                                              "ID_RemoveRows", "ID_RemoveCols", "ID_FindReplace", "ID_ImportExcel",
                                              "ID_KillSheet", "ID_PasteName"};
        // The return labels are on sheet 1, so reshaping another sheet needs nothing more. An
        // import counts whichever sheet is shown.
        if (reshaping.contains(id) && (m_view->sheet() == 1 || id == QLatin1String("ID_ImportExcel")))
            applySheetMode();
    }

    void refreshFormatTools() { refreshSheetTools(*this, *m_view); }

    void selectionChanged() override { refreshFormatTools(); }

    void setReturnCells(bool on, bool quantity)
    {
        if (!on) {
            // The labels stay as the user left them; released, they are no longer read.
            syncReturnTools();
            return;
        }
        step(msg(2414));
        // Exactly one of the two flags is true, so pressing one tool writes its own cells and not
        // the other's.
        writeReturnCells(m_book, !quantity, quantity);
        m_book.recalc();
        m_view->refresh();
    }

    void toggleEdit(bool pressed)
    {
        if (pressed) {
            // The password is asked only for a line from a price database, only when a check was
            // given, and once per window: m_editConfirmed stays set when the user goes back to
            // viewing.
            if (m_request.fromDatabaseLine && m_request.checkPassword && !m_editConfirmed) {
                const std::optional<QString> answer =
                    prompts().inputText(msg(737) + QLatin1Char(' '), msg(862), QString());
                if (!answer || answer->trimmed().isEmpty()) {
                    // The click has already pressed the tool, so a refusal must release it;
                    // m_viewOnly is still true and the sheet stays protected.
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
        // A cell still being edited is closed first, so that its text takes part in the
        // recalculation and in the bytes handed back.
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
            // Leaves without accept() and without an answer, so the user can correct the cell and
            // return the sheet again.
            return;
        }
        // Return cells without a value count as 0. The discount is typed as a percentage and
        // handed back as a fraction: 15 becomes 0.15.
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
    QWidget *m_onlyOne = nullptr;
    QWidget *m_editingBand = nullptr;
    std::vector<QAction *> m_editingTools;
    // Empty when there is nothing to undo; undo() tests this before restoring.
    QByteArray m_undo;
    bool m_locked = false, m_viewOnly = true, m_editConfirmed = false, m_unreadable = false;
    std::optional<CalculationSheetAnswer> m_answer;
};

} // namespace

// The answer is read after exec has ended and copied out before the window is destroyed.
std::optional<CalculationSheetAnswer> ShowCalculationSheet(const CalculationSheetRequest &request, QWidget *parent)
{
    SpreadMinutes window(request, parent);
    window.exec();
    return window.answer();
}

} // namespace kz
