/*
 * Turns the leaf tasks of an estimate into groups of articles in a group database, adding the
 * articles that the chosen article database lacks. GrpAutoBuild walks the tasks: propose fills the
 * fields, onCommand decides what a button or the automatic run does, buildCurrent hands the fields
 * to BuildGroupFromTask, and goToNext moves on or ends the dialog. The answers kept in the run
 * state and in the dialog hold from one task to the next, so a question need not come back for
 * each. Both databases must be chosen before a build starts.
 */
#include "group_building.h"

#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/new_database_dialog.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/group_database.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/task_path_text.h"
#include "estimating/tasktree/task_positions.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace kz {

namespace {

// Name and reference pass through here before they are checked for duplicates and stored, so both
// steps see the same text.
QString cleaned(const QString &text)
{
    return QuotesToApostrophes(text).trimmed();
}

// Null and empty text become the same here, which the comparison of articles relies on.
QString fieldText(const db::Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A price as the dialog shows it: blanks between thousands, two decimals.
QString priceText(double value)
{
    const QString plain = QString::number(std::abs(value), 'f', 2);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = plain.left(point);
    // Blanks go in from the right, so the places still to come do not shift, and the sign is added
    // afterwards so that it never counts as a digit. For -1234567.5 the whole part 1234567 gets
    // blanks at 4 and 1, giving -1 234 567 and then the decimals 50.
    for (qsizetype n = whole.size() - 3; n > 0; n -= 3)
        whole.insert(n, QLatin1Char(' '));
    return ((value < 0 ? QStringLiteral("-") : QString()) + whole + DecimalSeparator + plain.mid(point + 1)).trimmed();
}

// One line of a task's minute, read completely before any article is written.
struct MinuteLine
{
    int number = 0;
    QString keys[5]; // description, reference, family, supplier, user field: as stored
    QString unit, source;
    double quantity = 0, totalCost = 0, price = 0, priceCoefficient = 0, time = 0, timeCoefficient = 0;
    double priceOff = 0, currency = 0;
    // Kept as database values, so a null reaches the new article as a null and not as 0.
    db::Value supplyKind, timeKind;
};

// The article of the line in the open article database: the same five texts,
// trimmed, compared exactly (case included).
bool articleExists(db::Database &articles, const QString trimmed[5])
{
    // The order must match MinuteLine::keys and the SELECT below, since the same index is used for
    // all three.
    static const char *const fields[5] = {"Description", "Reference", "Familly", "Supplier", "UserDefinedField"};
    QString condition;
    db::Params params;
    for (int n = 0; n < 5; ++n) {
        if (n)
            condition += QStringLiteral(" AND ");
        if (trimmed[n].isEmpty()) {
            // An empty text matches a null field as well as an empty one. Both %1 marks are filled
            // by the single arg call.
            condition += QStringLiteral("(%1 IS NULL OR %1 = ?)").arg(QLatin1String(fields[n]));
            params << QString();
        } else {
            condition += QStringLiteral("%1 = ?").arg(QLatin1String(fields[n]));
            params << trimmed[n];
        }
    }
    bool found = false;
    // The query only narrows the rows down; the callback makes the exact comparison, so a row that
    // the database matches in another case is not taken. Once one is found, the remaining rows are
    // passed over.
    articles.readRows(QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField FROM Articles WHERE ")
                          + condition,
                      params, [&](const db::RowValues &row) {
                          if (found)
                              return;
                          bool same = true;
                          for (int n = 0; n < 5 && same; ++n)
                              same = fieldText(row.value(n)).trimmed() == trimmed[n];
                          found = same;
                      });
    return found;
}

// Any answer other than Yes, closing the message included, counts as a no.
bool askCoefficient(int first, int second)
{
    return showMessage(msg(first) + QStringLiteral("\r\r") + msg(second), MessageIcon::Question, {}, MessageButtons::YesNo, 2)
           == MessageAnswer::Yes;
}

// Adds the line as a new article through the table the caller has open inside its transaction. The
// run state says whether the line's coefficients are worked into its price and time.
void addArticle(db::Recordset &table, const MinuteLine &line, const GroupBuildSettings &settings, GroupBuildRunState &run)
{
    // Asked at the first line whose coefficient is neither 0 nor 1, as those two change nothing.
    // The answer stays in the run state and so holds for later tasks too.
    if (!run.PriceCoefficientAsked && line.priceCoefficient != 0 && line.priceCoefficient != 1) {
        run.PriceCoefficientAsked = true;
        run.ApplyPriceCoefficient = askCoefficient(2058, 6087);
    }
    if (!run.TimeCoefficientAsked && line.timeCoefficient != 0 && line.timeCoefficient != 1) {
        run.TimeCoefficientAsked = true;
        run.ApplyTimeCoefficient = askCoefficient(2059, 6088);
    }
    table.addNew();
    // Skips a field that this article table does not have, and cuts text to the size of the field,
    // so neither a missing column nor a long text stops the addition.
    auto set = [&table](QStringView field, const db::Value &value) {
        const int ordinal = table.fieldIndex(field);
        if (ordinal < 0)
            return;
        const db::FieldDef &def = table.field(ordinal);
        if (def.type == db::FieldType::Text && def.size > 0 && value.kind() == db::Value::Kind::Text)
            table.setValue(ordinal, value.toString().left(def.size));
        else
            table.setValue(ordinal, value);
    };
    static const char16_t *const fields[5] = {u"Description", u"Reference", u"Familly", u"Supplier", u"UserDefinedField"};
    for (int n = 0; n < 5; ++n)
        set(fields[n], line.keys[n]);
    set(u"Unit", line.unit);
    // The currency number is stored as a double, so it is rounded before it serves as an index: 2
    // takes CurrencyCode[2], while anything outside 1 to 99 gives an empty code.
    const int currency = int(std::lround(line.currency));
    set(u"Currencies", currency >= 1 && currency <= 99
                           ? settings.CurrencyCode[size_t(currency)].left(3).trimmed().toUpper()
                           : QString());
    set(u"SupplyKind", line.supplyKind);
    set(u"KindOfWork", line.timeKind);
    // A time of 0.5 with coefficient 1.2 is stored as 0.6 when the user agreed, otherwise as 0.5.
    // A coefficient of 0 leaves the value alone instead of wiping it out.
    const bool timeScaled = run.ApplyTimeCoefficient && line.timeCoefficient != 0 && line.timeCoefficient != 1;
    set(u"WorkTime", timeScaled ? RoundValue(line.timeCoefficient * line.time, 4) : line.time);
    const bool priceScaled = run.ApplyPriceCoefficient && line.priceCoefficient != 0 && line.priceCoefficient != 1;
    set(u"HardPrice", priceScaled ? RoundValue(line.priceCoefficient * line.price, 2) : line.price);
    set(u"PriceOff", line.priceOff);
    set(u"BaseDate", run.OpeningTime);
    set(u"AlterDate", run.OpeningTime);
    table.update();
}

} // namespace

// Checks the fields, the databases and the duplicates before anything is written, then stores the
// articles and the group together. There are three outcomes: built, failed, or neither of the two
// when a group whose name exists is skipped.
GroupBuildResult BuildGroupFromTask(EstimateContext &estimate, const QString &task, const GroupBuildSettings &settings,
                                    GroupBuildRunState &run)
{
    GroupBuildResult result;
    // Marks the result as failed and returns it. Message 0 shows nothing, for the case where the
    // user has just answered a question about it.
    auto fail = [&result](int message, MessageIcon icon = MessageIcon::Critical, const QString &more = {}) {
        if (message)
            showMessage(msg(message) + more, icon);
        result.failed = true;
        return result;
    };
    const QString name = cleaned(settings.name);
    const QString reference = cleaned(settings.reference);
    if (name.isEmpty()) {
        result.focus = GroupBuildFocus::Name;
        return fail(1097);
    }
    if (reference.isEmpty()) {
        result.focus = GroupBuildFocus::Reference;
        return fail(1098);
    }

    GroupDatabase groups;
    QString error;
    if (!groups.open(settings.GroupDatabasePath, error, true))
        return fail(3765);
    db::Workspace workspace;
    db::Database articles;
    try {
        articles = workspace.openDatabase(settings.ArticleDatabasePath);
        // Opening the table once shows right away whether the file has a usable Articles table,
        // before the user is asked anything about the group.
        db::Recordset probe = articles.openTable(QStringLiteral("Articles"));
        probe.close();
    } catch (const db::Error &) {
        return fail(3757);
    }
    if (!groups.hasReferenceIndex())
        return fail(3766, MessageIcon::Exclamation);
    if (groups.hasBatiPrix())
        return fail(3767, MessageIcon::Exclamation);

    // A reference in use fails the build each time, whereas a name in use can be skipped for the
    // rest of the run.
    if (groups.otherGroupWith(GroupField::Reference, reference, 0) != 0)
        return fail(6514, MessageIcon::Exclamation, QStringLiteral("\r") + msg(2237));
    if (groups.otherGroupWith(GroupField::Name, name, 0) != 0) {
        if (run.SkipExistingNames)
            return result;
        if (showMessage(msg(6515) + QLatin1Char('\r') + msg(2236) + QStringLiteral("\r\r") + msg(6095),
                        MessageIcon::Information, {}, MessageButtons::YesNo, 2)
            == MessageAnswer::Yes) {
            // Yes skips this task and later ones with a known name. The result is then neither
            // failed nor built, so the dialog moves on; any other answer stops on this task.
            run.SkipExistingNames = true;
            return result;
        }
        return fail(0);
    }

    // The task and its lines (line 0 is the task's own line).
    bool byTotal = false;
    // Both values keep these defaults if the task has no record.
    double taskQuantity = 0;
    estimate.WPRObject().readRows(QStringLiteral("SELECT WPRByTotal, WPRQuantity FROM WordProc WHERE WPRIndex = ?"), {task},
                                  [&](const db::RowValues &row) {
                                      byTotal = row.value(0).toBool();
                                      taskQuantity = row.value(1).toDouble();
                                  });
    QList<MinuteLine> lines;
    // The callback reads by position, so the column order matters: 1 to 5 are the five texts, and
    // a column put in between would shift the ones after it. Lines numbered 10000 and above are
    // left out.
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT LineNumber, Description, Reference, Familly, Supplier, UserDefinedField, Unit, DatabaseSource, "
                       "Quantity, TotalCost, PricePerUnit, CoeffOnPrice, TimePerUnit, CoeffOnTime, PriceOff, LocalDouble, "
                       "SupplyKind, TimeKind FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber < 10000 "
                       "ORDER BY LineNumber"),
        {task}, [&](const db::RowValues &row) {
            MinuteLine line;
            line.number = row.value(0).toInt();
            for (int n = 0; n < 5; ++n)
                line.keys[n] = fieldText(row.value(1 + n));
            line.unit = fieldText(row.value(6));
            line.source = fieldText(row.value(7));
            line.quantity = row.value(8).toDouble();
            line.totalCost = row.value(9).toDouble();
            line.price = row.value(10).toDouble();
            line.priceCoefficient = row.value(11).toDouble();
            line.time = row.value(12).toDouble();
            line.timeCoefficient = row.value(13).toDouble();
            line.priceOff = row.value(14).toDouble();
            line.currency = row.value(15).toDouble();
            line.supplyKind = row.value(16);
            line.timeKind = row.value(17);
            lines << line;
        });
    if (lines.isEmpty())
        return fail(4195);

    // The articles go into one transaction, committed only with the group.
    QList<GroupLine> groupLines;
    // Numbers of the lines to be given the new source. They are only collected here, since the
    // estimate is not part of the article transaction.
    QList<int> stamped;
    try {
        // The failures returned inside this block leave before the commit, so articles already
        // added for earlier lines are not kept.
        db::TransactionGuard transaction(workspace);
        db::Recordset table = articles.openTable(QStringLiteral("Articles"));
        for (const MinuteLine &line : lines) {
            QString trimmed[5];
            bool withText = false;
            for (int n = 0; n < 5; ++n) {
                trimmed[n] = line.keys[n].trimmed();
                withText = withText || !trimmed[n].isEmpty();
            }
            // With the costed option a line needs a total cost other than 0; without it, a text or
            // a cost is enough. Completely empty lines drop out either way.
            const bool taken = settings.onlyCostedLines ? line.totalCost != 0 : withText || line.totalCost != 0;
            if (!taken)
                continue;
            // A line can be taken for its cost alone, but an article without any of the five texts
            // could not be found again, so the whole build stops.
            if (!withText)
                return fail(4194);
            GroupLine article;
            article.description = trimmed[0];
            article.reference = trimmed[1];
            article.family = trimmed[2];
            article.supplier = trimmed[3];
            article.userField = trimmed[4];
            // For a task priced by its total the line quantities cover the whole task, so they are
            // brought down to one unit: 30 over a task quantity of 12 gives 2.5. A task quantity
            // of 0 gives 0 instead of a division by zero.
            article.quantity = !byTotal ? line.quantity : taskQuantity == 0 ? 0 : line.quantity / taskQuantity;
            const QString source = line.source.trimmed();
            bool folderOk = false;
            // The source has the form "03 - Walls": the first two characters are the folder
            // number, and the name is read from the blank after the dash and then trimmed. This is
            // the form written at the end of the build.
            const int folder = source.left(2).toInt(&folderOk);
            if (!source.isEmpty() && settings.keepLineSources && folderOk && folder >= 1 && folder <= 10) {
                article.path = folder;
                article.database = source.mid(4, 40).trimmed();
            } else {
                // Lines whose source is not kept, or cannot be read as a folder from 1 to 10, are
                // tied to the chosen article database, and the article is added there if it is
                // missing.
                article.path = settings.ArticleFolderNumber;
                article.database = settings.ArticleDatabaseName;
                if (!articleExists(articles, trimmed)) {
                    addArticle(table, line, settings, run);
                    ++result.articlesAdded;
                }
                if (settings.writeDesignation)
                    stamped << line.number;
            }
            groupLines << article;
        }
        table.close();
        // The task does have lines, but the choice above has left none of them.
        if (groupLines.isEmpty())
            return fail(4196);

        GroupRow header;
        header.name = name;
        header.reference = reference;
        header.unit = cleaned(settings.unit);
        QString price = settings.price;
        // Takes out the thousands separators, be they plain, no-break or narrow no-break blanks,
        // so that "1 234,50" is read as one number. An empty price counts as 0.
        price.remove(QLatin1Char(' ')).remove(QChar(0xA0)).remove(QChar(0x202F));
        header.price = RoundValue(TextToDouble(price.isEmpty() ? QStringLiteral("0") : price), 2);
        qint32 index = 0;
        // The group is recorded before the articles are committed. If recording fails, the return
        // leaves the articles uncommitted too.
        if (!groups.recordGroup(header, groupLines, 0, index, error))
            return fail(1750, MessageIcon::Critical, QStringLiteral("\r\r") + error);
        try {
            transaction.commit();
        } catch (const db::Error &) {
            // The group is already stored outside the transaction, so a failed commit has to
            // remove it by hand, or it would name articles that were not kept. An error while
            // deleting is dropped in favour of the commit's own.
            QString ignored;
            groups.deleteGroup(index, ignored);
            throw;
        }
    } catch (const db::Error &failure) {
        // The articles counted so far were not committed, so the count goes back to none.
        result.articlesAdded = 0;
        return fail(1750, MessageIcon::Critical, QStringLiteral("\r\r") + failure.description());
    }
    articles.close();
    groups.close();

    // The matched lines now name the article database.
    const QString designation =
        QStringLiteral("%1 - %2").arg(settings.ArticleFolderNumber, 2, 10, QLatin1Char('0')).arg(settings.ArticleDatabaseName);
    // Comes after the group and the articles are stored, so a build that fails leaves the sources
    // of the lines as they were. Folder 3 with database Walls writes "03 - Walls".
    for (const int number : stamped)
        estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                                     {designation, task, number});
    result.built = true;
    return result;
}

