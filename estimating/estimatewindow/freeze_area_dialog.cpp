/*
 * Lets the user name up to three areas of the estimate's first workbook, each with a sheet and a
 * lock mark, and later freezes them. The dialog loads the areas from the estimate's options
 * through frozenAreas, checks what was typed and writes it back through setFrozenAreas; it freezes
 * nothing itself. FreezeSharedAreas reads the same options, applies freezeAreas to each filled
 * area and marks the environment for writing. Both sides clean references the same way, so what is
 * stored is what gets parsed.
 */
#include "freeze_area_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/sheettools/sheet_tools.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/area_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <vector>

namespace kz {

namespace {

constexpr int kReferenceLength = 20;
// The sheets on offer besides sheet 1, both ends included: 18 sheets, numbered from 1 as the
// workbook counts them.
constexpr int kFirstListSheet = 20, kLastListSheet = 37;
// How long after the opening a locked environment sends the dialog away.
constexpr int kLockCheckMs = 150;

// These three tables and kLabels run in parallel: index i names the options and the label of one
// area. The strings are the keys under which the estimate keeps the values, so changing one loses
// touch with estimates already saved.
const char *const kSheetOptions[3] = {"SheetOneToFreeze", "SheetTwoToFreeze", "SheetThreeToFreeze"};
const char *const kAreaOptions[3] = {"AreaOneToFreeze", "AreaTwoToFreeze", "AreaThreeToFreeze"};
const char *const kLockOptions[3] = {"LockAreaOne", "LockAreaTwo", "LockAreaThree"};
constexpr int kLabels[3] = {7496, 7497, 7498};

// The second trim is needed because the cut at 20 characters can leave a space at the end.
QString cleanReference(const QString &text)
{
    return text.trimmed().toUpper().left(kReferenceLength).trimmed();
}

// Flags among the options are numbers, with -1 for true; other values count as false.
bool environmentLocked(const EstimateContext &estimate)
{
    return estimate.document().options.number(QStringLiteral("EnvironIsLocked")) == -1;
}

} // namespace

// Tolerates whatever the options hold: a sheet number outside 20 to 37, such as 0 or 19, reads as
// sheet 1, and a blank reference means the area is not used.
std::array<FrozenArea, 3> frozenAreas(const EstimateContext &estimate)
{
    const EstimateOptions &options = estimate.document().options;
    std::array<FrozenArea, 3> areas;
    for (int i = 0; i < 3; ++i) {
        FrozenArea &area = areas[size_t(i)];
        const int sheet = int(options.number(QString::fromLatin1(kSheetOptions[i])));
        area.sheet = sheet >= kFirstListSheet && sheet <= kLastListSheet ? sheet : 1;
        area.reference = cleanReference(options.text(QString::fromLatin1(kAreaOptions[i])));
        area.locked = options.number(QString::fromLatin1(kLockOptions[i])) == -1;
    }
    return areas;
}

// Stores without checking ranges or sheets, which accept does beforehand, and leaves marking the
// estimate as changed to the caller. Locks are written as -1 or 0 because frozenAreas compares
// with -1.
void setFrozenAreas(EstimateContext &estimate, const std::array<FrozenArea, 3> &areas)
{
    EstimateOptions &options = estimate.document().options;
    for (int i = 0; i < 3; ++i) {
        const FrozenArea &area = areas[size_t(i)];
        options.numbers.insert(QString::fromLatin1(kSheetOptions[i]), area.sheet);
        options.texts.insert(QString::fromLatin1(kAreaOptions[i]), cleanReference(area.reference));
        options.numbers.insert(QString::fromLatin1(kLockOptions[i]), area.locked ? -1 : 0);
    }
}

// Entry 0 is sheet 1, entry 1 is sheet 20 and entry 18 is sheet 37. A list with nothing selected
// gives -1, which also falls to sheet 1.
int FreezeAreaDialog::sheetOfEntry(int entry)
{
    return entry <= 0 ? 1 : entry + kFirstListSheet - 1;
}

// The inverse of sheetOfEntry: sheet 25 is entry 6, and a sheet that is not on offer goes to entry
// 0.
int FreezeAreaDialog::entryOfSheet(int sheet)
{
    return sheet >= kFirstListSheet && sheet <= kLastListSheet ? sheet - kFirstListSheet + 1 : 0;
}

FreezeAreaDialog::FreezeAreaDialog(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("FreezeArea"));
    setWindowTitle(msg(7499));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const sheet::Workbook &book = estimate.workbook(1);
    QStringList sheets;
    // The order matters, as sheetOfEntry works from the position alone: sheet 1 first, then 20
    // onwards without gaps. A workbook of 25 sheets gives seven entries.
    if (book.sheetCount() >= 1)
        sheets << book.sheetName(1);
    for (int sheet = kFirstListSheet; sheet <= std::min(kLastListSheet, book.sheetCount()); ++sheet)
        sheets << book.sheetName(sheet);
    const std::array<FrozenArea, 3> areas = frozenAreas(estimate);
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 3; ++i) {
        auto *list = new QComboBox(this);
        list->setObjectName(QStringLiteral("sheet%1").arg(i + 1));
        list->addItems(sheets);
        const int entry = entryOfSheet(areas[size_t(i)].sheet);
        // A stored sheet the workbook no longer has shows as the first entry, and OK then stores
        // sheet 1 for it.
        list->setCurrentIndex(entry < list->count() ? entry : 0);
        auto *reference = new QLineEdit(areas[size_t(i)].reference, this);
        reference->setObjectName(QStringLiteral("area%1").arg(i + 1));
        reference->setMaxLength(kReferenceLength);
        auto *lock = new QCheckBox(msg(7505), this);
        lock->setObjectName(QStringLiteral("lock%1").arg(i + 1));
        lock->setChecked(areas[size_t(i)].locked);
        grid->addWidget(new QLabel(msg(kLabels[i]), this), i, 0);
        grid->addWidget(list, i, 1);
        grid->addWidget(reference, i, 2);
        grid->addWidget(lock, i, 3);
        m_sheets[size_t(i)] = list;
        m_references[size_t(i)] = reference;
        m_locks[size_t(i)] = lock;
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The message text carries a shortcut mark, which is taken out for this button.
    buttons->addButton(msg(143).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &FreezeAreaDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 4);

    // A locked environment lets the dialog show, then sends it away.
    QTimer::singleShot(kLockCheckMs, this, [this] {
        // Runs once the event loop turns, so the dialog is already on screen. With the dialog as
        // context object, the timer is dropped if the dialog is destroyed first.
        if (!environmentLocked(m_estimate))
            return;
        showMessage(msg(7495), MessageIcon::Exclamation);
        reject();
    });
}

