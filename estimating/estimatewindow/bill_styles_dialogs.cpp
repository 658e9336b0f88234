/*
 * Carries out two commands of the bill view: one edits eight level styles and applies them to rows
 * of the quotation, the other sets the line spacing. LevelStylesDialog works on its own copy of
 * the styles. A click on a sample selects a style, the tools change it, and the sample and tools
 * are redrawn from the copy. ApplyLevelStylesCommand takes that copy when the dialog is accepted,
 * saves it and applies it. registerBillStyleCommands ties both commands to their ids.
 */
#include "bill_styles_dialogs.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/ui/line_spacing_dialog.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/quotation_build.h"
#include "platform/bar/command_bar_view.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/colour_palette.h"
#include "platform/sheetview/font_families.h"
#include "platform/sheetview/sheet_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kz {

namespace {

// Measures in twips are divided down to whole pixels: 2450 / 15 gives 163 and 3280 / 15 gives 218
// for the palette's offset.
constexpr int kTwipsPerPixel = 15;
// Where the colour tool's palette opens, from the dialog's top left corner.
constexpr QPoint kPaletteOffset(2450 / kTwipsPerPixel, 3280 / kTwipsPerPixel);

// The tools of the dialog's own bar: id, message, pressed state or not.
struct StyleTool
{
    // Becomes the action's object name, by which showTools finds it, and the value toolTriggered
    // compares, so the three places must agree. It is read as UTF-8 because one id has an accent.
    const char *id;
    int message;
    // Also decides the connection: a tool that is not checkable opens the colour palette, whatever
    // its id.
    bool checkable;
    const char *picture; // the bar's picture of the same tool
};
constexpr StyleTool kStyleTools[] = {
    {"ID_Couleurdecaractères", 1821, false, "format-text-color"},
    {"ID_Bold", 5280, true, "format-text-bold"},
    {"ID_Italic", 3639, true, "format-text-italic"},
    {"ID_Underline", 6117, true, "format-text-underline"},
    {"ID_AlignLeft", 970, true, "format-justify-left"},
    {"ID_Center", 1377, true, "format-justify-center"},
    {"ID_AlignRight", 969, true, "format-justify-right"},
};

// These are suggestions, since the box is editable; sizeChosen must cope with other text.
const QStringList &fontSizes()
{
    static const QStringList sizes = {QStringLiteral("8"),  QStringLiteral("8,25"), QStringLiteral("9"),
                                      QStringLiteral("10"), QStringLiteral("11"),   QStringLiteral("12"),
                                      QStringLiteral("14"), QStringLiteral("16"),   QStringLiteral("18"),
                                      QStringLiteral("20"), QStringLiteral("24"),   QStringLiteral("28"),
                                      QStringLiteral("36")};
    return sizes;
}

// Turns 8.25 into text with the decimal separator and 12 into plain "12".
QString sizeText(double size)
{
    return DotToDecimalSeparator(QString::number(size));
}

// Taken at the moment of the call; with no active window it is null and the dialog has no parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

// --- Police ------------------------------------------------------------------

LevelStylesDialog::LevelStylesDialog(const LevelStyles &styles, QWidget *parent)
    : QDialog(parent), m_styles(styles)
{
    setObjectName(QStringLiteral("Police"));
    setWindowTitle(msg(1011));
    m_tools = new QToolBar(QStringLiteral("Bordereau"), this);
    m_tools->setObjectName(QStringLiteral("Bordereau"));
    m_font = new QComboBox(this);
    m_font->setObjectName(QStringLiteral("ID_Font"));
    m_font->setToolTip(msg(1538));
    m_font->addItems(sheet::fontFamilies());
    m_font->setEditable(true);
    m_font->setMinimumContentsLength(16);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("ID_Size"));
    m_size->setToolTip(msg(6229));
    m_size->addItems(fontSizes());
    m_size->setEditable(true);
    m_tools->addWidget(m_font);
    m_tools->addWidget(m_size);
    for (const StyleTool &tool : kStyleTools) {
        const QString id = QString::fromUtf8(tool.id);
        QAction *action = m_tools->addAction(msg(tool.message).remove(QLatin1Char('&')));
        action->setObjectName(id);
        // The picture when the desktop has it, else the caption.
        action->setIcon(bar::toolPicture(QString::fromLatin1(tool.picture)));
        action->setToolTip(action->text());
        action->setCheckable(tool.checkable);
        // triggered follows a user's click but not setChecked, so showTools can press a button
        // without changing the style.
        if (tool.checkable)
            connect(action, &QAction::triggered, this, [this, id](bool pressed) { toolTriggered(id, pressed); });
        else
            connect(action, &QAction::triggered, this, &LevelStylesDialog::pickColour);
    }
    // textActivated likewise reports the user's choice and not a text set by setCurrentText.
    connect(m_font, &QComboBox::textActivated, this, &LevelStylesDialog::fontChosen);
    connect(m_size, &QComboBox::textActivated, this, &LevelStylesDialog::sizeChosen);