// --- ConfirmGroup -------------------------------------------------------------------------

namespace {

// Asks whether to build a group from a task priced by its total. Each button closes the dialog
// with accept, Cancel included, so the caller must go by answer() and not by the result of exec.
class ConfirmGroup : public QDialog
{
public:
    ConfirmGroup(const QString &caption, QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("ConfirmGroup"));
        setWindowTitle(caption);
        auto *layout = new QVBoxLayout(this);
        auto *heading = new QLabel(msg(1356), this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        layout->addWidget(new QLabel(msg(6348), this));
        layout->addWidget(new QLabel(msg(1896), this));
        auto *row = new QHBoxLayout;
        // Paired by index with the captions below. onCommand compares these exact words, so a
        // change here needs the same change there.
        static const char *const answers[4] = {"UPDATE", "CANCEL", "ALWAYS UPDATE", "ALWAYS CANCEL"};
        static const int captions[4] = {133, 277, 448, 6217};
        for (int n = 0; n < 4; ++n) {
            auto *button = new QPushButton(msg(captions[n]), this);
            button->setObjectName(QStringLiteral("Command1_%1").arg(n));
            if (n == 0)
                button->setDefault(true);
            const QString answer = QString::fromLatin1(answers[n]);
            connect(button, &QPushButton::clicked, this, [this, answer] {
                m_answer = answer;
                accept();
            });
            row->addWidget(button);
        }
        layout->addLayout(row);
    }
    QString answer() const { return m_answer; }
    // Escape and the window's close button end up here, and both mean a single cancel, not a
    // lasting one.
    void reject() override
    {
        m_answer = QStringLiteral("CANCEL");
        QDialog::reject();
    }

private:
    QString m_answer;
};

// A combo that opens a chooser instead of a list.
class ChooserCombo : public QComboBox
{
public:
    ChooserCombo(std::function<void()> choose, QWidget *owner) : QComboBox(owner), m_choose(std::move(choose)) {}
    // The base class is not called, so the combo's own list does not open.
    void showPopup() override { m_choose(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Tab must still move the focus on; any other key opens the chooser, just as a click does.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            QComboBox::keyPressEvent(event);
            return;
        }
        m_choose();
    }

private:
    std::function<void()> m_choose;
};

} // namespace

