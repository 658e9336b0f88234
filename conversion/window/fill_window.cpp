/*
 * Fills the current sheet in one straight sequence, FillSheetFromEstimate: pick an estimate, read
 * it, ask what to write, write the rows. readEstimateForFill loads the estimate's data and its
 * stored workbook, and both go on to fillSheet. RefreshWhat turns a FillChoices into check boxes
 * and back again, and UpdateProgress shows the values that fillSheet passes to the progress
 * callbacks. The whole fill runs inside one call without returning to the event loop, so show6
 * pumps the event queue itself to keep the progress window painted.
 */
#include "fill_window.h"

#include "update_window.h"

#include "sheet_window.h"

#include "conversion/core/conversion_sheet.h"

#include "common/estimatefile/source_copy.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace kz::conversion {

namespace {

// Numbers of texts in the message table, turned into the text itself by msg() at the moment a
// window or message needs it.
constexpr int kOpenTitle = 5789;
constexpr int kEstimateFilter = 2867;
constexpr int kNotFound = 7405;
constexpr int kOpenRequestTitle = 4318;
constexpr int kNoQuotation = 3878;
constexpr int kTheEstimate = 4077;
constexpr int kOptionsUnreadable = 4853;
constexpr int kPricesOutOfDate = 4952;
constexpr int kChoicesCaption = 5634;
constexpr int kChoiceTexts[5] = {4416, 4433, 4408, 4406, 4405};
constexpr int kBranchesLabel = 5631;
constexpr int kOk = 340;
constexpr int kCancel = 143;
constexpr int kPreparing = 2311;
constexpr int kClearing = 1644;
constexpr int kTask = 4236;
constexpr int kNoRow = 5446;
constexpr int kGoOn = 6809;
constexpr int kProgressCaption = 4677;
constexpr int kProgressCaptions[6] = {5355, 3560, 5470, 5466, 5559, 6607};

} // namespace

