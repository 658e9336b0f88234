/*
 * Carries an update of the whole estimate from the choice of databases to the closing message. The
 * dialog and the command exchange no object: confirming writes the choices as lines of text to a
 * file, and the command goes on when that file exists, whatever way the dialog was closed. The
 * command then reads the lines back by position, hands the recalculation panel a callback that
 * updates one task, and lets the panel drive the walk. The writer's order of lines and the
 * reader's split have to change together. Once the walk is over, the log file decides what is
 * told, the tasks are marked and the options file is removed.
 */
#include "estimate_update_command.h"

#include "line_update_command.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/articles/line_update.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalc_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Entries 0 to 4 caption the keys and 5 to 9 the copy boxes; entry i + 5 is the copy box of the
// same field as key i, a pairing keyClicked() relies on.
constexpr int kKeyCaptions[10] = {3855, 3937, 3868, 4107, 4023, 3854, 3934, 3863, 4105, 4020};
// The first eight options form a group of which one at least stays checked, see optionClicked();
// the last three are free.
constexpr int kOptionCaptions[11] = {5486, 5756, 6452, 6456, 6277, 6605, 4265, 7264, 7265, 7266, 7415};
constexpr int kMonthNames[12] = {3649, 2834, 4597, 1203, 4551, 3659, 3657, 996, 5953, 5103, 5082, 1972};
// Indexed by button number, not by place on screen: 0 and 1 move the selection right and left, 2,
// 6 and 7 move one kind of database right, 3 sends everything back, 4 confirms and 5 cancels.
constexpr int kButtonCaptions[8] = {799, 598, 922, 602, 118, 115, 926, 940};
// Item data: the designation of the file itself, its date number, its picture.
constexpr int kFileRole = Qt::UserRole, kDateRole = Qt::UserRole + 1, kPictureRole = Qt::UserRole + 2;

// The folder number keeps files of the same name in different folders apart: folder 3 gives the
// prefix "03 - ", folder 10 gives "10 - ". The picture choice in fillAvailable() also reads this
// prefix.
QString twoDigitDesignation(int folder, const QString &fileName)
{
    return QStringLiteral("%1 - ").arg(folder, 2, 10, QLatin1Char('0')) + ProperCase(fileName.trimmed());
}

// The item is made without a parent, so the caller must add it to a list, which then owns it. The
// shown name may lack the date tag; the file designation under kFileRole is what confirm() writes.
QTreeWidgetItem *databaseItem(const QString &shown, const QString &date, const QString &file, int dateNumber,
                              int picture)
{
    auto *item = new QTreeWidgetItem(QStringList{shown, date});
    item->setData(0, kFileRole, file);
    item->setData(0, kDateRole, dateNumber);
    item->setData(0, kPictureRole, picture);
    item->setTextAlignment(1, Qt::AlignCenter);
    return item;
}

} // namespace

QString updateOptionsPath()
{
    // TempPath is joined as it stands, so it has to end with its separator.
    return TempPath + QStringLiteral("Update.TMP");
}

QString updateLogPath()
{
    return TempPath + QStringLiteral("UDTERROR.TMP");
}