// --- GrpAutoBuild -------------------------------------------------------------------------

GrpAutoBuild::GrpAutoBuild(EstimateContext &estimate, QWidget *owner) : QDialog(owner), m_estimate(estimate)
{
    setObjectName(QStringLiteral("GrpAutoBuild"));
    setWindowTitle(msg(1723));
    // One reading of the clock serves the whole run: it dates the articles added and starts the
    // automatic references.
    const QDateTime now = QDateTime::currentDateTime();
    m_run.OpeningTime = db::dateSerial(now);
    m_RunStamp = now.toString(QStringLiteral("ddMMyymmss"));
    const EstimateRates &rates = estimateRates(estimate);
    // Starts at 1, as currency numbers do; addArticle turns down 0 before it looks up a code.
    for (int n = 1; n < 100; ++n)
        m_settings.CurrencyCode[size_t(n)] = rates.CurrencyCode[size_t(n)];

    auto *header = new QGroupBox(msg(3055), this);
    m_name = new QPlainTextEdit(header);
    m_name->setObjectName(QStringLiteral("GroupNameText"));
    // Tab leaves the field instead of being typed into the name.
    m_name->setTabChangesFocus(true);
    m_name->setFixedHeight(60);
    m_reference = new QLineEdit(header);
    m_reference->setObjectName(QStringLiteral("Text1"));
    m_reference->setMaxLength(20);
    m_automatic = new QCheckBox(msg(2339), header);
    m_unit = new QLineEdit(header);
    m_unit->setObjectName(QStringLiteral("Text2"));
    m_unit->setMaxLength(10);
    m_price = new QLineEdit(header);
    m_price->setObjectName(QStringLiteral("Text3"));
    m_price->setMaxLength(20);
    for (QWidget *box : {static_cast<QWidget *>(m_unit), static_cast<QWidget *>(m_price)})
        box->installEventFilter(this);
    auto *headerLayout = new QGridLayout(header);
    headerLayout->addWidget(new QLabel(msg(5001), header), 0, 0);
    headerLayout->addWidget(m_name, 0, 1, 1, 3);
    headerLayout->addWidget(new QLabel(msg(5727), header), 1, 0);
    headerLayout->addWidget(m_reference, 1, 1);
    headerLayout->addWidget(m_automatic, 1, 2, 1, 2);
    headerLayout->addWidget(new QLabel(msg(6605), header), 2, 0);
    headerLayout->addWidget(m_unit, 2, 1);
    headerLayout->addWidget(new QLabel(msg(5457), header), 2, 2);
    headerLayout->addWidget(m_price, 2, 3);

    // Builds the box for one of the two databases and hands its combo back through the reference.
    // The group flag goes into both the chooser and the create button, so one pair of methods
    // serves both databases.
    auto databaseBox = [this](int caption, bool group, QComboBox *&combo) {
        auto *box = new QGroupBox(msg(caption), this);
        combo = new ChooserCombo([this, group] { chooseDatabase(group); }, box);
        combo->setObjectName(group ? QStringLiteral("Combo1") : QStringLiteral("Combo2"));
        combo->setMinimumWidth(260);
        auto *create = new QPushButton(msg(199), box);
        create->setObjectName(group ? QStringLiteral("Command1") : QStringLiteral("Command2"));
        connect(create, &QPushButton::clicked, this, [this, group] { createDatabase(group); });
        auto *row = new QHBoxLayout(box);
        row->addWidget(combo, 1);
        row->addWidget(create);
        return box;
    };
    QGroupBox *groupBox = databaseBox(1216, true, m_groupCombo);
    QGroupBox *articleBox = databaseBox(1211, false, m_articleCombo);
    m_matchAll = new QRadioButton(msg(5313), articleBox);
    m_matchAll->setChecked(true);
    m_keepSources = new QRadioButton(msg(4939), articleBox);
    m_designation = new QCheckBox(msg(4657), this);
    m_costed = new QCheckBox(msg(4851), this);

    auto *commands = new QHBoxLayout;
    static const int captions[4] = {234, 352, 450, 143};
    // The index decides what onCommand does: 0 builds the task shown, 1 passes it over, 2 builds
    // and goes on automatically, 3 ends the run.
    for (int n = 0; n < 4; ++n) {
        m_commands[size_t(n)] = new QPushButton(msg(captions[n]), this);
        m_commands[size_t(n)]->setObjectName(QStringLiteral("Command3_%1").arg(n));
        // Keeps Enter in a field from pressing one of these buttons.
        m_commands[size_t(n)]->setAutoDefault(false);
        connect(m_commands[size_t(n)], &QPushButton::clicked, this, [this, n] { onCommand(n); });
        commands->addWidget(m_commands[size_t(n)]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(groupBox);
    layout->addWidget(articleBox);
    layout->addWidget(m_matchAll);
    layout->addWidget(m_keepSources);
    layout->addWidget(m_designation);
    layout->addWidget(m_costed);
    layout->addLayout(commands);

    // Ticking shows the generated reference and locks the field; unticking brings back the task's
    // label. propose keeps both texts ready, so the box can be switched back and forth.
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool ticked) {
        m_reference->setEnabled(!ticked);
        m_reference->setText(cleaned(ticked ? m_AutomaticReference : m_label.trimmed()));
    });

    // The walk starts on the first leaf task.
    m_task = GetFirstMinuteInDevis(estimate);
    // A code starting with FF is no task to build, so it is treated like having none; goToNext
    // ends the walk on the same test.
    if (m_task.startsWith(QLatin1String("FF")))
        m_task.clear();
    // Put off until exec is running, because an accept called from the constructor would not close
    // a dialog that is yet to be opened, and propose may show messages.
    QTimer::singleShot(0, this, [this] {
        if (m_task.isEmpty()) {
            m_done = true;
            accept();
            return;
        }
        propose();
    });
}