    auto *frame = new QGroupBox(msg(5329), this);
    auto *samples = new QVBoxLayout(frame);
    // One sample stands for each style, at the same index in m_samples and m_styles; the captions
    // are messages 2703 to 2710.
    for (int i = 0; i < 8; ++i) {
        auto *sample = new QLabel(QLatin1Char(' ') + msg(2703 + i) + QLatin1Char(' '), frame);
        sample->setObjectName(QStringLiteral("Label34_%1").arg(i));
        sample->setFrameShape(QFrame::Box);
        sample->setMinimumSize(4635 / kTwipsPerPixel, 495 / kTwipsPerPixel);
        // A label does not paint its background by default, and the white that marks the selected
        // style would not be seen.
        sample->setAutoFillBackground(true);
        // A label has no click signal; eventFilter turns a press on it into a selection.
        sample->installEventFilter(this);
        samples->addWidget(sample);
        m_samples[size_t(i)] = sample;
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(804).remove(QLatin1Char('&')), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command3"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tools);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    for (int i = 0; i < 8; ++i)
        showStyle(i);
    // Comes last because selectStyle redraws all the samples and sets the tools, which must exist
    // by then.
    selectStyle(0);
}

// Redraws one sample from its style, so it must be called after each change to that style. The
// background depends on m_selected: white for the selected sample, the button colour for the
// others.
void LevelStylesDialog::showStyle(int index)
{
    const LevelStyle &style = m_styles[size_t(index)];
    QLabel *sample = m_samples[size_t(index)];
    QFont font(style.fontName);
    // A font needs a size above zero, so a style with size 0 is drawn at 8.25. The stored size
    // stays 0.
    font.setPointSizeF(style.size > 0 ? style.size : 8.25);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    sample->setFont(font);
    // The position in this table is the stored code: 0 left, 1 right, 2 centre. Clamping keeps the
    // index inside it, so 5 is drawn centred and -1 to the left.
    static const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    sample->setAlignment(kAlignments[std::clamp(style.alignment, 0, 2)] | Qt::AlignVCenter);
    QPalette look = sample->palette();
    look.setColor(QPalette::WindowText, QColor(style.colour));
    look.setColor(QPalette::Window,
                  index == m_selected ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button));
    sample->setPalette(look);
}

void LevelStylesDialog::selectStyle(int index)
{
    m_selected = std::clamp(index, 0, 7);
    // Both the sample left and the one entered change background, so all are redrawn rather than
    // just the new one.
    for (int i = 0; i < 8; ++i)
        showStyle(i);
    showTools();
}