RefreshWhat::RefreshWhat(const FillChoices &initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RefreshWhat"));
    setWindowTitle(msg(kChoicesCaption));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    // The order here fixes which box stands for which choice. choices() reads the boxes back by
    // the same indexes, so a new or moved entry must change in both places and in kChoiceTexts.
    const bool states[6] = {initial.markers, initial.units, initial.quantities, initial.unitPrices,
                            initial.totalPrices, initial.branches};
    for (int n = 0; n < 6; ++n) {
        // kChoiceTexts ends at index 4, so box 5, the branches, takes its caption from its own
        // message.
        m_boxes[n] = new QCheckBox(n < 5 ? msg(kChoiceTexts[n]) : msg(kBranchesLabel), this);
        m_boxes[n]->setObjectName(QStringLiteral("SSCheck1_%1").arg(n));
        m_boxes[n]->setChecked(states[n]);
        layout->addWidget(m_boxes[n]);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(kOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1_0"));
    ok->setDefault(true);
    // Qt reads '&' in a button text as the mark of a shortcut letter; removing it leaves this
    // button without one.
    buttons->addButton(msg(kCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Command1_1"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

FillChoices RefreshWhat::choices() const
{
    FillChoices c;
    c.markers = m_boxes[0]->isChecked();
    c.units = m_boxes[1]->isChecked();
    c.quantities = m_boxes[2]->isChecked();
    c.unitPrices = m_boxes[3]->isChecked();
    c.totalPrices = m_boxes[4]->isChecked();
    c.branches = m_boxes[5]->isChecked();
    return c;
}

UpdateProgress::UpdateProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Update"));
    setWindowTitle(msg(kProgressCaption));
    auto *layout = new QGridLayout(this);
    for (int n = 0; n < 6; ++n) {
        layout->addWidget(new QLabel(msg(kProgressCaptions[n]), this), n, 0);
        m_values[n] = new QLabel(this);
        m_values[n]->setObjectName(QStringLiteral("Value%1").arg(n));
        QFont bold = m_values[n]->font();
        bold.setBold(true);
        m_values[n]->setFont(bold);
        m_values[n]->setForegroundRole(QPalette::Highlight);
        m_values[n]->setMinimumWidth(200);
        layout->addWidget(m_values[n], n, 1);
    }
}

void UpdateProgress::show6(const QStringList &values)
{
    for (int n = 0; n < 6; ++n)
        m_values[n]->setText(values.value(n));
    QCoreApplication::processEvents();
}

// Each return of false comes before fillSheet, so the sheet is then as it was, though `bidon` may
// already have been loaded. `choices` goes in as the initial state of the boxes and comes back as
// the user confirmed it.
bool FillSheetFromEstimate(SheetWindow &window, FillChoices &choices, sheet::Workbook &bidon, QWidget *parent)
{
    sheet::Workbook &book = window.book();
    const int sheetNumber = window.currentSheet();
    // Row 1 of the key column supplies the path proposed in the file dialog. A path to a .DEV is
    // proposed as the archive of the same name: "House.DEV" loses its last 4 characters and
    // becomes "House.dvz".
    QString previous = book.text(sheetNumber, 1, kKeyColumn).trimmed();
    if (previous.endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive))
        previous = previous.left(previous.size() - 4) + QStringLiteral(".dvz");
    FileRequest request;
    request.title = msg(kOpenTitle);
    request.folder = FolderOfPath(previous);
    request.fileName = FileNameOfPath(previous);
    request.filter = msg(kEstimateFilter);
    const std::optional<QString> chosen = prompts().openFileName(request);
    // Five characters is the shortest useful name: one letter and a four-character extension such
    // as ".DEV".
    if (!chosen || chosen->trimmed().size() < 5)
        return false;
    QString source = chosen->trimmed();
    if (!source.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive) && !CheckFolderValidity(source, QStringLiteral(".DEV")))
        return false;
    if (!QFileInfo(source).isFile()) {
        showMessage(msg(kNotFound), MessageIcon::Exclamation, msg(kOpenRequestTitle));
        return false;
    }

    // The estimate is read from a private copy: neither it nor its archive is touched.
    QTemporaryDir folder(QDir(TempPath).filePath(QStringLiteral("fill-XXXXXX")));
    // Declared after `folder`, so it is destroyed first: the copy is let go before QTemporaryDir
    // deletes the directory that holds it. This order holds on each return below.
    const std::unique_ptr<SourceCopy> copy =
        copyPrivately(source, folder.isValid() ? folder.path() + QLatin1Char('/') : QString(), parent);
    if (!copy)
        return false;
    EstimateForFill estimate;
    sheet::Workbook &quotation = bidon;
    bool noQuotation = false;
    const std::optional<QString> error = readEstimateForFill(copy->path(), estimate, quotation, &noQuotation);
    // Tested before `error`, so that a missing quotation gets its own message instead of the
    // general one about an unreadable estimate.
    if (noQuotation) {
        showMessage(msg(kNoQuotation), MessageIcon::Critical, QString());
        return false;
    }
    if (error) {
        showMessage(msg(kTheEstimate) + QLatin1Char(' ') + source + QLatin1Char(' ') + msg(kOptionsUnreadable)
                        + QStringLiteral("\r\r") + *error,
                    MessageIcon::Critical, msg(kOpenRequestTitle));
        return false;
    }
    // Only a warning: the fill goes on after it, while prices out of date, tested next, end it.
    if (estimate.optionsUnreadable)
        showMessage(msg(kTheEstimate) + QLatin1Char(' ') + source + QLatin1Char(' ') + msg(kOptionsUnreadable),
                    MessageIcon::Critical, msg(kOpenRequestTitle));
    if (estimate.pricesOutOfDate) {
        showMessage(msg(kTheEstimate) + QLatin1Char(' ') + source + QLatin1Char(' ') + msg(kPricesOutOfDate),
                    MessageIcon::Critical, QString());
        return false;
    }

    RefreshWhat what(choices, parent);
    if (what.exec() != QDialog::Accepted)
        return false;
    // Copied back only after OK, so cancelling leaves the caller's earlier choices as they were.
    choices = what.choices();

    UpdateProgress progressWindow(parent);
    // Shown with show() and not exec(), which would block here until the window closed and keep
    // the fill from starting.
    progressWindow.show();
    progressWindow.show6({msg(kPreparing), msg(kClearing)});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillProgress progress;
    progress.showing = [&](const EstimateTaskValues &task, const QString &key) {
        progressWindow.show6({task.label, key, QString::number(task.unitSelling), QString::number(task.totalSelling),
                              QString::number(task.quantity), task.unit});
    };
    // Called for a task that has no row in the sheet; the answer tells fillSheet whether to
    // continue. The wait cursor is taken off for the question and put back after it, so the single
    // restore after fillSheet still matches.
    progress.goOnWithoutRow = [](const EstimateTaskValues &task) {
        QApplication::restoreOverrideCursor();
        const bool goOn = showMessage(msg(kTask) + QLatin1Char(' ') + task.label + QLatin1Char(' ') + msg(kNoRow)
                                          + QStringLiteral("\r\n\r\n") + msg(kGoOn),
                                      MessageIcon::Question, QString(), MessageButtons::YesNo, 2)
                          == MessageAnswer::Yes;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return goOn;
    };
    // Kept and set again after the fill, so the user's selection is the same whatever fillSheet
    // does to it.
    const sheet::Area selection = window.SS().selection();
    fillSheet(book, sheetNumber, choices, estimate, &quotation, progress);
    window.SS().setSelection(selection);
    QApplication::restoreOverrideCursor();
    progressWindow.close();
    window.setModified(true);
    window.SS().viewport()->update();
    return true;
}

} // namespace kz::conversion