// Loads the current task into the fields and, in automatic mode, queues its build. Unit, price,
// name and reference can still be edited when the run is not automatic.
void GrpAutoBuild::propose()
{
    QString text, label, unit;
    double price = 0;
    m_estimate.WPRObject().readRows(
        QStringLiteral("SELECT WPRThirdLines, WPRLabel, WPRUnit, WPRForcedSellingPricePerUnit FROM WordProc WHERE WPRIndex = ?"),
        {m_task}, [&](const db::RowValues &row) {
            text = fieldText(row.value(0));
            label = fieldText(row.value(1));
            unit = fieldText(row.value(2));
            price = row.value(3).toDouble();
        });
    m_label = label;
    const QString name = QuotesToApostrophes(CutTextToWidth(text, 240));
    m_name->setPlainText(name.trimmed());
    // Ten digits of the run's stamp and eight of the counter make 18 characters, within the 20 the
    // field takes: counter 7 ends in 00000007. The counter also moves on for tasks that are then
    // passed over, so a number is not given twice in a run.
    m_AutomaticReference = m_RunStamp + QStringLiteral("%1").arg(m_TaskCounter, 8, 10, QLatin1Char('0'));
    ++m_TaskCounter;
    m_reference->setText(cleaned(m_automatic->isChecked() ? m_AutomaticReference : label.trimmed()));
    m_unit->setText(cleaned(unit.trimmed()));
    // The field gets the price without its sign, and the user is told so at the first negative
    // price of the run only.
    if (!m_NegativePriceWarned && price < 0) {
        m_NegativePriceWarned = true;
        showMessage(msg(1102) + QLatin1Char('\r') + msg(4373) + QStringLiteral("\r\r") + msg(6872), MessageIcon::Information);
    }
    m_price->setText(priceText(std::abs(price)));
    // The build would refuse an empty name, so the automatic run stops here and waits for the user
    // to type one.
    if (name.trimmed().isEmpty()) {
        showMessage(msg(1099), MessageIcon::Critical);
        m_AutomaticMode = false;
        m_name->setFocus();
        return;
    }
    // Queued instead of called directly: the calls do not nest deeper with each task, and clicks
    // such as the stop button are handled between two builds.
    if (m_AutomaticMode)
        QTimer::singleShot(0, this, [this] { onCommand(2); });
}

