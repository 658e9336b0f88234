/*
 * Lets the user edit an estimate's number, title and client in one dialog, and stores them first
 * in the estimate's own record, then in the client table of the register named by the settings.
 * The constructor builds the widgets and fills them from the record; OK compares the boxes with
 * the state remembered at loading and writes only on a difference. The client boxes are reached by
 * fixed positions in `m_client`, which loading, reading back and both writes share. The other
 * buttons fill the boxes from the register's client list, or choose or create the register, which
 * changes the settings at once.
 */
#include "simple_register.h"

#include "estimate_record.h"
#include "common/register/windows/register_dialogs.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"

#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kTitleLength = 150;
// What a register holds when the settings name none.
const QString kNoRegister = QStringLiteral("any.kzc");

// The boxes of the client frame: the field they edit, their caption and the
// longest text they take.
struct SimpleClientBox
{
    // `index` is the position in `m_client` and the suffix of the object name. The order of the
    // table is the order on screen: {6, 4884, 15} puts Client6 on the first row with at most 15
    // characters.
    int index, label, length;
};
constexpr SimpleClientBox kSimpleClientBoxes[] = {{6, 4884, 15}, {0, 6034, 50}, {2, 5302, 55},
                                                  {1, 870, 150}, {7, 1589, 10}, {8, 6713, 80},
                                                  {3, 6244, 20}, {4, 2778, 20}, {5, 2332, 40}};

QPushButton *button(QWidget *owner, int caption, const QString &name)
{
    auto *b = new QPushButton(msg(caption), owner);
    b->setObjectName(name);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the one
    // that has the focus. With this off, Enter goes to the button made default in build().
    b->setAutoDefault(false);
    return b;
}

void showError(const QString &text)
{
    showMessage(text, MessageIcon::Critical, msg(843));
}

// Opens the register at `path` for the client table; nothing (and the
// user told) when it cannot be opened.
std::unique_ptr<reg::ManagementRegister> openRegister(const QString &path)
{
    try {
        return std::make_unique<reg::ManagementRegister>(path);
    } catch (const db::Error &error) {
        showError(msg(3269) + QLatin1Char(' ') + path + QStringLiteral(".\n") + msg(1070) + QStringLiteral("\n\n")
                  + error.description());
        return nullptr;
    }
}

// A register file the user may not write is refused where it is chosen: the
// client could never be recorded in it. A server location answers for itself.
bool refusedAsReadOnly(const QString &path)
{
    if (db::isServerLocation(path))
        return false;
    // A path with no file behind it passes, since createRegister also asks about names that do not
    // exist yet. An existing file must be writable for this user and carry the owner's write
    // permission; failing either one refuses it.
    const QFileInfo info(path);
    if (!info.isFile() || (info.isWritable() && (info.permissions() & QFileDevice::WriteOwner)))
        return false;
    showMessage(msg(6914) + QLatin1Char(' ') + path, MessageIcon::Exclamation, msg(4319));
    return true;
}

} // namespace

SimpleManage::SimpleManage(EstimateContext &estimate, QWidget *owner) : QDialog(owner), m_estimate(estimate)
{
    setObjectName(QStringLiteral("SimpleManage"));
    setWindowTitle(msg(1974));
    // The widgets must exist before load() fills them.
    build();
    load();
}

SimpleManage::~SimpleManage() = default;

