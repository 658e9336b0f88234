/*
 * Asks what a new written document takes from the estimate and which master document it starts
 * from. The table kBoxes drives it: the constructor makes one check box for each entry, ticked()
 * keeps the boxes consistent after a click, and OK turns the ticks into option letters through
 * lettersOf(). The master document is no part of that answer: a file chosen through the combo goes
 * straight into the settings, and MasterDocumentPath() reads it back from there.
 */
#include "word_document_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/documents/master_document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// The boxes in their order: caption and letter.
constexpr struct
{
    // The position in this table is the box number: it indexes the tick arrays, names the check
    // boxes and sets the order of the letters.
    int caption;
    char letter;
} kBoxes[8] = {{3958, 'T'}, {4349, 'C'}, {4386, 'D'}, {4387, 'G'}, {4355, 'X'}, {6544, 'S'}, {7170, 'F'}, {7573, 'I'}};
// Positions in kBoxes. Moving an entry means changing these as well as the plain 5 and 6 used in
// the constructor and in ticked().
constexpr int kHeadings = 0, kComments = 1, kEveryLine = 2, kWithoutGroups = 3;

// Keeps the end of a long path, where the file name is: a path of 60 characters shows as three
// dots and its last 42.
QString shortened(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    return shown.size() > 42 ? QStringLiteral("...") + shown.right(42) : shown;
}

} // namespace

QString MasterDocumentPath()
{
    const QString chosen = Settings.wordMasterDocument.trimmed();
    // The settings name the binary template of the program folder until the
    // user chooses one: that means the .docx installed in its place.
    const QString formerDefault = ProgramPath + QStringLiteral("KZMasterDocument.DOT");
    if (chosen.isEmpty() || chosen.compare(formerDefault, Qt::CaseInsensitive) == 0)
        return installedMasterDocumentPath();
    return chosen;
}

// Every line wins over without groups: T, D and G ticked give "TD". No tick gives "Z", which
// belongs to no box, so the result is never empty.
QString WordDocumentDialog::lettersOf(const bool ticked[8])
{
    QString letters;
    for (int box = 0; box < 8; ++box)
        if (ticked[box] && !(box == kWithoutGroups && ticked[kEveryLine]))
            letters += QLatin1Char(kBoxes[box].letter);
    return letters.isEmpty() ? QStringLiteral("Z") : letters;
}

WordDocumentDialog::WordDocumentDialog(const QString &letters, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WordDocument"));
    setWindowTitle(msg(5059));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(msg(3604), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // Letters in lower case tick their boxes too.
    const QString upper = letters.toUpper();
    for (int box = 0; box < 8; ++box) {
        m_boxes[box] = new QCheckBox(msg(kBoxes[box].caption), this);
        m_boxes[box]->setObjectName(QStringLiteral("Check1_%1").arg(box));
        // A new document takes the headings and the table of contents.
        const bool byDefault = box == kHeadings || box == 5;
        const bool asked = upper.contains(QLatin1Char(kBoxes[box].letter));
        m_boxes[box]->setChecked(box == kHeadings || box >= 6 ? asked : asked || byDefault);
        layout->addWidget(m_boxes[box]);
        // clicked comes from the user only, not from setChecked(), so the boxes that ticked()
        // changes do not call it again.
        connect(m_boxes[box], &QCheckBox::clicked, this, [this, box] { ticked(box); });
    }
    // The comments box has no effect and stays out of sight.
    m_boxes[kComments]->hide();
    layout->addWidget(new QLabel(msg(1868), this));
    m_master = new QComboBox(this);
    m_master->setObjectName(QStringLiteral("Combo1"));
    // The combo only displays the path; eventFilter() turns a press on it into the file dialog.
    m_master->installEventFilter(this);
    layout->addWidget(m_master);
    showMasterPath();
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(200), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command2"));
    // The answer is set before accept() closes the dialog. Cancel leaves it without a value, which
    // is how the caller tells the two apart.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        bool ticks[8];
        for (int box = 0; box < 8; ++box)
            ticks[box] = m_boxes[box]->isChecked();
        m_answer = lettersOf(ticks);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The setChecked() calls above ran no rule, so the headings rule is applied once here: without
    // T, boxes 1 to 5 start cleared and disabled.
    ticked(kHeadings);
}

// `box` is the one just clicked, so of two boxes that exclude each other the last click wins.
void WordDocumentDialog::ticked(int box)
{
    // Without headings there is nothing to hang tables or contents on.
    const bool headings = m_boxes[kHeadings]->isChecked();
    for (int b = 1; b <= 5; ++b) {
        if (!headings)
            m_boxes[b]->setChecked(false);
        m_boxes[b]->setEnabled(headings);
    }
    // Every line or without the groups' lines: one or the other.
    if (box == kEveryLine && m_boxes[kEveryLine]->isChecked())
        m_boxes[kWithoutGroups]->setChecked(false);
    if (box == kWithoutGroups && m_boxes[kWithoutGroups]->isChecked())
        m_boxes[kEveryLine]->setChecked(false);
}

bool WordDocumentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_master && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        chooseMasterDocument();
        // The combo does not get the event, so its own list does not drop down.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WordDocumentDialog::showMasterPath()
{
    m_master->clear();
    m_master->addItem(shortened(MasterDocumentPath()));
    m_master->setToolTip(QDir::toNativeSeparators(MasterDocumentPath()));
}

void WordDocumentDialog::chooseMasterDocument()
{
    FileRequest request;
    request.title = msg(5934);
    request.filter = msg(2878);
    request.folder = QFileInfo(MasterDocumentPath()).absolutePath();
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString path = QFileInfo(chosen->trimmed()).absoluteFilePath();
    // A file that cannot serve is refused now, with what it lacks.
    if (const QString fault = masterDocumentFault(path); !fault.isEmpty()) {
        showMessage(fault, MessageIcon::Exclamation, msg(6166));
        return;
    }
    // Saved at once, whatever button closes the options dialog: Cancel does not bring the former
    // master document back.
    Settings.wordMasterDocument = path;
    WriteSettingsFile();
    showMasterPath();
    if (QWidget *ok = findChild<QWidget *>(QStringLiteral("Command1")))
        ok->setFocus();
}

} // namespace kz