// Moves to the next leaf task, or closes the dialog when there is none left.
void GrpAutoBuild::goToNext()
{
    m_task = GetNextLeafTask(m_estimate, m_task);
    if (m_task.isEmpty() || m_task.startsWith(QLatin1String("FF"))) {
        m_done = true;
        accept();
        return;
    }
    propose();
}

// Copies the fields as they stand, with the user's edits, into the settings and builds. It returns
// true for a skipped group as well, so the caller moves on in both cases.
bool GrpAutoBuild::buildCurrent()
{
    m_settings.name = m_name->toPlainText();
    m_settings.reference = m_reference->text();
    m_settings.unit = m_unit->text();
    m_settings.price = m_price->text();
    m_settings.keepLineSources = m_keepSources->isChecked();
    m_settings.writeDesignation = m_designation->isChecked();
    m_settings.onlyCostedLines = m_costed->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GroupBuildResult result;
    {
        // The prompts of the build restore the cursor themselves.
        result = BuildGroupFromTask(m_estimate, m_task, m_settings, m_run);
    }
    QApplication::restoreOverrideCursor();
    // A failure ends the automatic run, so the user can correct the field that gets the focus and
    // go on from the same task.
    if (result.failed) {
        m_AutomaticMode = false;
        if (result.focus == GroupBuildFocus::Name)
            m_name->setFocus();
        else if (result.focus == GroupBuildFocus::Reference)
            m_reference->setFocus();
    }
    return !result.failed;
}