void SimpleManage::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *estimateFrame = new QGroupBox(msg(2194), this);
    estimateFrame->setObjectName(QStringLiteral("SSFrame2"));
    auto *estimateGrid = new QGridLayout(estimateFrame);
    m_number = new QLineEdit(estimateFrame);
    m_number->setObjectName(QStringLiteral("Devis2"));
    m_number->setMaxLength(25);
    m_title = new QPlainTextEdit(estimateFrame);
    m_title->setObjectName(QStringLiteral("Devis0"));
    // Tab leaves the title for the next field instead of inserting a tab character.
    m_title->setTabChangesFocus(true);
    m_title->setFixedHeight(m_title->fontMetrics().lineSpacing() * 3 + 12);
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        // The title keeps its first 150 characters, as the estimate stores it.
        const QString text = m_title->toPlainText();
        // Setting the text fires textChanged again, and that second call ends the recursion: a
        // pasted title of 151 characters is cut to 150, which no longer exceeds the limit. The
        // cursor is put at the end because setPlainText sends it back to the start.
        if (text.size() > kTitleLength) {
            m_title->setPlainText(text.left(kTitleLength));
            m_title->moveCursor(QTextCursor::End);
        }
    });
    estimateGrid->addWidget(new QLabel(msg(4886), estimateFrame), 0, 0);
    estimateGrid->addWidget(m_number, 0, 1);
    estimateGrid->addWidget(new QLabel(msg(3634), estimateFrame), 1, 0, Qt::AlignTop);
    estimateGrid->addWidget(m_title, 1, 1);
    layout->addWidget(estimateFrame);

    auto *clientFrame = new QGroupBox(msg(1556), this);
    clientFrame->setObjectName(QStringLiteral("SSFrame1"));
    auto *clientGrid = new QGridLayout(clientFrame);
    m_sex = new QComboBox(clientFrame);
    m_sex->setObjectName(QStringLiteral("Sex"));
    int row = 0;
    // The table must cover positions 0 to 8 without a gap, because the other methods use
    // `m_client` by number without testing for null.
    for (const SimpleClientBox &box : kSimpleClientBoxes) {
        auto *edit = new QLineEdit(clientFrame);
        edit->setObjectName(QStringLiteral("Client%1").arg(box.index));
        edit->setMaxLength(box.length);
        m_client[box.index] = edit;
        clientGrid->addWidget(new QLabel(msg(box.label), clientFrame), row, 0);
        // The contact shares its row with the civility box; the two are joined into one text when
        // stored.
        if (box.index == 2) {
            auto *contact = new QHBoxLayout;
            contact->addWidget(m_sex);
            contact->addWidget(edit, 1);
            clientGrid->addLayout(contact, row++, 1);
        } else {
            clientGrid->addWidget(edit, row++, 1);
        }
    }
    m_pick = button(clientFrame, 282, QStringLiteral("Command2"));
    // `row` has moved past the last box here, so the button gets a row of its own.
    clientGrid->addWidget(m_pick, row, 1, Qt::AlignRight);
    layout->addWidget(clientFrame);

    // Numbers take capitals, digits, blanks and a few marks; letters typed
    // in lower case become capitals, anything else is refused.
    static const QRegularExpression numberText(QStringLiteral("[- ./0-9A-Z\\[\\\\\\]^_`a-z]*"));
    // The validator lets lower-case letters through because the handler below turns them into
    // capitals; refusing them would block the typing. It limits typing only: text put in by load()
    // or pickClient() is shown even when it does not match.
    for (QLineEdit *edit : {m_client[6], m_client[3], m_client[4]}) {
        edit->setValidator(new QRegularExpressionValidator(numberText, edit));
        // textEdited fires for the user's changes and not for setText, so the correction does not
        // call itself. Typing b inside A12 gives AB12, and the caret is put back because setText
        // moves it to the end.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            if (text != text.toUpper()) {
                const int caret = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(caret);
            }
        });
    }

    auto *buttons = new QHBoxLayout;
    m_other = button(this, 426, QStringLiteral("Command4"));
    m_create = button(this, 336, QStringLiteral("Command5"));
    m_ok = button(this, 340, QStringLiteral("Command1"));
    m_ok->setDefault(true);
    m_cancel = button(this, 143, QStringLiteral("Command3"));
    buttons->addWidget(m_other);
    buttons->addWidget(m_create);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_pick, &QPushButton::clicked, this, &SimpleManage::pickClient);
    connect(m_other, &QPushButton::clicked, this, &SimpleManage::chooseRegister);
    connect(m_create, &QPushButton::clicked, this, &SimpleManage::createRegister);
    connect(m_ok, &QPushButton::clicked, this, &SimpleManage::accept);
    connect(m_cancel, &QPushButton::clicked, this, &SimpleManage::reject);
    resize(560, sizeHint().height());
}

