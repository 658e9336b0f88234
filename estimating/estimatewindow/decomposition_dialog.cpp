/*
 * Lets the user sort cost kinds into four lists and set four percentages and two switches, then
 * writes them as a DecompositionFile. The constructor builds the widgets and fills them from the
 * work file, or from defaults when it cannot be read. fillFrom() and contents() convert between
 * widgets and file, and checkAndWrite() stands between contents() and the disk. The event filter
 * turns long presses into moveEntry() calls and controls what the number fields accept. The path
 * last used for open or save as lives in the estimate's state, so it outlasts the dialog.
 */
#include "decomposition_dialog.h"

#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/recalc_entry_points.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kDragDelayMs = 200;
constexpr int kSupplyKindZeroMessage = 2906;
constexpr int kNoKindNameMessage = 554;
constexpr int kUnusedLabourMessage = 6237;

// The settings file last opened or saved from an estimate window; not stored
// in the estimate.
struct DecompositionWindowState
{
    QString SharedDCPFile;
};

// Gets the separator by converting a lone point, so it agrees with the number text that
// DotToDecimalSeparator() produces.
QString localSeparator()
{
    return DotToDecimalSeparator(QStringLiteral("."));
}

} // namespace

Decompo::Decompo(Poste &window, QWidget *parent) : QDialog(parent), m_window(window)
{
    setObjectName(QStringLiteral("Decompo"));
    setWindowTitle(msg(1979));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QGridLayout(this);
    m_fileLabel = new QLabel;
    m_fileLabel->setObjectName(QStringLiteral("Label3"));
    m_fileLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_fileLabel->font();
    bold.setBold(true);
    m_fileLabel->setFont(bold);
    m_fileLabel->setForegroundRole(QPalette::Highlight);
    layout->addWidget(m_fileLabel, 0, 0, 1, 4);
    const int captions[] = {5895, 4610, 6136, 4611};
    for (int group = 0; group < 4; ++group) {
        auto *caption = new QLabel(msg(captions[group]));
        auto *list = new QListWidget;
        list->setObjectName(QStringLiteral("List1_%1").arg(group));
        // The lists order their entries by text, so neither the order of insertion nor the order
        // in a settings file shows, and a moved entry falls into its sorted place.
        list->setSortingEnabled(true);
        list->setMinimumSize(280, 110);
        // Mouse events of an item view arrive at its viewport, so the filter goes there and not on
        // the list itself.
        list->viewport()->installEventFilter(this);
        m_lists[size_t(group)] = list;
        // Two groups stand side by side, with a caption row above a list row: group 3 gets row 1 +
        // 1 * 2 = 3 and column 2, and its list goes in row 4.
        const int row = 1 + (group / 2) * 2, column = (group % 2) * 2;
        layout->addWidget(caption, row, column, 1, 2);
        layout->addWidget(list, row + 1, column, 1, 2);
    }
    auto *buttons = new QVBoxLayout;
    // Each pair holds the index passed to Command1_Click() and the caption's message number. The
    // indexes are not consecutive: 4 has no button.
    const int commands[][2] = {{0, 170}, {1, 235}, {2, 391}, {3, 143}, {5, 340}};
    for (const auto &command : commands) {
        auto *button = new QPushButton(msg(command[1]));
        button->setObjectName(QStringLiteral("Command1_%1").arg(command[0]));
        // Buttons in a dialog are auto-default in Qt, so Enter would press the focused one. With
        // that off, Enter goes to the default button, index 5.
        button->setAutoDefault(false);
        const int index = command[0];
        connect(button, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
        buttons->addWidget(button);
        if (index == 5)
            button->setDefault(true);
    }
    layout->addLayout(buttons, 5, 0, 3, 1);
    auto *numbers = new QGridLayout;
    const int labels[][2] = {{1517, 106}, {2959, 108}, {3528, 108}, {5884, 109}};
    for (int n = 0; n < 4; ++n) {
        auto *before = new QLabel(msg(labels[n][0]));
        before->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *text = new QLineEdit;
        text->setObjectName(QStringLiteral("Text%1").arg(n + 1));
        text->setMaxLength(5);
        text->setAlignment(Qt::AlignRight);
        text->setMaximumWidth(70);
        text->installEventFilter(this);
        m_texts[size_t(n)] = text;
        numbers->addWidget(before, n, 0);
        numbers->addWidget(text, n, 1);
        numbers->addWidget(new QLabel(msg(labels[n][1])), n, 2);
    }
    for (int n = 0; n < 2; ++n) {
        auto *check = new QCheckBox(msg(n == 0 ? 1668 : 5856));
        check->setObjectName(QStringLiteral("SSCheck1_%1").arg(n));
        m_checks[size_t(n)] = check;
        numbers->addWidget(check, 4 + n, 0, 1, 3);
    }
    // The two ways of pricing the rows exclude each other.
    for (int n = 0; n < 2; ++n)
        connect(m_checks[size_t(n)], &QCheckBox::toggled, this,
                [this, n](bool on) { m_checks[size_t(1 - n)]->setEnabled(!on); });
    layout->addLayout(numbers, 5, 1, 3, 3);

    // One shot for each press: when the interval runs out with the button still down, the drag
    // begins and the cursor changes. The release in eventFilter() takes the cursor override off
    // again.
    m_dragTimer.setSingleShot(true);
    m_dragTimer.setInterval(kDragDelayMs);
    connect(&m_dragTimer, &QTimer::timeout, this, [this] {
        m_dragStarted = true;
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
    });

    // The widgets and their connections must exist before this point, because filling sets the
    // check boxes and relies on their toggled signals to disable the opposite box.
    const std::optional<DecompositionFile> work = readDecompositionFile(decompositionWorkFile());
    if (work)
        fillFrom(*work);
    else
        buildDefaults();
    selectFirstEntries();
    m_fileLabel->clear();
}

// Builds the line shown for a code. The first two characters tell labour from supply and the
// fourth and fifth give the kind's number, so a code ending in "07" is kind 7. The code stays at
// the front because contents() reads it back from the first five characters.
QString Decompo::entryText(const QString &code) const
{
    const bool labour = code.left(2) == labourKindLetters();
    const int kind = code.mid(3, 2).toInt();
    const EstimateRates &rates = estimateRates(m_window.estimate());
    if (labour) {
        const QString name = kind >= 0 && kind <= 99 ? rates.HoursRateName[size_t(kind)].trimmed() : QString();
        // A labour name that contains the text of message 6237 is left out, so the entry shows the
        // code and the dash alone.
        return code + QStringLiteral(" - ") + (name.contains(msg(kUnusedLabourMessage)) ? QString() : name);
    }
    if (kind == 0)
        return code + QLatin1Char(' ') + msg(kNoKindNameMessage);
    return code + QStringLiteral(" - ") + (kind <= 99 ? rates.SupplyKindName[size_t(kind)].trimmed() : QString());
}

// Puts the labour kinds 1 to 99 in list 0 and the supply kinds, with an extra entry for kind zero,
// in list 3. Lists 1 and 2 start empty, to be filled by dragging.
void Decompo::buildDefaults()
{
    kindRatesOf(m_window.estimate()); // the kinds' names as the estimate holds them now
    for (QListWidget *list : m_lists)
        list->clear();
    for (int kind = 1; kind <= 99; ++kind)
        m_lists[0]->addItem(entryText(kindCode(true, kind)));
    m_lists[3]->addItem(msg(kSupplyKindZeroMessage));
    for (int kind = 1; kind <= 99; ++kind)
        m_lists[3]->addItem(entryText(kindCode(false, kind)));
    // These pass checkAndWrite(): 45 is within 90, and 10 + 5 + 7 = 22 is within 95.
    const char *defaults[] = {"45", "10", "5", "7"};
    for (int n = 0; n < 4; ++n)
        m_texts[size_t(n)]->setText(QString::fromLatin1(defaults[n]));
}

// The file holds bare codes. The names beside them are looked up in the estimate, so a file saved
// from another estimate shows this estimate's names.
void Decompo::fillFrom(const DecompositionFile &file)
{
    kindRatesOf(m_window.estimate());
    for (int group = 0; group < 4; ++group) {
        m_lists[size_t(group)]->clear();
        for (const QString &code : file.lists[size_t(group)])
            m_lists[size_t(group)]->addItem(entryText(code));
    }
    for (int n = 0; n < 4; ++n)
        m_texts[size_t(n)]->setText(file.numbers[size_t(n)]);
    for (int n = 0; n < 2; ++n) {
        // The file's switches: line selling prices, then the forced price.
        m_checks[size_t(1 - n)]->setChecked(file.switches[size_t(n)]);
    }
}

DecompositionFile Decompo::contents() const
{
    DecompositionFile file;
    // The first five characters of an entry are its code; the name after them is not stored. Rows
    // are read in the sorted order of the list.
    for (int group = 0; group < 4; ++group)
        for (int row = 0; row < m_lists[size_t(group)]->count(); ++row)
            file.lists[size_t(group)] << m_lists[size_t(group)]->item(row)->text().left(5);
    for (int n = 0; n < 4; ++n)
        file.numbers[size_t(n)] = m_texts[size_t(n)]->text();
    file.switches = {m_checks[1]->isChecked(), m_checks[0]->isChecked()};
    return file;
}

bool Decompo::checkAndWrite(const QString &path)
{
    // The leading zero makes an empty field read as 0 and a field starting with the separator read
    // as a fraction, while "45" becomes "045" and is still 45.
    const auto number = [this](int n) { return TextToDouble(QStringLiteral("0") + m_texts[size_t(n)]->text()); };
    if (number(0) > 90) {
        showMessage(msg(4339), MessageIcon::Critical);
        m_texts[0]->setFocus();
        return false;
    }
    // The last three percentages are limited together: 50 + 30 + 15 = 95 passes and 96 is refused.
    // The focus goes to the first of the three, whichever is too large.
    if (number(1) + number(2) + number(3) > 95) {
        showMessage(msg(3957), MessageIcon::Critical);
        m_texts[1]->setFocus();
        return false;
    }
    QString error;
    if (!writeDecompositionFile(path, contents(), error)) {
        showMessage(msg(2551) + QLatin1Char(' ') + path + QStringLiteral("\r\r") + error, MessageIcon::Critical);
        return false;
    }
    return true;
}

void Decompo::selectFirstEntries()
{
    for (QListWidget *list : m_lists)
        if (list->count() > 0)
            list->setCurrentRow(0);
}

// Opens the file prompt at the remembered file's folder and name, or in SecondPath with no name
// while none is remembered.
FileRequest Decompo::fileRequest(int filterMessage, int titleMessage) const
{
    FileRequest request;
    request.title = msg(titleMessage);
    request.filter = msg(filterMessage);
    const QString &shared = m_window.estimate().subsystemState<DecompositionWindowState>().SharedDCPFile;
    if (!shared.isEmpty()) {
        request.folder = QFileInfo(shared).absolutePath();
        request.fileName = QFileInfo(shared).fileName();
    } else {
        request.folder = SecondPath;
    }
    return request;
}

void Decompo::Command1_Click(int index)
{
    // A reference into the estimate's state, so assigning to it changes where the next
    // fileRequest() starts.
    QString &shared = m_window.estimate().subsystemState<DecompositionWindowState>().SharedDCPFile;
    switch (index) {
    case 0: {
        const std::optional<QString> chosen = prompts().openFileName(fileRequest(2864, 1503));
        // A cancelled prompt leaves the lists, the label and the remembered path as they were.
        if (!chosen || chosen->isEmpty())
            return;
        shared = *chosen;
        const std::optional<DecompositionFile> file = readDecompositionFile(*chosen);
        if (file) {
            fillFrom(*file);
            m_fileLabel->setText(*chosen);
        } else {
            showMessage(msg(4171), MessageIcon::Critical);
        }
        selectFirstEntries();
        return;
    }
    case 1: {
        const std::optional<QString> chosen = prompts().saveFileName(fileRequest(2863, 2393));
        if (!chosen || chosen->isEmpty())
            return;
        QString path = *chosen;
        // A name typed without an extension gets one: "site" becomes "site.DCP", while "site.txt"
        // is kept.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".DCP");
        shared = path;
        m_fileLabel->setText(path);
        checkAndWrite(path);
        selectFirstEntries();
        return;
    }
    case 2:
        buildDefaults();
        selectFirstEntries();
        m_fileLabel->clear();
        return;
    case 3: reject(); return;
    case 5:
        // The dialog closes only after the work file is written. A refused number or a failed
        // write leaves it open, with the user's entries intact.
        if (checkAndWrite(decompositionWorkFile()))
            accept();
        return;
    default: return;
    }
}

void Decompo::moveEntry(int from, int to)
{
    if (from < 0 || from > 3 || to < 0 || to > 3)
        return;
    if (from == to) {
        QApplication::beep();
        return;
    }
    QListWidget *source = m_lists[size_t(from)];
    QListWidgetItem *item = source->currentItem();
    if (!item)
        return;
    // takeItem() detaches the entry and passes its ownership to the caller; addItem() hands it to
    // the target list, so nothing has to be deleted here.
    m_lists[size_t(to)]->addItem(source->takeItem(source->row(item)));
}

// Handles presses and releases on the lists and typing in the number fields. List events return
// false so that the list still processes them: its own handling of the press selects the entry
// that moveEntry() later takes as current.
bool Decompo::eventFilter(QObject *watched, QEvent *event)
{
    for (int group = 0; group < 4; ++group) {
        if (watched != m_lists[size_t(group)]->viewport())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragSource = group;
            m_dragStarted = false;
            m_dragTimer.start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A click shorter than the delay stops the timer before it fires, so m_dragStarted
            // stays false and nothing moves.
            m_dragTimer.stop();
            if (m_dragStarted) {
                m_dragStarted = false;
                QApplication::restoreOverrideCursor();
                // The release goes to the viewport where the press began, even when the pointer is
                // over another list. The global position is therefore tested against all four; a
                // drop outside them moves nothing.
                const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                for (int target = 0; target < 4; ++target) {
                    QWidget *viewport = m_lists[size_t(target)]->viewport();
                    if (viewport->rect().contains(viewport->mapFromGlobal(global)))
                        moveEntry(m_dragSource, target);
                }
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit *text : m_texts) {
            if (watched != text)
                continue;
            auto *key = static_cast<QKeyEvent *>(event);
            const QString typed = key->text();
            if (typed.size() != 1 || typed.at(0).unicode() < 32)
                return false; // control keys pass
            const QChar c = typed.at(0);
            const QString separator = localSeparator();
            // Comma, point and local separator all enter the local separator, once per field:
            // where that is a comma, typing "." after "12" gives "12,". Returning true keeps the
            // typed character itself from being inserted as well.
            if (c == QLatin1Char(',') || c == QLatin1Char('.') || typed == separator) {
                if (text->text().contains(separator))
                    QApplication::beep();
                else
                    text->insert(separator);
                return true;
            }
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                QApplication::beep();
                return true;
            }
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void showDecompositionSettings(Poste &window, QWidget *parent)
{
    Decompo dialog(window, parent);
    dialog.exec();
}

} // namespace kz