// The one place where buttons, keys and the automatic run meet. It first settles leaving and
// passing over, then checks the databases, asks about tasks priced by total, builds, and moves on
// if that went well.
void GrpAutoBuild::onCommand(int index)
{
    // A queued automatic call can still arrive after the dialog has ended, and it must not build
    // anything more.
    if (m_done)
        return;
    if (index == 1) {
        goToNext();
        return;
    }
    if (index == 3) {
        m_done = true;
        accept();
        return;
    }
    // The reference to a missing database also ends the automatic run, otherwise the mode would
    // stay on without anything to carry it forward.
    if (m_settings.GroupDatabasePath.isEmpty()) {
        showMessage(msg(6903), MessageIcon::Critical);
        m_AutomaticMode = false;
        return;
    }
    if (m_settings.ArticleDatabasePath.isEmpty()) {
        showMessage(msg(6902), MessageIcon::Critical);
        m_AutomaticMode = false;
        return;
    }
    bool byTotal = false;
    m_estimate.WPRObject().readRows(QStringLiteral("SELECT WPRByTotal FROM WordProc WHERE WPRIndex = ?"), {m_task},
                                    [&](const db::RowValues &row) { byTotal = row.value(0).toBool(); });
    bool next = false, failed = false;
    // A task priced by its total needs consent. A lasting answer given earlier settles it without
    // a question, and a lasting cancel is looked at before a lasting update.
    if (byTotal) {
        if (m_AlwaysCancel) {
            next = true;
        } else if (m_AlwaysUpdate) {
            failed = !buildCurrent();
            next = !failed;
        } else {
            // The mode is switched off while the question is open, and its earlier state is kept
            // to tell a cancel in an automatic run from a cancel of a single build, which leaves
            // the task on screen.
            const bool automatic = m_AutomaticMode;
            m_AutomaticMode = false;
            ConfirmGroup confirm(msg(4733) + QLatin1Char(' ') + QuotesToApostrophes(m_reference->text()), this);
            confirm.exec();
            const QString answer = confirm.answer();
            if (answer == QLatin1String("UPDATE") || answer == QLatin1String("ALWAYS UPDATE")) {
                m_AlwaysUpdate = m_AlwaysUpdate || answer == QLatin1String("ALWAYS UPDATE");
                failed = !buildCurrent();
                next = !failed;
            } else if (answer == QLatin1String("ALWAYS CANCEL")) {
                m_AlwaysCancel = true;
                next = true;
            } else if (automatic && index == 2) {
                next = true; // an automatic run goes on past a cancelled task
            }
        }
    } else {
        failed = !buildCurrent();
        next = !failed;
    }
    // Must come before goToNext, because propose looks at this flag to decide whether to queue the
    // next build. It also turns the mode back on after the question above.
    if (index == 2 && !failed)
        m_AutomaticMode = true;
    if (next)
        goToNext();
}