// Checks all three areas before storing any, so a refused one leaves the options untouched and the
// dialog open with the focus on the faulty reference.
void FreezeAreaDialog::accept()
{
    const sheet::Workbook &book = m_estimate.workbook(1);
    std::array<FrozenArea, 3> areas;
    for (int i = 0; i < 3; ++i) {
        FrozenArea &area = areas[size_t(i)];
        area.sheet = sheetOfEntry(m_sheets[size_t(i)]->currentIndex());
        area.reference = cleanReference(m_references[size_t(i)]->text());
        area.locked = m_locks[size_t(i)]->isChecked();
        // An empty reference needs no range check, yet its sheet and lock are still stored.
        if (area.reference.isEmpty())
            continue;
        // The range must be one the sheet can select.
        const std::optional<std::vector<sheet::Area>> ranges = sheet::parseAreasText(area.reference);
        // The sheet number is tested first, and the && below then stops maxRow and maxColumn from
        // being asked about a sheet that does not exist. Text that does not parse gives an empty
        // loop and stays refused.
        bool fits = ranges && !ranges->empty() && area.sheet <= book.sheetCount();
        for (const sheet::Area &range : ranges.value_or(std::vector<sheet::Area>{}))
            fits = fits && std::max(range.firstRow, range.lastRow) <= book.maxRow(area.sheet)
                   && std::max(range.firstColumn, range.lastColumn) <= book.maxColumn(area.sheet);
        if (!fits) {
            showMessage(msg(2445) + QLatin1Char(' ') + msg(kLabels[i]), MessageIcon::Exclamation);
            m_references[size_t(i)]->setFocus();
            return;
        }
    }
    // Reached only when every area passed. The base accept comes last, since it closes the dialog.
    setFrozenAreas(m_estimate, areas);
    m_estimate.SetNeedToSave();
    QDialog::accept();
}

// Treats each area by itself: one that fails is reported and the next is still tried. The
// references are parsed and checked again because the workbook may have changed since they were
// entered.
void FreezeSharedAreas(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(1);
    // Recalculates before any area is touched, so the freezing starts from up-to-date results.
    book.recalc();
    bool changed = false;
    for (const FrozenArea &area : frozenAreas(estimate)) {
        if (area.reference.isEmpty())
            continue;
        const std::optional<std::vector<sheet::Area>> ranges = sheet::parseAreasText(area.reference);
        // An unreadable reference or a missing sheet is given the same error code a bad argument
        // gets, so both end in the one message below.
        sheet::SheetError error = ranges && area.sheet <= book.sheetCount() ? sheet::SheetError::None
                                                                           : sheet::SheetError::BadArgument;
        if (error == sheet::SheetError::None) {
            error = freezeAreas(book, area.sheet, *ranges, area.locked);
            // Set even if freezeAreas answered an error, so an attempt that failed still has the
            // environment written.
            changed = true;
        }
        if (error != sheet::SheetError::None) {
            // The sheet may be the very thing that is missing, so its name is asked for only when
            // it exists.
            const QString sheetName = area.sheet <= book.sheetCount() ? book.sheetName(area.sheet) : QString();
            showMessage(msg(7500) + QLatin1Char(' ') + sheetName + QLatin1Char('!') + area.reference
                            + QStringLiteral("\r\r")
                            + (error == sheet::SheetError::BadArgument ? msg(2445).chopped(2)
                                                                       : QString::number(int(error))),
                        MessageIcon::Critical);
        }
    }
    if (changed) {
        // The environment is written with the estimate at its next save.
        estimate.document().UnloadIsOver = 0;
        estimate.document().RecordEnvironSheet = -1;
    }
}

void registerFreezeAreaCommand()
{
    // Does nothing when no estimate window is active or the active one is not a Poste. Otherwise
    // the dialog runs modally, and the focus returns to the window's control whether it was
    // accepted or cancelled.
    commandRegistry().add(QStringLiteral("ID_FrozenArea"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        FreezeAreaDialog dialog(window->estimate(), QApplication::activeWindow());
        dialog.exec();
        window->GiveFocusTOActiveControl();
    });
}

} // namespace kz