void SimpleManage::load()
{
    m_sex->clear();
    m_sex->addItems(reg::civilities());
    EstimateRecord record;
    // A record that cannot be read is treated as no record: the dialog opens with empty boxes
    // instead of failing.
    try {
        record = readEstimateRecord(m_estimate.WPRObject());
    } catch (const db::Error &) {
        record = {};
    }
    if (record.exists) {
        m_client[6]->setText(record.clientNumber.trimmed());
        m_number->setText(record.quotationNumber.trimmed());
        m_title->setPlainText(record.title.trimmed());
        const reg::Contact contact = reg::splitContact(record.contact);
        // Without a civility the box stays on its first entry, selected when the list was filled.
        if (!contact.civility.isEmpty())
            m_sex->setCurrentText(contact.civility);
        m_client[2]->setText(contact.name);
        const reg::Address address = reg::splitAddress(record.address);
        m_client[1]->setText(address.street);
        m_client[7]->setText(address.postCode);
        m_client[8]->setText(address.town);
        m_client[3]->setText(record.telephone.trimmed());
        m_client[4]->setText(record.telefax.trimmed());
        m_client[5]->setText(record.email.trimmed());
        m_client[0]->setText(record.company.trimmed());
    }
    // Nothing stored yet: OK writes whatever the dialog holds.
    m_remembered = record.exists ? current() : Remembered{};
}

// Takes the state from the widgets and not from the record. Since load() remembers it through this
// same method, trimming, joining and length limits act alike on both sides, and a difference in
// accept() comes from a change made since.
SimpleManage::Remembered SimpleManage::current() const
{
    Remembered r;
    r.clientNumber = m_client[6]->text().trimmed();
    r.company = m_client[0]->text().trimmed();
    r.address = reg::joinAddress({m_client[1]->text(), m_client[7]->text(), m_client[8]->text()});
    r.contact = reg::joinContact({m_sex->currentText(), m_client[2]->text()});
    r.telephone = m_client[3]->text().trimmed();
    r.telefax = m_client[4]->text().trimmed();
    r.email = m_client[5]->text().trimmed();
    r.title = m_title->toPlainText();
    r.quotationNumber = m_number->text();
    // Part of the comparison, so choosing another register is enough to make OK write again.
    r.base = Settings.ManagementDatabasePath;
    return r;
}

void SimpleManage::enableButtons(bool enabled)
{
    // Covers all five buttons, so none of them can start another action while accept() is writing.
    for (QPushButton *b : {m_pick, m_other, m_create, m_ok, m_cancel})
        b->setEnabled(enabled);
}

QString SimpleManage::dialogFolder() const
{
    // The first folder that applies wins: the one set for these dialogs, then SecondPath unless it
    // is blank or the temporary folder, then the place of the current register, and DataPath last.
    if (!Settings.managementDialogFolder.trimmed().isEmpty())
        return Settings.managementDialogFolder.trimmed();
    if (!SecondPath.trimmed().isEmpty()
        && QString::compare(SecondPath.trimmed(), TempPath.trimmed(), Qt::CaseInsensitive) != 0)
        return SecondPath;
    const QString base = Settings.ManagementDatabasePath.trimmed();
    // A server location is no file path, so it is cut at its last slash: a/b/c gives a/b.
    if (!base.isEmpty())
        return db::isServerLocation(base) ? base.left(base.lastIndexOf(QLatin1Char('/'))) : QFileInfo(base).absolutePath();
    return DataPath;
}

// --- OK ---------------------------------------------------------------------------------------------

