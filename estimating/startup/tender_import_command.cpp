/*
 * Runs the import of a tender file from the choice of the file to the opening of the new estimate.
 * The marking window edits a workbook in memory and saves it as a working copy, and only the path
 * of that copy goes on to importTenderFile. The copy is read again, turned into a TenderSheet and
 * built into the estimate file the user names, while the progress window shows the current block
 * and takes a cancel. Each step must succeed before the next starts; a failure or a cancel ends
 * the command there.
 */
#include "tender_import_command.h"

#include "rorev.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/estimate_opening.h"
#include "estimating/documents/tender_import.h"
#include "estimating/documents/tender_marking.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr QChar CR(13);

// The marking window: the tender's sheet, locked, with its six buttons.
class TenderMarkingWindow : public QDialog
{
public:
    // Only builds the widgets; load() must succeed before the window is run, as it reads the
    // workbook and gives it to the view.
    TenderMarkingWindow(QWidget *parent, const QString &tenderPath) : QDialog(parent), m_tender(tenderPath)
    {
        setObjectName(QStringLiteral("DisplayScribe"));
        setWindowTitle(msg(2859));
        auto *layout = new QVBoxLayout(this);
        m_view = new sheet::SheetView(this);
        m_view->setObjectName(QStringLiteral("tenderSheet"));
        layout->addWidget(m_view, 1);
        auto *buttons = new QHBoxLayout;
        // Each row ties an object name and a caption number to the member its button calls; reject
        // is the one inherited from QDialog.
        const struct { const char *name; int caption; void (TenderMarkingWindow::*act)(); } rows[] = {
            {"markAll", 361, &TenderMarkingWindow::markAll},       {"unmarkAll", 360, &TenderMarkingWindow::unmarkAll},
            {"markBlock", 359, &TenderMarkingWindow::markBlock},   {"unmarkBlock", 358, &TenderMarkingWindow::unmarkBlock},
            {"acceptMarks", 190, &TenderMarkingWindow::acceptMarks}, {"cancelMarks", 143, &TenderMarkingWindow::reject},
        };
        for (const auto &row : rows) {
            auto *button = new QPushButton(msg(row.caption), this);
            button->setObjectName(QString::fromLatin1(row.name));
            // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed
            // in the sheet could then click one of them.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, row.act);
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
        resize(900, 600);
    }

    // Reads the working copy left by an earlier import (when the user takes it
    // up) or the tender itself; false after a load error, already shown.
    bool load()
    {
        const QString copy = tenderWorkingCopyPath(m_tender);
        // The question is asked only when a working copy exists. Any answer but Yes starts afresh
        // from the tender, and the old copy stays on disk until acceptMarks() writes over it.
        if (QFileInfo::exists(copy) &&
            showMessage(msg(6511) + CR + CR + msg(2108), MessageIcon::Question, {}, MessageButtons::YesNo) ==
                MessageAnswer::Yes) {
            if (!read(copy))
                return false;
            // Work taken up again does not bring the warning of warnOnce() back.
            m_warned = true;
        } else {
            if (!read(m_tender))
                return false;
            // Only a freshly read tender is laid out: a working copy was saved from a workbook
            // that had already been through this step.
            layOutTenderSheet(m_book, msg(4955), {msg(4955), msg(4899), msg(4441), msg(6605), msg(5558)});
        }
        // The view gets the workbook only once it has been read and laid out.
        m_view->setWorkbook(&m_book);
        m_view->setActiveCell(2, 11);
        return true;
    }

    // Empty until acceptMarks() has written the copy, so it is to be read only after the dialog
    // was accepted.
    QString workingCopy() const { return m_answer; }

private:
    bool read(const QString &path)
    {
        const sheet::SheetError error = m_book.read(path);
        // A file that reads without error but holds no sheet is refused as well, since the marking
        // needs one.
        if (error == sheet::SheetError::None && m_book.sheetCount() >= 1)
            return true;
        showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4854), MessageIcon::Critical, msg(2452));
        return false;
    }

    // Called by the two marking actions, not by the unmarking ones; shows its message at most once
    // per window.
    void warnOnce()
    {
        if (!m_warned)
            showMessage(msg(1113), MessageIcon::Exclamation);
        m_warned = true;
    }

    void markAll()
    {
        warnOnce();
        markTenderBlocks(m_book, true);
        m_view->refresh();
    }
    void unmarkAll()
    {
        markTenderBlocks(m_book, false);
        m_view->refresh();
    }
    // Works on the block at the view's active row, and tells the user when markTenderBlockAt
    // reports failure. The click moved the focus to the button, so it is given back to the sheet
    // for the next block to be reached by keyboard.
    void markBlock()
    {
        warnOnce();
        if (!markTenderBlockAt(m_book, m_view->activeRow(), true))
            showMessage(msg(3465), MessageIcon::Exclamation);
        m_view->refresh();
        m_view->setFocus();
    }
    void unmarkBlock()
    {
        if (!markTenderBlockAt(m_book, m_view->activeRow(), false))
            showMessage(msg(3465), MessageIcon::Exclamation);
        m_view->refresh();
        m_view->setFocus();
    }
    void acceptMarks()
    {
        const QString copy = tenderWorkingCopyPath(m_tender);
        // When the write fails the window stays open with its marks, so the user can try again or
        // cancel. The answer is set only after a successful write.
        if (m_book.write(copy) != sheet::SheetError::None) {
            showMessage(msg(3488) + QLatin1Char(' ') + copy, MessageIcon::Critical);
            return;
        }
        m_answer = copy;
        accept();
    }

    QString m_tender, m_answer;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    // True once the marking warning has been shown or is not needed.
    bool m_warned = false;
};