void LevelStylesDialog::showTools()
{
    // The dialog sets its tools itself: their signals change nothing.
    m_settingTools = true;
    const LevelStyle &style = m_styles[size_t(m_selected)];
    m_font->setCurrentText(style.fontName);
    m_size->setCurrentText(sizeText(style.size));
    const auto press = [this](const char *id, bool pressed) {
        // An id that matches no action is passed over without a word.
        if (auto *action = m_tools->findChild<QAction *>(QString::fromUtf8(id)))
            action->setChecked(pressed);
    };
    press("ID_Bold", style.bold);
    press("ID_Italic", style.italic);
    press("ID_Underline", style.underline);
    // The three buttons are no exclusive group; comparing each with the one stored code is what
    // leaves a single one pressed. Code 2 presses ID_Center and releases the other two.
    press("ID_AlignLeft", style.alignment == 0);
    press("ID_Center", style.alignment == 2);
    press("ID_AlignRight", style.alignment == 1);
    m_settingTools = false;
}

void LevelStylesDialog::toolTriggered(const QString &toolId, bool pressed)
{
    if (m_settingTools)
        return;
    LevelStyle &style = m_styles[size_t(m_selected)];
    // Some alignment is in force after any click: releasing ID_Center or ID_AlignRight falls back
    // to left, and ID_AlignLeft gives left whether pressed or released.
    if (toolId == QLatin1String("ID_Bold"))
        style.bold = pressed;
    else if (toolId == QLatin1String("ID_Italic"))
        style.italic = pressed;
    else if (toolId == QLatin1String("ID_Underline"))
        style.underline = pressed;
    else if (toolId == QLatin1String("ID_AlignLeft"))
        style.alignment = 0;
    else if (toolId == QLatin1String("ID_Center"))
        style.alignment = pressed ? 2 : 0;
    else if (toolId == QLatin1String("ID_AlignRight"))
        style.alignment = pressed ? 1 : 0;
    showStyle(m_selected);
    // Brings the other buttons into line. With centre in force, a click on ID_AlignRight stores 1,
    // but ID_Center stays pressed until this call.
    showTools();
}

void LevelStylesDialog::fontChosen(const QString &name)
{
    // A blank name keeps the current font. Any other is taken trimmed, without being compared with
    // the list.
    if (m_settingTools || name.trimmed().isEmpty())
        return;
    m_styles[size_t(m_selected)].fontName = name.trimmed();
    showStyle(m_selected);
}

void LevelStylesDialog::sizeChosen(const QString &text)
{
    if (m_settingTools)
        return;
    // A size that is not a number, or out of the fonts' range, is not taken.
    const double size = ValueOfLocalNumber(text);
    if (size >= 1 && size <= 409) {
        m_styles[size_t(m_selected)].size = size;
        showStyle(m_selected);
    }
    // Runs for refused text too and so puts the style's own size back: after "500" the box shows
    // the previous size again.
    showTools();
}

void LevelStylesDialog::pickColour()
{
    // The palette starts from the selected style's present colour, and its answer goes through
    // takeColour, which alone changes the style.
    takeColour(sheet::ColourPalette::pick(m_styles[size_t(m_selected)].colour, pos() + kPaletteOffset, this));
}

void LevelStylesDialog::takeColour(std::optional<QRgb> colour)
{
    // No colour means that nothing was picked, and the style keeps its own.
    if (!colour)
        return;
    // The alpha byte is forced to opaque: 0x00112233 is stored as 0xff112233.
    m_styles[size_t(m_selected)].colour = *colour | 0xff000000u;
    showStyle(m_selected);
}