Transfer::Transfer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Transfer"));
    setWindowTitle(msg(855));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *moves = new QVBoxLayout;
    for (int i = 0; i < 8; ++i) {
        m_buttons[size_t(i)] = new QPushButton(msg(kButtonCaptions[i]));
        m_buttons[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Buttons in a dialog are auto-default; with this off, Enter does not press whichever one
        // has the focus.
        m_buttons[size_t(i)]->setAutoDefault(false);
    }
    for (int side = 0; side < 2; ++side) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(msg(side == 0 ? 1260 : 4656)));
        auto *list = new QTreeWidget;
        list->setObjectName(side == 0 ? QStringLiteral("ListView1") : QStringLiteral("ListView2"));
        list->setHeaderLabels({QStringLiteral("        ") + msg(4878), msg(5323)});
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setRootIsDecorated(false);
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->setMinimumWidth(320);
        column->addWidget(list);
        m_lists[size_t(side)] = list;
        lists->addLayout(column);
        // Added between the two passes of the loop, so that the move buttons stand between the
        // lists.
        if (side == 0)
            lists->addLayout(moves);
    }
    for (int i : {0, 1, 2, 6, 7, 3})
        moves->addWidget(m_buttons[size_t(i)]);
    moves->addStretch();
    layout->addLayout(lists);

    auto *frames = new QHBoxLayout;
    auto *keyFrame = new QGroupBox(msg(5689));
    auto *keyLayout = new QVBoxLayout(keyFrame);
    auto *copyFrame = new QGroupBox(msg(4663));
    auto *copyLayout = new QVBoxLayout(copyFrame);
    static const char *const kKeyNames[10] = {"SSDesigID", "SSReferID", "SSFamiID", "SSFournID", "SSChampID",
                                              "SSDesigUPG", "SSReferUPG", "SSFamiUPG", "SSFournUPG", "SSChampUPG"};
    for (int i = 0; i < 10; ++i) {
        m_keys[size_t(i)] = new QCheckBox(msg(kKeyCaptions[i]));
        m_keys[size_t(i)]->setObjectName(QString::fromLatin1(kKeyNames[i]));
        (i < 5 ? keyLayout : copyLayout)->addWidget(m_keys[size_t(i)]);
        // Defaults: the five keys, nothing copied.
        m_keys[size_t(i)]->setChecked(i < 5);
        // A copy box opens once its key is unchecked, so all five start disabled beside the
        // checked keys.
        m_keys[size_t(i)]->setEnabled(i < 5);
        // The clicked signal comes from a click and not from setChecked(), so the handlers can put
        // boxes back without calling themselves again.
        connect(m_keys[size_t(i)], &QCheckBox::clicked, this, [this, i] { i < 5 ? keyClicked(i) : copyClicked(i); });
    }
    auto *optionFrame = new QGroupBox(msg(4658));
    auto *optionLayout = new QGridLayout(optionFrame);
    for (int i = 0; i < 11; ++i) {
        m_options[size_t(i)] = new QCheckBox(msg(kOptionCaptions[i]));
        m_options[size_t(i)]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        // The four defaults lie among the first eight options, so the rule of optionClicked()
        // holds from the start.
        m_options[size_t(i)]->setChecked(i == 0 || i == 1 || i == 5 || i == 6);
        // Filled down columns of six: option 7 goes to row 1 of the second column.
        optionLayout->addWidget(m_options[size_t(i)], i % 6, i / 6);
        connect(m_options[size_t(i)], &QCheckBox::clicked, this, [this, i] { optionClicked(i); });
    }
    frames->addWidget(keyFrame);
    frames->addWidget(copyFrame);
    frames->addWidget(optionFrame);
    layout->addLayout(frames);
    for (int caption : {5751, 5399, 5961}) {
        auto *label = new QLabel(msg(caption));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttons[4]);
    buttons->addWidget(m_buttons[5]);
    layout->addLayout(buttons);

    connect(m_buttons[0], &QPushButton::clicked, this, [this] { move(0, [](QTreeWidgetItem *i) { return i->isSelected(); }); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { move(1, [](QTreeWidgetItem *i) { return i->isSelected(); }); });
    for (int index : {2, 6, 7}) {
        // The picture numbers are those fillAvailable() gives: 1 for an undated file, 2 for a
        // dated one of folder 9, 3 for a dated one of folder 10.
        const int picture = index == 2 ? 1 : index == 6 ? 2 : 3;
        connect(m_buttons[size_t(index)], &QPushButton::clicked, this, [this, picture] {
            move(0, [picture](QTreeWidgetItem *i) { return i->data(0, kPictureRole).toInt() == picture; });
        });
    }
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { move(1, [](QTreeWidgetItem *) { return true; }); });
    connect(m_buttons[4], &QPushButton::clicked, this, &Transfer::confirm);
    connect(m_buttons[5], &QPushButton::clicked, this, &QDialog::reject);

    // A former options file is no choice of this showing.
    QFile::remove(updateOptionsPath());
    fillAvailable();
}