// The progress of the build, with its cancel button.
class TenderProgressWindow : public QDialog
{
public:
    explicit TenderProgressWindow(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("EvolState"));
        setWindowTitle(msg(1778));
        auto *layout = new QVBoxLayout(this);
        // The block of the task being built, under the tender's captions.
        m_preview = new sheet::SheetView(this);
        m_preview->setObjectName(QStringLiteral("preview"));
        const int captions[] = {7563, 4441, 6605, 5558};
        // Sheet columns count from 1 and the array from 0, so column 1 takes captions[0].
        for (int column = 1; column <= 4; ++column)
            m_book.setText(1, 1, column, msg(captions[column - 1]));
        m_book.changeFormat(1, sheet::Area{1, 1, 1, 4}, [](sheet::CellFormat &format) { format.bold = true; });
        m_book.setColumnWidth(1, 1, 1, 10);
        m_book.setColumnWidth(1, 2, 2, 60);
        m_book.setColumnWidth(1, 3, 4, 10);
        m_book.setSheetProtected(1, true);
        m_preview->setWorkbook(&m_book);
        m_preview->setMinimumSize(640, 240);
        layout->addWidget(m_preview, 1);
        m_label = new QLabel(this);
        QFont bold = m_label->font();
        bold.setBold(true);
        m_label->setFont(bold);
        layout->addWidget(m_label);
        m_cancel = new QPushButton(msg(431), this);
        m_cancel->setObjectName(QStringLiteral("cancelImport"));
        layout->addWidget(m_cancel);
        // A click only raises the flag and disables the button. The build goes on until it next
        // asks cancelled(), which is why the window is not closed here.
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            m_cancelled = true;
            m_cancel->setText(msg(2029));
            m_cancel->setEnabled(false);
        });
    }
    void status(const QString &text)
    {
        m_label->setText(text);
        // The build runs on the same thread as the window, so handling events here lets the label
        // repaint and a click on the cancel button arrive meanwhile.
        QApplication::processEvents();
    }
    bool cancelled() const { return m_cancelled; }
    // Rows 3 to 10: the task row about to be built and the rows of its block.
    void preview(const TenderSheet &tender, size_t index)
    {
        // Clearing first keeps a short block from showing the last rows of a longer one before it.
        // The range holds eight rows, so rows beyond the tenth would not be cleared.
        m_book.clearRange(1, sheet::Area{3, 1, 10, 4}, sheet::ClearKind::All);
        int row = 3;
        for (const TenderRow *line : tenderPreviewBlock(tender, index)) {
            m_book.setText(1, row, 1, line->number);
            m_book.setText(1, row, 2, line->text);
            m_book.setText(1, row, 3, line->unit);
            // A quantity of zero leaves the cell blank instead of showing a 0.
            if (line->quantity != 0)
                m_book.setNumber(1, row, 4, line->quantity);
            m_book.changeFormat(1, sheet::Area{row, 1, row, 4}, [line](sheet::CellFormat &format) {
                format.bold = line->bold;
                format.italic = line->italic;
                format.underline = line->underline;
            });
            ++row;
        }
        m_preview->refresh();
    }

private:
    sheet::Workbook m_book;
    sheet::SheetView *m_preview = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
};

