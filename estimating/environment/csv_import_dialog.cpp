/*
 * Lets the user pick a CSV file and a separator, then imports the file into a given range of the
 * environment workbook. The box only displays a shortened path; m_path holds the real one, from
 * the settings at first and then from chooseFile. Command1_Click asks for confirmation, saves the
 * choices, runs the import and closes the dialog only on success.
 */
#include "csv_import_dialog.h"

#include "environment_csv_import.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kLongestShownPath = 30;
// The separators in the order of the option buttons, by their settings code.
constexpr int kSeparatorChoices[] = {1, 2, 0};
// Captions in the same order as kSeparatorChoices; the two arrays and optionOfChoice must change
// together.
constexpr int kSeparatorCaptions[] = {6716, 5327, 6227};

// A long path shows its end.
QString shownPath(const QString &path)
{
    // The result has at most 30 characters: a path of 40 shows three dots and its last 27.
    return path.size() > kLongestShownPath ? QStringLiteral("...") + path.right(kLongestShownPath - 3) : path;
}

// The inverse of kSeparatorChoices. Code 0 and any unknown code from the settings select the last
// button, so one is checked from the start.
int optionOfChoice(int choice)
{
    return choice == 1 ? 0 : choice == 2 ? 1 : 2;
}

} // namespace

// Replaces the drop-down list: opening the box asks for a file instead.
void CsvFileBox::showPopup()
{
    emit fileWanted();
}

void CsvFileBox::keyPressEvent(QKeyEvent *event)
{
    // Accepting the key keeps it from reaching the dialog, where Enter or Escape would press the
    // default button or close the window.
    event->accept();
    emit fileWanted();
}

ImportCSV::ImportCSV(EstimateContext &estimate, const sheet::Area &range, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_estimate(estimate), m_range(range), m_path(Settings.csvImportEntry.trimmed())
{
    setObjectName(QStringLiteral("ImportCSV"));
    setModal(true);
    // The text is shared with a menu entry, so its shortcut sign and dots are taken out for the
    // title.
    setWindowTitle(msg(7522).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(2836), this));
    m_fileBox = new CsvFileBox(this);
    m_fileBox->setObjectName(QStringLiteral("Combo1"));
    m_fileBox->setMinimumWidth(320);
    if (!m_path.isEmpty())
        m_fileBox->addItem(shownPath(m_path));
    layout->addWidget(m_fileBox);
    auto *options = new QGroupBox(msg(7528), this);
    auto *optionLayout = new QHBoxLayout(options);
    for (int k = 0; k < 3; ++k) {
        m_separators[size_t(k)] = new QRadioButton(msg(kSeparatorCaptions[k]), options);
        m_separators[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
        optionLayout->addWidget(m_separators[size_t(k)]);
    }
    m_separators[size_t(optionOfChoice(Settings.csvImportChoice))]->setChecked(true);
    layout->addWidget(options);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(msg(460), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(143), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_fileBox, &CsvFileBox::fileWanted, this, [this] { chooseFile(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ImportCSV::chooseFile()
{
    FileRequest request;
    request.title = msg(7527);
    request.filter = msg(7526);
    if (!m_path.isEmpty()) {
        const QFileInfo chosen(m_path);
        request.folder = chosen.absolutePath();
        request.fileName = chosen.fileName();
    } else {
        // With no earlier file the search starts in SecondPath, unless that is the TEMP folder, in
        // which case DataPath is used.
        request.folder = SecondPath.trimmed().toUpper() == TempPath.trimmed().toUpper() ? DataPath : SecondPath;
    }
    const std::optional<QString> path = prompts().openFileName(request);
    // Cancelling keeps the file chosen before.
    if (!path || path->trimmed().isEmpty())
        return;
    m_path = path->trimmed();
    m_fileBox->clear();
    m_fileBox->addItem(shownPath(m_path));
    m_fileBox->setCurrentIndex(0);
    // Moves the focus off the box, where the next key would open the file choice again.
    if (auto *ok = findChild<QPushButton *>(QStringLiteral("Command1")))
        ok->setFocus();
}

void ImportCSV::Command1_Click()
{
    if (m_path.trimmed().isEmpty()) {
        showMessage(msg(7529), MessageIcon::Exclamation);
        m_fileBox->setFocus();
        return;
    }
    if (showMessage(msg(7531) + QStringLiteral("\r\r") + msg(1706), MessageIcon::Question, msg(7530),
                    MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return;
    int choice = 0;
    for (int k = 0; k < 3; ++k) {
        if (m_separators[size_t(k)]->isChecked())
            choice = kSeparatorChoices[k];
    }
    Settings.csvImportChoice = choice;
    Settings.csvImportEntry = m_path;
    // Saved before the import runs, so file and separator are remembered even when it is refused
    // or fails.
    WriteSettingsFile();

    sheet::Workbook &book = m_estimate.workbook(kEnvironmentWorkbook);
    int refusal = 0;
    QString error;
    const bool done = importCsvIntoRange(book, book.currentSheet(), m_range, m_path, csvSeparatorOf(choice), refusal,
                                         error);
    // A refusal returns before the estimate is flagged as changed, and the dialog stays open for
    // another choice.
    if (refusal != 0) {
        showMessage(msg(refusal), MessageIcon::Exclamation);
        return;
    }
    // Reached after a failure as well as a success, so an import that stopped with an error also
    // leaves the estimate to be saved.
    m_estimate.SetNeedToSave();
    m_estimate.document().RecordEnvironSheet = -1;
    if (!done) {
        showMessage(QStringLiteral("Une erreur est survenue : ") + error, MessageIcon::Critical);
        return;
    }
    accept();
}

void showCsvImportDialog(EstimateContext &estimate, const sheet::Area &range)
{
    ImportCSV dialog(estimate, range, QApplication::activeWindow());
    // Blocks until the dialog closes, so the estimate reference it holds is used only during this
    // call.
    dialog.exec();
}

} // namespace kz