void SimpleManage::accept()
{
    const Remembered now = current();
    // A client without a number is refused when the company, street, post code, town or telephone
    // is filled. A telephone alone is enough to stop OK; a contact name, fax or email alone is
    // not. With all of them blank the estimate may be saved without a client.
    if (now.clientNumber.isEmpty()
        && !(now.company.isEmpty() && m_client[1]->text().trimmed().isEmpty() && now.telephone.isEmpty()
             && m_client[7]->text().trimmed().isEmpty() && m_client[8]->text().trimmed().isEmpty())) {
        showMessage(msg(4228), MessageIcon::Exclamation, QStringLiteral(" "));
        m_client[6]->setFocus();
        return;
    }
    // Nothing changed: the dialog closes without touching the estimate or the register, and the
    // estimate is not marked for saving.
    if (now == m_remembered) {
        QDialog::accept();
        return;
    }
    enableButtons(false);
    const bool written = writeEstimateRecord();
    // The estimate comes first, and the register is tried only if the estimate took the record. A
    // false from either step keeps the dialog open.
    const bool closing = written && writeClientIntoRegister();
    enableButtons(true);
    if (written) {
        // Follows the estimate's write alone. When the register step was cancelled, the record is
        // already stored, so this is the state that the next OK compares with.
        m_remembered = current();
        LoadENVVar(m_estimate);
    }
    if (closing)
        QDialog::accept();
}

bool SimpleManage::writeEstimateRecord()
{
    EstimateRecord record;
    // Starting from the stored record keeps the fields that are not assigned below. If it cannot
    // be read, the write goes on from an empty one.
    try {
        record = readEstimateRecord(m_estimate.WPRObject());
    } catch (const db::Error &) {
        record = {};
    }
    const QString base = Settings.ManagementDatabasePath.trimmed();
    record.clientNumber = QuotesToApostrophes(m_client[6]->text().trimmed());
    // The record always names a register: with none in the settings, any.kzc takes the place.
    record.database = QuotesToApostrophes(base.isEmpty() ? kNoRegister : base);
    record.quotationNumber = m_number->text().trimmed();
    // From here to the project kind, whatever the stored record held is dropped at each write, not
    // only at the first.
    record.estimatedPrice.clear();
    record.boundDate.clear();
    record.boundTime.clear();
    record.delayedDate.clear();
    record.delayedTime.clear();
    record.projectKind.clear();
    record.title = QuotesToApostrophes(m_title->toPlainText().trimmed());
    record.state = 0;
    // RecordToManagement takes 0 for an estimate without a record, so the number must not be 0.
    record.virtualNumber = 1;
    record.currency = QuotesToApostrophes(m_estimate.window().MasterMoney.trimmed());
    record.company = QuotesToApostrophes(m_client[0]->text().trimmed());
    record.contact = QuotesToApostrophes(reg::joinContact({m_sex->currentText(), m_client[2]->text()}));
    // The same three parts, in the same order, that load() gets back from splitAddress; a change
    // to one side must be made to the other.
    record.address = QuotesToApostrophes(reg::joinAddress({m_client[1]->text(), m_client[7]->text(), m_client[8]->text()}));
    record.telephone = QuotesToApostrophes(m_client[3]->text().trimmed());
    record.telefax = QuotesToApostrophes(m_client[4]->text().trimmed());
    record.email = QuotesToApostrophes(m_client[5]->text().trimmed());
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Declared inside the try, so the normal cursor is back before the handler shows its
        // message, and on success as well.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // The qualifier is needed: inside the class the plain name finds the member, which takes
        // no arguments, and the call would not compile.
        kz::writeEstimateRecord(m_estimate.MyWorkspace(), m_estimate.WPRObject(), record);
    } catch (const db::Error &error) {
        // A record the estimate did not take is told, never taken for written.
        showError(msg(9287) + QLatin1Char(' ') + EstimateWindows[CurrentWindowIndex].WindowFilePath + QStringLiteral("\n\n")
                  + error.description());
        return false;
    }
    // Reached only after a successful write, so a failed one does not mark the estimate as
    // changed.
    m_estimate.SetNeedToSave();
    return true;
}

