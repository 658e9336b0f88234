#include "new_quotation_settings.h"

#include "main_command_bar.h"
#include "rorev.h"

#include "common/estimatefile/estimate_paths.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/register/register_values.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimate/window_registry.h"

#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace kz {

namespace {

const QString kTwoLines = QStringLiteral("\n\n");
constexpr int kMaxAddedTemplates = 99;
// "La liste des devis modèles n'a pas pu être écrite :"
constexpr int kTemplateListNotWritten = 9747;
// "La numérotation n'a pas pu être supprimée :"
constexpr int kNumberingNotRemoved = 9748;

QString templateListFile()
{
    return DataPath + QStringLiteral("DefaultEstimates.ini");
}

// A long register path shows its end.
QString shortened(const QString &text)
{
    return text.size() > 85 ? QStringLiteral("...") + text.right(82) : text;
}

QString folderOfLocation(const QString &location)
{
    const qsizetype slash = std::max(location.lastIndexOf(QLatin1Char('/')), location.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QString() : location.left(slash);
}

bool sharedFileReadOnly(const QString &location)
{
    if (db::isServerLocation(location))
        return false;
    const QFileInfo info(location);
    return info.isFile() && !info.isWritable();
}

bool besideExists(const QString &location)
{
    try {
        return db::besideFileExists(location);
    } catch (const db::Error &) {
        return false; // a failing existence test counts as absent
    }
}

// The register's drop-down never drops: opening it, or any key in it, asks
// for the register's file instead.
class RegisterBox : public QComboBox
{
public:
    RegisterBox(std::function<void()> choose, QWidget *parent) : QComboBox(parent), m_choose(std::move(choose)) {}
    void showPopup() override { m_choose(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Escape
            || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        m_choose();
    }

private:
    std::function<void()> m_choose;
};

} // namespace

// --- Numbering ---------------------------------------------------------------------------

QString sharedNumberingLocation(const QString &registerPath)
{
    return db::besideFileLocation(registerPath, QStringLiteral("kz2"));
}

QString personalNumberingLocation(const QString &registerPath)
{
    const QString shared = sharedNumberingLocation(registerPath);
    const qsizetype slash = std::max(shared.lastIndexOf(QLatin1Char('/')), shared.lastIndexOf(QLatin1Char('\\')));
    return DataPath + shared.mid(slash + 1);
}

NumberingDialog::NumberingDialog(const QString &registerPath, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(5099));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_pattern = new QLineEdit(this);
    m_pattern->setMaxLength(20);
    m_digits = new QComboBox(this);
    for (int n = 2; n <= 7; ++n)
        m_digits->addItem(QString::number(n));
    m_first = new QLineEdit(this);
    m_editable = new QComboBox(this);
    m_editable->addItems({msg(5171), msg(5030)});
    m_proposal = new QComboBox(this);
    m_proposal->addItems({msg(4247), msg(5087)});
    m_scope = new QComboBox(this);
    m_scope->addItems({msg(788), msg(6354)});
    m_pattern->setObjectName(QStringLiteral("pattern"));
    m_digits->setObjectName(QStringLiteral("digits"));
    m_first->setObjectName(QStringLiteral("firstNumber"));
    m_editable->setObjectName(QStringLiteral("editable"));
    m_proposal->setObjectName(QStringLiteral("proposal"));
    m_scope->setObjectName(QStringLiteral("scope"));
    form->addRow(msg(5433), m_pattern);
    form->addRow(msg(5011), m_digits);
    form->addRow(msg(5436), m_first);
    form->addRow(msg(1184), m_editable);
    form->addRow(msg(2350), m_proposal);
    form->addRow(msg(1017), m_scope);
    layout->addLayout(form);
    m_readOnlyNotice = new QLabel(msg(1386), this);
    QFont bold = m_readOnlyNotice->font();
    bold.setBold(true);
    m_readOnlyNotice->setFont(bold);
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->hide();
    layout->addWidget(m_readOnlyNotice);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NumberingDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Upper case as it is typed, the caret where it was.
    connect(m_pattern, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text == text.toUpper())
            return;
        const int caret = m_pattern->cursorPosition();
        m_pattern->setText(text.toUpper());
        m_pattern->setCursorPosition(caret);
    });
    connect(m_first, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString digitsOnly;
        for (const QChar c : text)
            if (c.isDigit())
                digitsOnly += c;
        if (digitsOnly == text)
            return;
        const int caret = m_first->cursorPosition() - int(text.size() - digitsOnly.size());
        m_first->setText(digitsOnly);
        m_first->setCursorPosition(std::max(0, caret));
    });
    connect(m_digits, &QComboBox::activated, this, [this](int index) {
        const int digits = index + 2;
        m_first->setMaxLength(digits);
        m_first->setText(QStringLiteral("%1").arg(1, digits, 10, QLatin1Char('0')));
    });

    // Defaults.
    m_pattern->setText(msg(2193));
    m_digits->setCurrentIndex(5);
    m_first->setMaxLength(7);
    m_first->setText(QStringLiteral("0001"));

    const QString path = registerPath.trimmed();
    if (path.size() <= 4) {
        setEditing(false);
        return;
    }
    m_shared = sharedNumberingLocation(path);
    m_personal = personalNumberingLocation(path);
    try {
        if (besideExists(m_shared)) {
            load(db::readBesideFile(m_shared).value_or(QByteArray()));
            m_scope->setCurrentIndex(1);
            m_sharedReadOnly = sharedFileReadOnly(m_shared);
            if (m_sharedReadOnly) {
                m_readOnlyNotice->show();
                setEditing(false);
            }
        } else if (besideExists(m_personal)) {
            load(db::readBesideFile(m_personal).value_or(QByteArray()));
            m_scope->setCurrentIndex(0);
        }
    } catch (const db::Error &error) {
        showMessage(msg(3339) + QLatin1Char(' ') + error.description(), MessageIcon::Exclamation, msg(5099));
    }
}