// Undated files enter the list as they are met. Dated ones are first gathered in `dated`, which
// keeps the latest file for each name, and are added after them.
void Transfer::fillAvailable()
{
    QTreeWidget &left = *m_lists[0];
    left.clear();
    struct Dated
    {
        QString key, file;
        int dateNumber = 0;
    };
    QList<Dated> dated;
    for (int folder = 1; folder <= 10; ++folder) {
        const QDir dir(withSlash(PathTable.value(folder).trimmed()));
        // The text is tested as well as the folder, because a QDir made from an empty path means
        // the current directory, which exists.
        if (PathTable.value(folder).trimmed().isEmpty() || !dir.exists())
            continue;
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (!name.toUpper().endsWith(QLatin1String(".KZB")))
                continue;
            const qsizetype open = name.indexOf(QLatin1Char('[')), close = name.indexOf(QLatin1Char(']'));
            // A dated name has four characters between brackets and something before them.
            // "Prix[0324].kzb" has 14 characters with brackets at 4 and 9; counting back 9 from
            // the end gives "0324", and dropping the last 10 leaves "Prix".
            const bool isDated = name.size() > 10 && open >= 0 && close == open + 5;
            // Dated files count in folders 9 and 10 alone; in the first eight they are left out of
            // the list.
            if (isDated && folder <= 8)
                continue;
            if (isDated) {
                const QString code = name.mid(name.size() - 9, 4);
                // The suite's one year rule for dated names.
                if (const int tagKey = datedTagKey(code); tagKey >= 0) {
                    // Leaves the month in the last two digits and the year above the last four:
                    // 202403 becomes 20240003, which the loop below splits into 3 and 2024. A
                    // later year or month still gives a greater number, so plain comparison finds
                    // the newest.
                    const int dateNumber = tagKey / 100 * 10000 + tagKey % 100;
                    // The name is trimmed before the extension is put back, so "Prix [0324].kzb"
                    // and "Prix[0424].kzb" share one key and compete for one entry.
                    const QString key = twoDigitDesignation(folder, name.left(name.size() - 10).trimmed()
                                                                        + QStringLiteral(".kzb"));
                    auto found = std::find_if(dated.begin(), dated.end(), [&key](const Dated &d) { return d.key == key; });
                    // On equal dates the file met first stays.
                    if (found == dated.end())
                        dated.append({key, twoDigitDesignation(folder, name), dateNumber});
                    else if (dateNumber > found->dateNumber)
                        *found = {key, twoDigitDesignation(folder, name), dateNumber};
                    continue;
                }
            }
            // A bracketed name of folder 9 or 10 whose code datedTagKey() refuses with a negative
            // result also arrives here, and is listed under its full name as undated.
            const QString designation = twoDigitDesignation(folder, name);
            left.addTopLevelItem(databaseItem(designation, msg(4910), designation, 0, 1));
        }
    }
    for (const Dated &d : dated) {
        const int month = d.dateNumber % 100, year = d.dateNumber / 10000;
        // The month is checked before it indexes the table; anything outside 1 to 12 shows "error"
        // while the entry stays usable.
        const QString monthName = month >= 1 && month <= 12 ? msg(kMonthNames[month - 1]) : QStringLiteral("error");
        left.addTopLevelItem(databaseItem(d.key, monthName + QLatin1Char(' ') + QString::number(year), d.file,
                                          d.dateNumber, d.key.startsWith(QLatin1String("09")) ? 2 : 3));
    }
    // Making the first item current also selects it, so the move button has something to act on at
    // once.
    if (left.topLevelItemCount() > 0)
        left.setCurrentItem(left.topLevelItem(0));
}

// Taking an item out gives its ownership to this method until the other list receives it. Moved
// items go to the end of the target, so a database sent back does not regain its former place.
void Transfer::move(int from, const std::function<bool(QTreeWidgetItem *)> &which)
{
    QTreeWidget &source = *m_lists[size_t(from)];
    QTreeWidget &target = *m_lists[size_t(1 - from)];
    for (int k = 0; k < source.topLevelItemCount();) {
        QTreeWidgetItem *item = source.topLevelItem(k);
        if (which(item)) {
            // The index stays put after a removal because the next item slides into it: with A, B,
            // C, taking A at 0 brings B to 0. Advancing here would skip B.
            source.takeTopLevelItem(k);
            item->setSelected(false);
            target.addTopLevelItem(item);
        } else {
            ++k;
        }
    }
    m_buttons[4]->setFocus();
}