// Returns whether the dialog may close, not whether the register changed: true also covers a
// missing register, a client already up to date and the answer No. False comes from Cancel or from
// a failure the user has been told about.
bool SimpleManage::writeClientIntoRegister()
{
    const QString path = Settings.ManagementDatabasePath.trimmed();
    bool exists = false;
    try {
        // A blank path is never looked up, and a failed lookup counts as a missing register.
        exists = !path.isEmpty() && db::databaseExists(path);
    } catch (const db::Error &) {
        exists = false;
    }
    // The estimate already holds the client, so a missing register is only mentioned and the
    // dialog still closes.
    if (!exists) {
        showMessage(msg(7080), MessageIcon::Information, QStringLiteral(" "));
        return true;
    }
    std::unique_ptr<reg::ManagementRegister> firm = openRegister(path);
    if (!firm)
        return false;
    // Cleaned and joined exactly as for the estimate's record, so both places hold the same texts
    // and the comparison with the stored row below is a fair one.
    const reg::ClientRow typed{QuotesToApostrophes(m_client[6]->text().trimmed()),
                               QuotesToApostrophes(m_client[0]->text().trimmed()),
                               QuotesToApostrophes(reg::joinAddress({m_client[1]->text(), m_client[7]->text(), m_client[8]->text()})),
                               QuotesToApostrophes(reg::joinContact({m_sex->currentText(), m_client[2]->text()})),
                               QuotesToApostrophes(m_client[3]->text().trimmed()),
                               QuotesToApostrophes(m_client[4]->text().trimmed()),
                               QuotesToApostrophes(m_client[5]->text().trimmed())};
    // accept() lets a blank number through only when the main client boxes are blank too; a client
    // row needs a number, so there is nothing to store.
    if (typed.number.isEmpty())
        return true;
    try {
        // The same client under another number: renumber it, on request.
        if (const std::optional<reg::ClientRow> same = firm->sameClientElsewhere(typed)) {
            const MessageAnswer answer =
                showMessage(msg(6496) + QLatin1Char(' ') + path + QStringLiteral(".\n\n") + msg(6056) + QLatin1Char(' ')
                                + typed.number + QLatin1Char(' ') + msg(770),
                            MessageIcon::Question, msg(1555), MessageButtons::YesNoCancel, 2);
            if (answer == MessageAnswer::Cancel)
                return false;
            // The second argument is the number the client has now. If the register holds the
            // client as C0001 and C0007 was typed, Yes saves that row as C0007. No leaves the
            // register as it is, and the dialog closes.
            if (answer == MessageAnswer::Yes)
                firm->saveClient(typed, same->number);
            return true;
        }
        // Looked up only after the search for the same client elsewhere. The other way round, a
        // free number would be added at once and the client would stand in the register twice.
        const std::optional<reg::ClientRow> holder = firm->client(typed.number);
        if (!holder) {
            firm->saveClient(typed);
            return true;
        }
        // An identical row needs neither a question nor a write.
        if (*holder == typed)
            return true;
        // The number belongs to a client with other details: ask before
        // overwriting them.
        const MessageAnswer answer =
            showMessage(msg(9285).arg(typed.number, holder->company, path) + QStringLiteral("\n\n") + msg(9289),
                        MessageIcon::Question, msg(1555), MessageButtons::YesNoCancel, 2);
        if (answer == MessageAnswer::Cancel)
            return false;
        // Yes replaces the stored details under the same number. No keeps them, so the estimate
        // and the register then differ for this client.
        if (answer == MessageAnswer::Yes)
            firm->saveClient(typed, holder->number);
        return true;
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, path);
        // The dialog stays open, so the user can correct the boxes and try again.
        return false;
    } catch (const db::Error &error) {
        showRegisterError(path, error.description());
        return false;
    }
}

// --- The other buttons ----------------------------------------------------------------------------

