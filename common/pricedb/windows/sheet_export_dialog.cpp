/*
 * Asks what to export and runs the export that the caller passed in as a function. The start
 * button leads to startExport, which hands the dialog itself to that function; through it the
 * export can read chosenOption and detailedList, move the gauge and lock the controls with
 * DisableExportOptions. While m_busy is set, closing is refused and the choice is frozen;
 * startExport unlocks the dialog again if the export returns with it still locked.
 * OpenHeaderSheetInExcel takes the gauge through its last steps and opens the finished workbook.
 */
#include "sheet_export_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz {

SheetExportDialog::SheetExportDialog(Kind kind, Export run, QWidget *owner, bool detailedListOffered)
    : QDialog(owner), m_kind(kind), m_run(std::move(run))
{
    setObjectName(kind == Kind::Articles ? QStringLiteral("ExportArticlesXL") : QStringLiteral("ExportGroupsXL"));
    setWindowTitle(msg(2726));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *layout = new QVBoxLayout(this);
    if (kind == Kind::Articles) {
        auto *explanation = new QLabel(msg(5046), this);
        explanation->setObjectName(QStringLiteral("Label1"));
        explanation->setWordWrap(true);
        layout->addWidget(explanation);
    }
    auto *heading = new QLabel(msg(2735), this);
    heading->setObjectName(QStringLiteral("Label2"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    m_options = new QButtonGroup(this);
    // The first number is the button id that chosenOption returns. Groups start at 1, so the same
    // id does not mean the same choice in both kinds.
    const QList<QPair<int, int>> options = kind == Kind::Articles
                                               ? QList<QPair<int, int>>{{0, 6365}, {1, 5965}, {2, 5966}}
                                               : QList<QPair<int, int>>{{1, 4372}, {2, 5967}};
    for (const auto &[id, message] : options) {
        auto *option = new QRadioButton(msg(message), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(id));
        m_options->addButton(option, id);
        layout->addWidget(option);
    }
    // One option is checked from the start, so checkedId has a valid id to return; it is 0 for
    // articles and 1 for groups.
    m_options->buttons().constFirst()->setChecked(true);
    if (kind == Kind::Groups && detailedListOffered) {
        m_detailed = new QCheckBox(msg(7696), this);
        m_detailed->setObjectName(QStringLiteral("Check1"));
        layout->addWidget(m_detailed);
    }

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("ProgressBar1"));
    // OpenHeaderSheetInExcel sets 105 and 110, which leaves the values below 105 to the export
    // itself.
    m_gauge->setRange(0, 110);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
    layout->addWidget(m_gauge);

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(msg(2734), this);
    m_start->setObjectName(QStringLiteral("Command2"));
    m_start->setToolTip(msg(2719));
    m_start->setDefault(true);
    m_cancel = new QPushButton(msg(991), this);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    m_cancel->setToolTip(msg(1324));
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &SheetExportDialog::startExport);
    connect(m_cancel, &QPushButton::clicked, this, &SheetExportDialog::reject);

    adjustSize();
    // The size is fixed to what the layout asks for, but the width is at least 380 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

int SheetExportDialog::chosenOption() const
{
    // During an export the answer is the id that DisableExportOptions recorded, not the live state
    // of the buttons.
    return m_busy ? m_recordedOption : m_options->checkedId();
}

bool SheetExportDialog::detailedList() const
{
    // The check box exists only for a group export that offers the list; without it the answer is
    // false.
    return m_detailed && m_detailed->isChecked();
}

void SheetExportDialog::setGauge(int value)
{
    m_gauge->setValue(std::clamp(value, 0, 110));
}

int SheetExportDialog::gauge() const
{
    return m_gauge->value();
}

void SheetExportDialog::DisableExportOptions()
{
    // The choice is recorded before m_busy is set, because from then on chosenOption reads the
    // record.
    m_recordedOption = m_options->checkedId();
    m_busy = true;
    for (QAbstractButton *option : m_options->buttons())
        option->setEnabled(false);
    for (QWidget *widget : {static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_cancel)})
        widget->setEnabled(false);
    if (m_detailed)
        m_detailed->setEnabled(false);
}

void SheetExportDialog::EnableExportOptions()
{
    for (QAbstractButton *option : m_options->buttons())
        option->setEnabled(true);
    m_start->setEnabled(true);
    m_cancel->setEnabled(true);
    if (m_detailed)
        m_detailed->setEnabled(true);
    // Puts the recorded choice back; button() gives null for an id that is not in the group, and
    // then nothing is checked.
    if (QAbstractButton *option = m_options->button(m_recordedOption))
        option->setChecked(true);
    m_busy = false;
}

void SheetExportDialog::startExport()
{
    // Events handled during the export could bring a second start, which ends here. An empty
    // function is left alone too, as calling it would throw.
    if (m_busy || !m_run)
        return;
    const Outcome outcome = m_run(*this);
    // Still busy means that the export called DisableExportOptions and did not undo it. One
    // override cursor is taken off here as well, so an export that returns busy must have set one.
    if (m_busy) {
        QApplication::restoreOverrideCursor();
        EnableExportOptions();
    }
    // The dialog ends as rejected even after a finished export, so the result of exec does not
    // tell success from cancelling. After KeptOpen it stays up for another try.
    if (outcome == Outcome::Finished) {
        QDialog::reject();
        setGauge(0);
    }
}

void SheetExportDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void SheetExportDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

QString headerSheetPath()
{
    // The name is joined directly to the folder, so TempPath has to end with its separator.
    return TempPath + QStringLiteral("XLHeadSh.XLS");
}

bool OpenHeaderSheetInExcel(const sheet::Workbook &book, SheetExportDialog *dialog)
{
    if (dialog)
        dialog->setGauge(105);
    // Lets the gauge repaint before the blocking steps that follow; other waiting events are
    // handled here too.
    QApplication::processEvents();
    const QString path = headerSheetPath();
    // A workbook left by an earlier export has to go first. If it cannot be removed, for instance
    // because another program holds it open, the user is told its path and nothing is written.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return false;
    }
    if (dialog)
        dialog->setGauge(110);
    QApplication::processEvents();
    return openWorkbookInSpreadsheetProgram(book, path);
}

// For example "=1+2" goes through setText and stays four characters, while "12" goes through
// setEntry and becomes a number.
void enterText(sheet::Workbook &book, int sheet, int row, int column, const QString &text)
{
    // A stored text is no formula, and its apostrophe is its own.
    if (text.startsWith(QLatin1Char('=')) || text.startsWith(QLatin1Char('\'')))
        book.setText(sheet, row, column, text);
    else
        book.setEntry(sheet, row, column, text);
}

} // namespace kz