// Where the new estimate goes; nothing when the user gave up.
std::optional<QString> chooseNewEstimate(const QString &source)
{
    FileRequest request;
    request.title = msg(5056);
    request.filter = msg(2865);
    // With a dialog folder set, only the folder is proposed. Otherwise the source's own folder and
    // name are, with the last three characters replaced: "Lot.KZS" would become "Lot.DEV".
    const QString dialogFolder = estimateDialogFolder().trimmed();
    if (!dialogFolder.isEmpty()) {
        request.folder = dialogFolder;
    } else {
        const QFileInfo info(source);
        request.folder = info.absolutePath();
        // The lower bound matters for names under three characters: left() with a negative length
        // returns the whole text.
        request.fileName = info.fileName().left(std::max<qsizetype>(0, info.fileName().size() - 3)) + QStringLiteral("DEV");
    }
    std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    QString path = chosen->trimmed();
    // A path refused here ends the import like a cancel, and importTenderFile adds no message of
    // its own.
    if (!CheckFolderValidity(path, QStringLiteral(".DEV")))
        return std::nullopt;
    return path;
}

void importTenderFile(ROREV &main)
{
    FileRequest request;
    request.title = msg(3257);
    request.filter = msg(2890);
    // The temporary folder is not proposed: when SecondPath is the same, the request's folder
    // stays empty.
    request.folder = SecondPath != TempPath ? SecondPath : QString();
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString tender = chosen->trimmed();
    // The ending is compared without regard to case, so "lot.kzs" is accepted.
    if (!tender.endsWith(QLatin1String("KZS"), Qt::CaseInsensitive)) {
        showMessage(msg(4121) + QLatin1Char(' ') + tender + QLatin1Char(' ') + msg(4854), MessageIcon::Critical, msg(2452));
        return;
    }

    QString workingCopy;
    {
        // The inner block destroys the marking window and its workbook before the build; only the
        // path of the copy outlives it.
        TenderMarkingWindow marking(&main, tender);
        if (!marking.load() || marking.exec() != QDialog::Accepted)
            return;
        workingCopy = marking.workingCopy();
    }

    sheet::Workbook book;
    // The build starts from the saved file, not from the window's workbook, so it uses exactly
    // what a later import would take up again.
    if (book.read(workingCopy) != sheet::SheetError::None) {
        showMessage(msg(4121) + QLatin1Char(' ') + workingCopy + QLatin1Char(' ') + msg(4854), MessageIcon::Critical,
                    msg(2452));
        return;
    }
    const TenderSheet sheet = readTenderSheet(book, true);
    // A refusal ends the import with its reason, while notices are shown one by one and the import
    // goes on.
    if (sheet.refused) {
        showMessage(sheet.refusal, MessageIcon::Critical);
        return;
    }
    for (const QString &notice : sheet.notices)
        showMessage(notice, MessageIcon::Exclamation);

    const std::optional<QString> target = chooseNewEstimate(workingCopy);
    if (!target)
        return;

    TenderProgressWindow progressWindow(&main);
    // The window is shown without exec(), so the build can run in this function. Being modal, it
    // keeps the user from starting other commands while status() handles events.
    progressWindow.setWindowModality(Qt::ApplicationModal);
    progressWindow.show();
    TenderProgress progress;
    // The callbacks hold references to the local window and sheet, which both outlive the call of
    // buildEstimateFromTender.
    progress.status = [&progressWindow](const QString &text) { progressWindow.status(text); };
    progress.cancelled = [&progressWindow] { return progressWindow.cancelled(); };
    progress.preview = [&progressWindow, &sheet](size_t index) { progressWindow.preview(sheet, index); };
    // The builder gets the path of the chosen tender, not of the working copy, beside the sheet
    // read from that copy.
    const TenderImportResult result = buildEstimateFromTender(sheet, tender, *target, progress);
    progressWindow.close();
    // A cancel needs no message since the user asked for it; a refusal and a failure both show the
    // builder's text.
    switch (result.outcome) {
    case TenderImportResult::Outcome::Built:
        openEstimateFile(OpeningRequest{OpeningRequest::Source::TenderImport, *target, false});
        return;
    case TenderImportResult::Outcome::Cancelled:
        return;
    case TenderImportResult::Outcome::Refused:
    case TenderImportResult::Outcome::Failed:
        showMessage(result.message, MessageIcon::Critical);
        return;
    }
}

} // namespace

void registerTenderImportCommand(ROREV &main)
{
    // A minute being edited is committed before the import runs.
    commandRegistry().add(QStringLiteral("ID_Importerscribe"), [&main] {
        commitOnlyInMinuteViews();
        importTenderFile(main);
    });
}

} // namespace kz