void SimpleManage::pickClient()
{
    const QString path = Settings.ManagementDatabasePath.trimmed();
    if (path.isEmpty()) {
        showMessage(msg(6900), MessageIcon::Exclamation, msg(5243));
        return;
    }
    std::unique_ptr<reg::ManagementRegister> firm = openRegister(path);
    if (!firm)
        return;
    // The list hands its choice back through this global. Clearing it first keeps an earlier
    // choice from being taken for a new one when the list is closed without choosing.
    ChosenClientNumber.clear();
    {
        // The list works on `firm`, which must outlive it. The inner block destroys the list
        // before the events still waiting are processed and the client is looked up.
        ClientList list(*firm, firm->canManageCustomers(), this);
        list.exec();
    }
    QApplication::processEvents();
    const QString chosen = ChosenClientNumber.trimmed();
    // The choice is copied by now; emptying the global keeps it from reaching the next reader.
    ChosenClientNumber.clear();
    if (chosen.isEmpty())
        return;
    std::optional<reg::ClientRow> row;
    try {
        // Only the client of that very number: a list closed without a
        // choice fills nothing.
        row = firm->client(chosen);
    } catch (const db::Error &error) {
        showRegisterError(path, error.description());
        return;
    }
    // No client has this number in the register: the boxes keep what they held.
    if (!row)
        return;
    m_client[0]->setText(row->company.trimmed());
    const reg::Address address = reg::splitAddress(row->address);
    m_client[1]->setText(address.street);
    m_client[7]->setText(address.postCode);
    m_client[8]->setText(address.town);
    const reg::Contact contact = reg::splitContact(row->contactName);
    // The box may still show the civility of the previous client, so a contact without one sets
    // the entry of message 4775 explicitly. load() can skip this because it has just refilled the
    // list.
    m_sex->setCurrentText(contact.civility.isEmpty() ? msg(4775) : contact.civility);
    m_client[2]->setText(contact.name);
    m_client[3]->setText(row->telephone.trimmed());
    m_client[4]->setText(row->telefax.trimmed());
    m_client[5]->setText(row->email.trimmed());
    m_client[6]->setText(row->number.trimmed());
}

void SimpleManage::chooseRegister()
{
    std::optional<QString> chosen;
    // A read-only file is refused and the choice asked again, as the file
    // dialog itself would do.
    do {
        chosen = prompts().openFileName({msg(1212), dialogFolder(), QString(), msg(2862)});
        // Giving up leaves the settings untouched.
        if (!chosen || chosen->trimmed().isEmpty())
            return;
    } while (refusedAsReadOnly(chosen->trimmed()));
    // Saved to the settings file at once, so cancelling the dialog afterwards does not undo the
    // choice. The client boxes are left alone.
    Settings.ManagementDatabasePath = chosen->trimmed();
    WriteSettingsFile();
}

void SimpleManage::createRegister()
{
    QString path;
    // A read-only file is never replaced: refused, and the name asked again.
    do {
        const std::optional<QString> chosen = prompts().saveFileName({msg(1875), dialogFolder(), QString(), msg(2862)});
        if (!chosen || chosen->trimmed().isEmpty())
            return;
        path = chosen->trimmed();
        // Firm becomes Firm.kzc, while Firm.old and server locations stay as typed. This comes
        // before the read-only test, so the test looks at the file that would really be replaced.
        if (!db::isServerLocation(path) && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".kzc");
    } while (refusedAsReadOnly(path));
    try {
        // Copy, remove, create, in that order: the old register is removed only once its copy
        // exists, and the new one is created only on a free path. A failure at the copy returns
        // with the old register still in place.
        if (db::databaseExists(path)) {
            // The register replaced is kept aside, named with the full moment.
            const QString aside = path + QLatin1Char(' ') + msg(2253) + QLatin1Char(' ')
                                  + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh.mm.ss"))
                                  + QStringLiteral(".kzc");
            try {
                db::copyDatabase(path, aside);
            } catch (const db::Error &error) {
                showError(msg(3351) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description());
                return;
            }
            try {
                // When the removal fails, nothing is created; the copy made just before stays on
                // disk.
                db::removeDatabase(path);
            } catch (const db::Error &error) {
                showError(msg(3425) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description());
                return;
            }
        }
        // Errors from here, or from the test for an existing database, go to the outer handler,
        // and the settings keep the previous register.
        CreateManagementDatabase(path);
    } catch (const db::Error &error) {
        showError(msg(9288) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description());
        return;
    }
    // The new register stays on disk whatever the answer; only Yes makes it the one the dialog
    // works with.
    if (showMessage(msg(6093), MessageIcon::Question, msg(6620), MessageButtons::YesNo) == MessageAnswer::Yes) {
        Settings.ManagementDatabasePath = path;
        WriteSettingsFile();
    }
}

} // namespace kz