// Any mouse button selects the sample under it, and the press is consumed. Other events, and
// presses on other objects, go on to QDialog.
bool LevelStylesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < 8; ++i)
            if (watched == m_samples[size_t(i)]) {
                selectStyle(i);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

// --- Interligne ----------------------------------------------------------------

// --- The commands ---------------------------------------------------------------

void ApplyLevelStylesCommand(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    LevelStylesDialog dialog(readLevelStyles(levelStylesFile()), dialogParent());
    if (dialog.exec() != QDialog::Accepted) {
        window.GiveFocusTOActiveControl();
        return;
    }
    const LevelStyles styles = dialog.styles();
    sheet::SheetView &view = window.quotationView();
    sheet::Workbook &book = estimate.quotation();
    // Without usable rows in the selection the command offers to restyle the whole tree, from
    // kFirstTaskRow to the sheet's last possible row.
    std::optional<std::pair<int, int>> rows = selectedTreeRows(estimate, view.selection());
    if (!rows) {
        MessageRequest question;
        question.text = msg(6898) + QStringLiteral("\n\n") + msg(6814);
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        // The second button, No, is the default, so Enter alone does not restyle the whole tree.
        question.defaultButton = 2;
        if (prompts().message(question) != MessageAnswer::Yes) {
            // Declining leaves the sheet alone but still keeps the edited styles for the next time
            // the dialog opens.
            saveLevelStyles(styles, levelStylesFile());
            window.GiveFocusTOActiveControl();
            return;
        }
        rows = std::pair{kFirstTaskRow, book.maxRow(kTreeSheet)};
    }
    // A failed save is reported and the work goes on, since the styles applied come from the
    // dialog and not from the file.
    if (!saveLevelStyles(styles, levelStylesFile()))
        showMessage(msg(3276) + QStringLiteral(" : ") + levelStylesFile(), MessageIcon::Exclamation);
    estimate.SetNeedToSave();
    {
        // The guard ends with the block, before the view is refreshed and the focus is given back.
        const WindowsDisabledGuard disabled;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        applyLevelStyles(estimate, styles, rows->first, rows->second);
        QApplication::restoreOverrideCursor();
    }
    view.refresh();
    window.GiveFocusTOActiveControl();
}

void SetInterligne(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    EstimateWindowState &state = estimate.window();
    estimate.SetNeedToSave();
    // The dialog takes a spacing from 0 to 4; a stored value outside, such as 7, restarts at 0,
    // even if the dialog is then cancelled.
    if (state.GlobalInterligne < 0 || state.GlobalInterligne > 4)
        state.GlobalInterligne = 0;
    LineSpacingDialog dialog(state.GlobalInterligne, dialogParent());
    if (dialog.exec() == QDialog::Accepted) {
        state.GlobalInterligne = qint16(dialog.spacing());
        // The spacing is held in the window's state and in the document's options, and both must
        // be set together or they would disagree.
        estimate.document().options.numbers.insert(QStringLiteral("GlobalInterligne"), state.GlobalInterligne);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sheet::Workbook &book = estimate.quotation();
        // The range holds at least one row: when the last used row lies above kFirstTaskRow, that
        // row is taken instead. It also stops at the sheet's maximum.
        const int last = std::min(book.maxRow(kBillSheet), std::max(book.lastRow(kBillSheet), kFirstTaskRow));
        fitBillRowsToText(estimate, kFirstTaskRow, last);
        // Goes on to the sheet's maximum row, beyond the rows just fitted, so the rows after the
        // last used one are covered too.
        HideBlankRows(estimate, kFirstTaskRow, book.maxRow(kBillSheet));
        QApplication::restoreOverrideCursor();
        window.quotationView().refresh();
    }
    window.GiveFocusTOActiveControl();
}

void registerBillStyleCommands()
{
    CommandRegistry &registry = commandRegistry();
    // Wraps a command so that the window is looked up when the command runs, not when it is
    // registered. If the active window is no Poste, or shows a view other than B, nothing happens.
    // The function pointer is captured by value because the wrapper outlives this call.
    const auto inBill = [](void (*command)(Poste &)) {
        return [command] {
            auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
            if (window && window->TheWhereAmI() == View::B)
                command(*window);
        };
    };
    registry.add(QStringLiteral("ID_Appliquerdespolices"), "B", inBill(&ApplyLevelStylesCommand));
    registry.add(QStringLiteral("ID_Interligne"), "B", inBill(&SetInterligne));
}

} // namespace kz