// Leaves a single entry in the combo. A path of more than 30 characters is cut to three dots and
// its last 27, again 30 in all, and the tooltip holds the full path.
void GrpAutoBuild::showPath(QComboBox &combo, const QString &path)
{
    const QString trimmed = path.trimmed();
    combo.clear();
    combo.addItem(trimmed.size() > 30 ? QStringLiteral("...") + trimmed.right(27) : trimmed);
    combo.setCurrentIndex(0);
    combo.setToolTip(trimmed);
}

void GrpAutoBuild::chooseDatabase(bool group)
{
    // An empty result means the choice was cancelled, and the database chosen before stays in
    // force.
    const std::optional<ChosenDatabaseFile> chosen =
        chooseDatabaseFile(group ? QStringLiteral("GRP") : QStringLiteral("KZB"), this);
    const QString fileName = chosen ? chosen->fileName : QString();
    if (chosen) {
        const QString folder = chosen->folder;
        // Article database names are limited to 34 characters; with the "03 - " in front a line's
        // source then takes at most 39. A longer name is refused and the earlier choice kept.
        if (!group && fileName.size() > 34) {
            showMessage(msg(4222), MessageIcon::Critical);
        } else {
            const QString path = db::databaseLocation(folder, fileName);
            if (group) {
                m_settings.GroupDatabasePath = path;
                showPath(*m_groupCombo, path);
            } else {
                m_settings.ArticleFolderNumber = chosen->folderNumber;
                m_settings.ArticleDatabaseName = fileName;
                m_settings.ArticleDatabasePath = path;
                showPath(*m_articleCombo, path);
            }
        }
    }
    // The focus leaves the combo whatever the outcome, so the next key does not open the chooser
    // again.
    m_commands[0]->setFocus();
}