void NumberingDialog::setEditing(bool enabled)
{
    for (QWidget *field : {static_cast<QWidget *>(m_pattern), static_cast<QWidget *>(m_digits),
                           static_cast<QWidget *>(m_first), static_cast<QWidget *>(m_editable),
                           static_cast<QWidget *>(m_proposal), static_cast<QWidget *>(m_scope),
                           static_cast<QWidget *>(m_ok)})
        field->setEnabled(enabled);
}

void NumberingDialog::load(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const auto line = [&lines](int index) { return lines.value(index).trimmed(); };
    m_flag = line(0).isEmpty() ? QStringLiteral("0") : line(0);
    const std::optional<reg::NumberingSettings> settings = reg::parseNumbering(bytes);
    if (!settings)
        return;
    m_pattern->setText(settings->pattern);
    m_digits->setCurrentIndex(settings->digits - 2);
    m_first->setMaxLength(settings->digits);
    m_first->setText(QStringLiteral("%1").arg(settings->firstNumber, settings->digits, 10, QLatin1Char('0')));
    m_editable->setCurrentIndex(settings->editable ? 0 : 1);
    m_proposal->setCurrentIndex(settings->afterHighest ? 1 : 0);
}

QByteArray NumberingDialog::bytes() const
{
    const QStringList lines = {m_flag, m_pattern->text(), m_digits->currentText(), m_first->text(),
                               m_editable->currentIndex() == 0 ? QStringLiteral("1") : QStringLiteral("0"),
                               QString::number(m_proposal->currentIndex())};
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

void NumberingDialog::confirm()
{
    if (m_shared.isEmpty())
        return;
    const bool forAll = m_scope->currentIndex() == 1;
    const bool sharedExists = besideExists(m_shared);
    if (!forAll && sharedExists) {
        if (showMessage(msg(2060) + kTwoLines + msg(6804), MessageIcon::Critical, msg(5745), MessageButtons::YesNo, 2)
            != MessageAnswer::Yes)
            return;
        if (sharedFileReadOnly(m_shared)) {
            showMessage(msg(6895), MessageIcon::Critical, msg(2243));
            return;
        }
    }
    if (forAll) {
        if (sharedExists && sharedFileReadOnly(m_shared)) {
            showMessage(msg(3683), MessageIcon::Exclamation, msg(5099));
            return;
        }
        if (showMessage(msg(4399) + kTwoLines + msg(2663), MessageIcon::Exclamation, msg(1020), MessageButtons::YesNo,
                        2)
            != MessageAnswer::Yes)
            return;
    }
    // The new file first, written beside the old one and renamed over it: a
    // failure leaves both files as they were. The shared numbering a personal
    // one replaces goes only once the personal one is written.
    try {
        db::writeBesideFile(forAll ? m_shared : m_personal, bytes());
    } catch (const db::Error &error) {
        showMessage(msg(3339) + QLatin1Char(' ') + error.description(), MessageIcon::Critical, msg(5099));
        return;
    }
    if (!forAll && sharedExists) {
        try {
            db::writeBesideFile(m_shared, std::nullopt);
        } catch (const db::Error &error) {
            showMessage(msg(kNumberingNotRemoved) + QLatin1Char(' ') + error.description(), MessageIcon::Critical, msg(2243));
            return;
        }
    }
    accept();
}

// --- The settings of new estimates ----------------------------------------------------------

NewQuotationSettingsDialog::NewQuotationSettingsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(5221));
    m_savedRegister = Settings.ManagementDatabasePath;
    m_savedOpenRecord = Settings.defaultUsesManagementDatabase;

    auto *layout = new QVBoxLayout(this);
    auto *templates = new QGroupBox(msg(5224), this);
    auto *templatesLayout = new QVBoxLayout(templates);
    m_list = new QTreeWidget(templates);
    m_list->setHeaderLabels({msg(2184), msg(666)});
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    templatesLayout->addWidget(m_list);
    auto *listButtons = new QHBoxLayout;
    m_add = new QPushButton(msg(132), templates);
    m_remove = new QPushButton(msg(438), templates);
    m_add->setObjectName(QStringLiteral("addTemplate"));
    m_remove->setObjectName(QStringLiteral("removeTemplate"));
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_remove);
    listButtons->addStretch();
    templatesLayout->addLayout(listButtons);
    layout->addWidget(templates);

    m_askName = new QCheckBox(msg(2034), this);
    layout->addWidget(m_askName, 0, Qt::AlignLeft);
    auto *registerRow = new QHBoxLayout;
    auto *registerLabel = new QLabel(msg(1214), this);
    m_register = new RegisterBox([this] { chooseRegister(); }, this);
    m_register->setMinimumContentsLength(40);
    registerLabel->setBuddy(m_register);
    registerRow->addWidget(registerLabel);
    registerRow->addWidget(m_register, 1);
    m_numbering = new QPushButton(msg(5098), this);
    m_numbering->setObjectName(QStringLiteral("numbering"));
    m_register->setObjectName(QStringLiteral("register"));
    registerRow->addWidget(m_numbering);
    layout->addLayout(registerRow);
    m_openRecord = new QCheckBox(msg(3263), this);
    m_simple = new QCheckBox(msg(850), this);
    m_auto = new QCheckBox(msg(7629), this);
    m_askName->setObjectName(QStringLiteral("askName"));
    m_openRecord->setObjectName(QStringLiteral("openRecord"));
    m_simple->setObjectName(QStringLiteral("simpleRegister"));
    m_auto->setObjectName(QStringLiteral("recordAutomatically"));
    layout->addWidget(m_openRecord, 0, Qt::AlignLeft);
    layout->addWidget(m_simple, 0, Qt::AlignLeft);
    layout->addWidget(m_auto, 0, Qt::AlignLeft);
    for (int k = 0; k < 3; ++k) {
        m_moments[k] = new QRadioButton(msg(7631 + k), this);
        m_moments[k]->setObjectName(QStringLiteral("moment%1").arg(k));
        // The moments stand under the box that allows them.
        auto *row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(m_moments[k]);
        row->addStretch();
        layout->addLayout(row);
    }
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // Paths are shown and written back as the list file holds them.
    m_entries = readTemplateList(templateListFile());
    for (const TemplateEntry &entry : m_entries) {
        auto *item = new QTreeWidgetItem({entry.label, entry.path});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_list->addTopLevelItem(item);
    }
    m_list->header()->resizeSection(0, 220);
    showRegister(Settings.ManagementDatabasePath.trimmed());
    m_askName->setChecked(!Settings.defaultEstimateFirstCheckInverted);
    m_openRecord->setChecked(Settings.defaultUsesManagementDatabase);
    m_simple->setChecked(Settings.SimpleManagementMode);
    m_auto->setChecked(Settings.AutoRecordInManagement);
    const int moment = !Settings.AutoRecordInManagement ? 0 : std::clamp(Settings.AutoRecordMoment, 0, 2);
    m_moments[moment]->setChecked(true);
    applyEnabling();
    if (Settings.DefaultsLocked) {
        // Locked by the options: everything is shown, nothing can be changed.
        m_auto->setChecked(false);
        for (QWidget *w : std::initializer_list<QWidget *>{m_ok, m_numbering, m_add, m_remove, m_askName, m_openRecord,
                                                           m_simple, m_auto, m_register, registerLabel})
            w->setEnabled(false);
        for (QRadioButton *option : m_moments)
            option->setEnabled(false);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    connect(m_add, &QPushButton::clicked, this, &NewQuotationSettingsDialog::addTemplate);
    connect(m_remove, &QPushButton::clicked, this, &NewQuotationSettingsDialog::removeTemplate);
    connect(m_numbering, &QPushButton::clicked, this, &NewQuotationSettingsDialog::showNumbering);
    connect(m_openRecord, &QCheckBox::clicked, this, [this] { applyEnabling(); });
    connect(m_simple, &QCheckBox::clicked, this, [this] { applyEnabling(); });
    connect(m_auto, &QCheckBox::clicked, this, [this](bool ticked) {
        for (QRadioButton *option : m_moments)
            option->setEnabled(ticked);
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        const int index = m_list->indexOfTopLevelItem(item);
        if (column != 0 || index < 0 || index >= m_entries.size() || m_entries[index].label == item->text(0))
            return;
        m_entries[index].label = item->text(0);
        m_listChanged = true;
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &NewQuotationSettingsDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &NewQuotationSettingsDialog::reject);
    resize(760, 520);
    m_list->setFocus();
}

void NewQuotationSettingsDialog::showRegister(const QString &path)
{
    m_register->clear();
    m_register->addItem(shortened(path), path);
    m_register->setCurrentIndex(0);
    m_register->setToolTip(path);
}

// Numbering and automatic recording need a register, and no simple register.
void NewQuotationSettingsDialog::applyEnabling()
{
    const bool withRegister = !m_register->currentData().toString().trimmed().isEmpty() && !m_simple->isChecked();
    m_numbering->setEnabled(withRegister);
    m_auto->setEnabled(withRegister);
    if (!withRegister)
        m_auto->setChecked(false);
    for (QRadioButton *option : m_moments)
        option->setEnabled(withRegister && m_auto->isChecked());
}

void NewQuotationSettingsDialog::addTemplate()
{
    if (m_list->topLevelItemCount() >= kMaxAddedTemplates) {
        showMessage(msg(3467), MessageIcon::Exclamation, msg(6431));
        return;
    }
    FileRequest request;
    request.title = msg(5924);
    request.filter = msg(2868);
    request.folder = estimateDialogFolder().trimmed().isEmpty() ? SecondPath : estimateDialogFolder();
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    TemplateEntry entry;
    entry.path = chosen->trimmed();
    entry.label = QFileInfo(entry.path).fileName();
    m_entries.append(entry);
    auto *item = new QTreeWidgetItem({entry.label, entry.path});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->addTopLevelItem(item);
    m_list->setCurrentItem(item);
    m_listChanged = true;
    m_list->setFocus();
}

void NewQuotationSettingsDialog::removeTemplate()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const int index = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (index < 0 || item->text(0).trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    m_entries.removeAt(index);
    delete m_list->takeTopLevelItem(index);
    m_listChanged = true;
    m_list->setFocus();
}

void NewQuotationSettingsDialog::chooseRegister()
{
    FileRequest request;
    request.title = msg(1214);
    request.filter = msg(2874);
    request.folder = Settings.managementDialogFolder.trimmed().isEmpty() ? DataPath : Settings.managementDialogFolder;
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    Settings.ManagementDatabasePath = chosen->trimmed();
    showRegister(Settings.ManagementDatabasePath);
    applyEnabling();
    m_ok->setFocus();
}

void NewQuotationSettingsDialog::showNumbering()
{
    const QString path = m_register->currentData().toString().trimmed();
    if (path.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (!db::folderAcceptsWrites(folderOfLocation(path))
        && showMessage(msg(4269) + kTwoLines + msg(6806), MessageIcon::Critical, msg(2243), MessageButtons::YesNo)
               != MessageAnswer::Yes)
        return;
    DialogAnswer = path;
    {
        NumberingDialog numbering(path, this);
        numbering.exec();
    }
    DialogAnswer.clear();
}

void NewQuotationSettingsDialog::confirm()
{
    if (Settings.DefaultsLocked)
        return;
    if (m_listChanged && !writeTemplateList(templateListFile(), m_entries)) {
        showMessage(msg(kTemplateListNotWritten) + QLatin1Char(' ') + templateListFile(), MessageIcon::Critical,
                    msg(5221));
        return;
    }
    m_listChanged = false;
    Settings.defaultUsesManagementDatabase = m_openRecord->isChecked();
    Settings.defaultEstimateFirstCheckInverted = !m_askName->isChecked();
    Settings.SimpleManagementMode = m_simple->isChecked();
    Settings.AutoRecordInManagement = m_auto->isChecked();
    Settings.AutoRecordMoment = m_moments[1]->isChecked() ? 1 : m_moments[2]->isChecked() ? 2 : 0;
    if (Settings.ManagementDatabasePath.trimmed().isEmpty())
        Settings.defaultUsesManagementDatabase = false;
    WriteSettingsFile();
    accept();
}

void NewQuotationSettingsDialog::reject()
{
    Settings.ManagementDatabasePath = m_savedRegister;
    Settings.defaultUsesManagementDatabase = m_savedOpenRecord;
    QDialog::reject();
}

void registerNewQuotationSettingsCommand(ROREV &main)
{
    commandRegistry().add(QStringLiteral("ID_NewQuotationParms"), "XABME", [&main] {
        if (WhereAmI() == View::M)
            commitOnlyInMinuteViews();
        {
            NewQuotationSettingsDialog dialog(&main);
            dialog.exec();
        }
        main.commandBar().ApplyViewToolSet(false);
    });
}

} // namespace kz