// Takes 0 to 4. A field serves either to identify the article or to be copied from it, so checking
// a key clears and locks its copy box, and unchecking it opens that box, still empty.
void Transfer::keyClicked(int i)
{
    QCheckBox &copy = *m_keys[size_t(i + 5)];
    if (m_keys[size_t(i)]->isChecked()) {
        copy.setChecked(false);
        copy.setEnabled(false);
        return;
    }
    bool other = false;
    for (int k = 0; k < 5; ++k)
        other = other || m_keys[size_t(k)]->isChecked();
    // The last key cannot be given up, as nothing would then identify a line's article: it is
    // checked again and its copy box stays locked.
    if (!other) {
        QApplication::beep();
        showMessage(msg(3176), MessageIcon::Critical);
        m_keys[size_t(i)]->setChecked(true);
        copy.setChecked(false);
        copy.setEnabled(false);
        return;
    }
    copy.setEnabled(true);
}

// Takes 5 to 9. The warning is asked until it is accepted once, then m_copyAgreed silences it for
// the life of this dialog.
void Transfer::copyClicked(int i)
{
    if (!m_keys[size_t(i)]->isChecked() || m_copyAgreed)
        return;
    // MsgUPGWarning: the fields copied change what the lines say.
    QApplication::beep();
    if (showMessage(msg(4118) + QLatin1Char('\r') + msg(3181) + QStringLiteral("\r\r") + msg(6109),
                    MessageIcon::Question, msg(1093), MessageButtons::YesNo, 2)
        == MessageAnswer::Yes) {
        m_copyAgreed = true;
        return;
    }
    // A refusal empties all the copy boxes, not just the one clicked.
    for (int k = 5; k < 10; ++k)
        m_keys[size_t(k)]->setChecked(false);
}

// Unchecking 0, 1 and 5 from the defaults passes because 6 remains; unchecking 6 as well brings
// the message and 6 is checked again. Options 8 to 10 do not count towards the group.
void Transfer::optionClicked(int i)
{
    for (int k = 0; k < 8; ++k)
        if (m_options[size_t(k)]->isChecked())
            return;
    if (i < 8) {
        showMessage(msg(3175), MessageIcon::Critical);
        m_options[size_t(i)]->setChecked(true);
    }
}

