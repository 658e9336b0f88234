/*
 * Edits a private copy of one macro entry in a dialog with two forms, chosen by the list layout:
 * three paths for the register program, four paths and further options for the report program. The
 * constructor builds the form, choose() changes a path label after a file dialog, and confirm()
 * copies the widgets into the entry. Until confirm() has run to its end the entry keeps the values
 * it came with, so callers test confirmed() before taking it.
 */
#include "macro_parms.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kDefaultTitle = 4547, kCancel = 143;

// The texts of each program's dialog.
struct ParmsTexts
{
    // One message number per path row; the 0 in the register's set is not read, because that form
    // builds three rows.
    int caption, title, paths[4], open, ok;
};
constexpr ParmsTexts kRegisterTexts{9938, 9927, {9928, 9929, 9936, 0}, 9937, 340};
constexpr ParmsTexts kReportTexts{5220, 4982, {4998, 4997, 4999, 5000}, 3991, 460};

// The report program's file choosers: filter, title; an existing export
// file or working copy is only warned about.
struct Chooser
{
    int filter, title;
    // Selects the kind of file dialog: true asks for a file to open, false for a name to save
    // under, which may be new.
    bool mustExist;
};
// Indexed by path row, in the order of the m_paths labels: data workbook, macro workbook, working
// copy, profile.
constexpr Chooser kReportChoosers[4] = {{2879, 2842, false}, {2879, 2841, true}, {2879, 2857, false},
                                        {2883, 2851, true}};

// A click on a path label does what its button does.
class LabelClicks : public QObject
{
public:
    // The label becomes the parent and deletes this filter with itself, so the plain new in the
    // constructor of MacroParms needs no owner kept.
    LabelClicks(QLabel *label, std::function<void()> act) : QObject(label), m_act(std::move(act))
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
            return false;
        m_act();
        // The click is consumed here and does not reach the label.
        return true;
    }

private:
    std::function<void()> m_act;
};

} // namespace