void GrpAutoBuild::createDatabase(bool group)
{
    const NewDatabaseAnswer answer = AskNewDatabaseFile(group, this);
    // The folder must be from 1 to 10, the same range that BuildGroupFromTask accepts when it
    // reads a line's source.
    if (answer.cancelled || answer.fileName.trimmed().isEmpty() || answer.folderNumber < 1 || answer.folderNumber > 10)
        return;
    const QString path = db::databaseLocation(withSlash(PathTable.value(answer.folderNumber)), answer.fileName.trimmed());
    if (group) {
        m_settings.GroupDatabasePath = path;
        showPath(*m_groupCombo, path);
    } else {
        // Number, name and path are set together: the path opens the database, while the other two
        // are written into the group lines and the sources.
        m_settings.ArticleFolderNumber = answer.folderNumber;
        m_settings.ArticleDatabaseName = answer.fileName.trimmed();
        m_settings.ArticleDatabasePath = path;
        showPath(*m_articleCombo, path);
    }
}

// Watches the unit and price fields. Enter and Escape act in both; the reformatting and the filter
// on typed characters concern the price alone.
bool GrpAutoBuild::eventFilter(QObject *watched, QEvent *event)
{
    // The blanks between thousands go while the price is being edited and come back when the field
    // is left: 1 234 is edited as 1234.
    if (watched == m_price && event->type() == QEvent::FocusIn) {
        m_price->setText(m_price->text().remove(QLatin1Char(' ')));
    } else if (watched == m_price && event->type() == QEvent::FocusOut) {
        const QString text = m_price->text().trimmed();
        m_price->setText(priceText(TextToDouble(text.isEmpty() ? QStringLiteral("0") : text)));
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both keys end the run like the last button, without building the task shown. The event
        // stops here, so the dialog does not handle it a second time.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            onCommand(3);
            return true;
        }
        // Characters below 32, such as Backspace, and Ctrl combinations go through untouched, so
        // editing keys and shortcuts keep working.
        if (watched == m_price && !key->text().isEmpty() && key->text().at(0).unicode() >= 32
            && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar c = key->text().at(0);
            if (c.isDigit())
                return false;
            // One minus sign is let through, and only at the very start.
            if (c == QLatin1Char('-') && m_price->cursorPosition() == 0 && !m_price->text().contains(c))
                return false;
            // Comma and point both enter the configured decimal separator, once per price; the
            // typed character itself is swallowed. A second one falls through to the beep.
            if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !m_price->text().contains(DecimalSeparator)) {
                m_price->insert(DecimalSeparator);
                return true;
            }
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The flag is set first, so a build still waiting in the event queue does nothing once the window
// is closed.
void GrpAutoBuild::closeEvent(QCloseEvent *event)
{
    m_done = true;
    QDialog::closeEvent(event);
}

// Adds the command that opens the dialog on the active estimate window. It refuses to start while
// the estimate's figures are marked wrong, since prices and quantities are copied into the groups.
void registerGroupBuildingCommand()
{
    commandRegistry().add(QStringLiteral("ID_Construireunebasemarché"), "AB", [] {
        // Null when no estimate window is active or the active one is of another type; the command
        // then does nothing.
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        EstimateContext &estimate = window->estimate();
        bool wrong = estimate.window().GlobalPVIsWrong != 0;
        // The records are read only if the window's own flag has not already settled the matter.
        if (!wrong) {
            estimate.WPRObject().readRows(
                QStringLiteral("SELECT WPRDataIsWrong FROM WordProc ORDER BY WPRPosOnScreen"), {},
                [&wrong, first = true](const db::RowValues &row) mutable {
                    // Only the topmost record on screen decides. The rows after it are still
                    // delivered, so the lambda keeps its own flag to pass over them.
                    if (first)
                        wrong = row.value(0).toBool();
                    first = false;
                });
        }
        if (wrong) {
            showMessage(msg(3996), MessageIcon::Critical);
            return;
        }
        // The designations the run writes into the lines are one undo point,
        // which the undo tool takes back in any view.
        OpenUndoPointInAnyView(estimate, msg(1723));
        // The dialog lives on the stack and exec waits for it, so the reference it holds to the
        // estimate stays valid for the whole run.
        GrpAutoBuild dialog(estimate, window);
        dialog.exec();
    });
}

} // namespace kz