// Writes ten lines of Y or N for keys and copies, eleven for the options, then one designation per
// chosen database. With no database chosen, or when writing fails, the dialog stays open.
void Transfer::confirm()
{
    QTreeWidget &right = *m_lists[1];
    if (right.topLevelItemCount() == 0) {
        showMessage(msg(6906), MessageIcon::Exclamation);
        return;
    }
    QStringList lines;
    for (QCheckBox *box : m_keys)
        lines << (box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    for (QCheckBox *box : m_options)
        lines << (box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    for (int k = 0; k < right.topLevelItemCount(); ++k)
        if (!right.topLevelItem(k)->text(0).trimmed().isEmpty())
            lines << right.topLevelItem(k)->data(0, kFileRole).toString();
    QString reason;
    if (!sys::writeFileWhole(updateOptionsPath(), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                             sys::FolderFlush::No, &reason)) {
        showMessage(updateOptionsPath() + QStringLiteral("\n\n") + reason, MessageIcon::Critical);
        return;
    }
    accept();
}

namespace {

// The read-only window of the log.
void showUpdateLog(const QString &text, QWidget *owner)
{
    QDialog window(owner);
    window.setObjectName(QStringLiteral("UpdateLog"));
    window.setWindowTitle(QStringLiteral("UDTERROR.TMP"));
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("LogText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so this connection is the one that closes the window.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    window.resize(640, 400);
    window.exec();
}

} // namespace

void UpdateEstimateFromDatabases(EstimateContext &estimate, QWidget *owner, EstimateUpdateCaller caller)
{
    const bool automatic = caller == EstimateUpdateCaller::ModificationRequest;
    {
        Transfer dialog(owner);
        if (automatic) {
            // Every undated database, the default options, confirmed.
            dialog.button(2).click();
            dialog.button(4).click();
        } else {
            dialog.exec();
        }
    }
    QFile options(updateOptionsPath());
    // The constructor removed any former file, so its absence means that nothing was confirmed.
    // The return comes before the estimate is touched or marked for saving.
    if (!options.exists())
        return;
    QStringList lines;
    if (options.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(options.readAll()).split(QLatin1Char('\n'));
    options.close();
    // Lines were written with CR LF and split on LF; trimming takes off the CR, which would
    // otherwise stay on each flag and file name.
    for (QString &line : lines)
        line = line.trimmed();
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    if (!automatic)
        CommitAndBeginTrans(estimate, true, QString());

    const LineUpdateEstimate context = lineUpdateContext(estimate);
    // The first 21 lines are the 10 key and copy flags and the 11 options, in the order confirm()
    // wrote them. With two databases the split gives 24 pieces: 21 flags, two names and an empty
    // piece after the last line end, which the loop below drops.
    const LineUpdateOptions chosen = LineUpdateOptions::fromTexts(lines.mid(0, 21));
    QStringList databases;
    for (const QString &line : lines.mid(21))
        if (!line.isEmpty())
            databases << line;

    // The recalculation panel walks the tasks and keeps the log; each task
    // without sub-tasks is updated here. The databases stay open from task
    // to task.
    int updated = 0;
    bool missed = false; // a line could not be updated, or the run failed
    {
        LineUpdateSession session(estimate, context);
        RecalcState &state = recalcState(estimate);
        state.updateTask = [&](const QString &code, const QString &path, const std::function<bool()> &cancelled) {
            LineUpdateRun run;
            run.FirstLine = 1;
            run.LastLine = 9999;
            run.TaskCode = code;
            run.interactive = false;
            run.options = chosen;
            run.DatabaseList = databases;
            run.LogHeading = msg(5354) + QLatin1Char(' ') + path;
            run.cancelled = cancelled;
            try {
                session.update(run);
            } catch (const db::Error &error) {
                // The estimate's database failed: the walk stops there.
                showMessage(msg(5354) + QLatin1Char(' ') + path + QStringLiteral("\n\n")
                                + QString::fromUtf8(error.what()),
                            MessageIcon::Critical);
                state.GlobalCancel = -1;
            }
            // Reached after a database error too, so the lines counted before it still enter the
            // total.
            updated += run.UpdatedLineCount;
            missed = missed || !run.log.isEmpty();
            return run.log;
        };
        // The callback holds references to the session and to locals of this block. Declared after
        // the session, the guard runs before the session is destroyed, and also when the walk ends
        // by an exception, so the state keeps no callback to dead objects.
        const auto forget = qScopeGuard([&state] { state.updateTask = nullptr; });
        RunAllTasksPanel(estimate, QStringLiteral("UPDATE"), true);
    }
    showMessage(QString::number(updated) + QLatin1Char(' ') + msg(4493), MessageIcon::Exclamation);
    // A cancelled run keeps no log: the lines updated before the cancel stay updated.
    QFile logFile(updateLogPath());
    QString log;
    if (logFile.open(QIODevice::ReadOnly))
        log = QString::fromUtf8(logFile.readAll());
    logFile.close();
    // The existence of the file decides, not its text. Without one, the user gets a message and a
    // request gets none.
    if (!logFile.exists()) {
        if (!automatic)
            showMessage(msg(2488), MessageIcon::Information);
    } else if (automatic && !missed) {
        // A request's update tells only of the lines it missed.
        QFile::remove(updateLogPath());
    } else {
        showUpdateLog(log.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), owner);
    }
    // Done after a cancelled or failed walk as well, since the tasks reached before it may hold
    // changed lines.
    MarkAllTasksForRecalc(estimate);
    QFile::remove(updateOptionsPath());
}

} // namespace kz