MacroParms::MacroParms(const MacroEntry &entry, QWidget *parent, MacroListLayout layout)
    : QDialog(parent), m_entry(entry), m_layout(layout)
{
    const bool report = layout == MacroListLayout::Report;
    const ParmsTexts &texts = report ? kReportTexts : kRegisterTexts;
    setObjectName(QStringLiteral("MacroParms"));
    setWindowTitle(msg(texts.caption));
    auto *layoutBox = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *titleLabel = new QLabel(msg(texts.title), this);
    titleLabel->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(titleLabel, 0, 0);
    // A blank title is shown as the default text; confirm() turns that text back into an empty
    // title, so the default is not stored as if the user had typed it.
    m_title = new QLineEdit(entry.title.trimmed().isEmpty() ? msg(kDefaultTitle) : entry.title, this);
    m_title->setObjectName(QStringLiteral("Text1"));
    m_title->setMaxLength(report ? 50 : 100);
    grid->addWidget(m_title, 0, 1, 1, 2);
    const QString paths[4] = {entry.dataWorkbook, entry.macroWorkbook, entry.workingCopy, entry.profile};
    // The report's buttons keep their own names: Command6 chooses the profile.
    const char *buttons[4] = {"Command1", "Command2", "Command3", "Command6"};
    // For the register, m_paths[3] stays null, so code that touches it must test the layout first.
    const int count = report ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        m_paths[i] = new QLabel(paths[i], this);
        m_paths[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        m_paths[i]->setFrameShape(QFrame::Panel);
        m_paths[i]->setFrameShadow(QFrame::Sunken);
        m_paths[i]->setMinimumWidth(380);
        // The register names each row with a separate label and gives its buttons one common text;
        // the report puts the row's name on the button itself.
        auto *browse = new QPushButton(report ? msg(texts.paths[i]) : msg(1994), this);
        browse->setObjectName(QString::fromLatin1(buttons[i]));
        browse->setAutoDefault(false);
        connect(browse, &QPushButton::clicked, this, [this, i] { choose(i); });
        if (report) {
            m_paths[i]->setAutoFillBackground(true);
            m_paths[i]->setStyleSheet(QStringLiteral("background: white"));
            new LabelClicks(m_paths[i], [this, i] { choose(i); });
            grid->addWidget(browse, i + 1, 0);
            grid->addWidget(m_paths[i], i + 1, 1, 1, 2);
        } else {
            grid->addWidget(new QLabel(msg(texts.paths[i]), this), i + 1, 0);
            grid->addWidget(m_paths[i], i + 1, 1);
            grid->addWidget(browse, i + 1, 2);
        }
    }
    layoutBox->addLayout(grid);
    const auto box = [&](const char *name, int text, bool on) {
        auto *check = new QCheckBox(msg(text), this);
        check->setObjectName(QString::fromLatin1(name));
        check->setChecked(on);
        layoutBox->addWidget(check);
        return check;
    };
    // These four boxes exist for the report alone. Their pointers stay null otherwise, which is
    // why confirm() reads them under the same condition.
    if (report) {
        m_hidden = box("Check2", 6190, entry.removeHiddenColumns);
        m_titleBlock = box("Check4", 6185, entry.removeTitleBlock);
        m_setup = box("Check3", 6192, entry.transferSetup);
        m_optionHeader = box("Check5", 6184, entry.removeOptionHeader);
    }
    m_open = box("Check1", texts.open, entry.openInProgram);
    // clicked comes from the user's action and not from setChecked(), so options already ticked in
    // the entry raise no hint when the dialog opens. The title block's box is not connected,
    // though it counts in the hint.
    if (report)
        for (QCheckBox *check : {m_setup, m_optionHeader, m_open})
            connect(check, &QCheckBox::clicked, this, [this, check] {
                if (check->isChecked())
                    hintOnOptions();
            });
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(msg(texts.ok), this);
    ok->setObjectName(QStringLiteral("Command4"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command5"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layoutBox->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &MacroParms::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_title->selectAll();
    m_loaded = true;
}

void MacroParms::hintOnOptions()
{
    if (!m_loaded)
        return;
    // The hint appears when exactly one of the three options is ticked. With the title block
    // ticked, ticking the setup gives 2 and no message; ticking the setup alone gives 1 and shows
    // it. Ticking m_open repeats the count without being part of it.
    int ticked = 0;
    for (const QCheckBox *check : {m_titleBlock, m_setup, m_optionHeader})
        ticked += check->isChecked() ? 1 : 0;
    if (ticked == 1)
        showMessage(msg(4120), MessageIcon::Information, msg(5749));
}

void MacroParms::choose(int which)
{
    FileRequest request;
    const QString now = m_paths[which]->text();
    // The file dialog starts at the current path, split into folder and name, or in DataPath with
    // no name while the label is empty.
    request.folder = now.isEmpty() ? DataPath : QFileInfo(now).absolutePath();
    request.fileName = now.isEmpty() ? QString() : QFileInfo(now).fileName();
    std::optional<QString> chosen;
    if (m_layout == MacroListLayout::Report) {
        const Chooser &chooser = kReportChoosers[which];
        request.title = msg(chooser.title);
        request.filter = msg(chooser.filter);
        chosen = chooser.mustExist ? prompts().openFileName(request) : prompts().saveFileName(request);
    } else {
        // The row captions serve again as dialog titles, with their colons removed.
        const int titles[3] = {9928, 9929, 9936};
        QString title = msg(titles[which]);
        request.title = title.remove(QLatin1Char(':')).trimmed();
        // The macro workbook exists; the two others are written by the run.
        chosen = which == 1 ? prompts().openFileName(request) : prompts().saveFileName(request);
    }
    // A cancelled dialog or a blank answer leaves the old path in place, so a path once set cannot
    // be emptied from here.
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    // The path as chosen: its letters' case is part of it here.
    const QString path = QFileInfo(chosen->trimmed()).absoluteFilePath();
    // The run deletes an existing export file or working copy: said now.
    if (m_layout == MacroListLayout::Report && (which == 0 || which == 2) && QFileInfo::exists(path))
        showMessage(msg(1350), MessageIcon::Exclamation, msg(1093));
    // The warning above does not refuse the file: the path is taken either way, and reaches the
    // entry at confirm().
    m_paths[which]->setText(path);
}

void MacroParms::confirm()
{
    // The register asks first, before anything is copied. Any answer but Yes returns with the
    // dialog still open and the entry unchanged.
    if (m_layout != MacroListLayout::Report
        && showMessage(msg(7785) + QStringLiteral("\r\n\r\n") + msg(1710), MessageIcon::Question, QStringLiteral(" "),
                       MessageButtons::YesNo)
               != MessageAnswer::Yes)
        return;
    const QString title = m_title->text().trimmed();
    // Both an emptied field and the default text end up as an empty title.
    m_entry.title = title == msg(kDefaultTitle) ? QString() : title;
    m_entry.dataWorkbook = m_paths[0]->text().trimmed();
    m_entry.macroWorkbook = m_paths[1]->text().trimmed();
    m_entry.workingCopy = m_paths[2]->text().trimmed();
    m_entry.openInProgram = m_open->isChecked();
    if (m_layout == MacroListLayout::Report) {
        m_entry.profile = m_paths[3]->text().trimmed();
        m_entry.removeHiddenColumns = m_hidden->isChecked();
        m_entry.removeTitleBlock = m_titleBlock->isChecked();
        m_entry.transferSetup = m_setup->isChecked();
        m_entry.removeOptionHeader = m_optionHeader->isChecked();
    }
    // Set after the last field is copied, so a true confirmed() means that the entry is complete.
    m_confirmed = true;
    accept();
}

} // namespace kz
