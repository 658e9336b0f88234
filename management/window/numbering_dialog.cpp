/*
 * Edits the numbering settings kept in a file beside the register. The constructor builds the
 * boxes and shows what the file holds, or start values when it can't be read or parsed; nothing is
 * written until save(). save() asks first, writes the bytes, then sets the file's permissions, and
 * closes the dialog only when all of that went well. On a server location the permission step and
 * its box drop out.
 */
#include "numbering_dialog.h"

#include "common/message_table.h"
#include "common/register/register_values.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kz::mgt {

namespace {

constexpr int kCaption = 5099, kPattern = 5433, kDefaultPattern = 2193, kDigits = 5011, kFirst = 5436, kEditable = 1184,
              kYes = 5171, kNo = 5030, kMode = 2350, kFirstFree = 4247, kAfterHighest = 5087, kForEveryone = 4399,
              kGoOn = 2663, kQuestionTitle = 1020, kNotWritten = 3339, kWritable = 1187;

// Whether the users of the main program may change the numbering file: its
// owner's write permission, the attribute itself, whoever runs this program
// (even one allowed to write anything). A server location has no such
// attribute: the file is a row of the server.
bool writableFile(const QString &location)
{
    // A missing file counts as not writable, so the box starts at No for it.
    const QFileInfo info(location);
    return info.isFile() && (info.permissions() & QFile::WriteOwner);
}

// Leaves the file read-only or writable as chosen.
bool setWritable(const QString &location, bool writable)
{
    // setPermissions() replaces the whole set, so the read flags must be listed each time or the
    // file would lose them.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    if (writable)
        permissions |= QFile::WriteOwner | QFile::WriteUser;
    return QFile::setPermissions(location, permissions);
}

} // namespace

NumberingDialog::NumberingDialog(const QString &registerLocation, QWidget *parent)
    : QDialog(parent), m_file(db::besideFileLocation(registerLocation, QStringLiteral("kz2")))
{
    setObjectName(QStringLiteral("NumberingDialog"));
    setWindowTitle(msg(kCaption));
    auto *form = new QFormLayout(this);
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("numberingPattern"));
    m_pattern->setMaxLength(20);
    // Typed in upper case, the caret kept where it is.
    connect(m_pattern, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText() moves the caret to the end, so its place is saved before and set again after.
        // It emits textChanged but not textEdited, so this handler does not call itself.
        const int caret = m_pattern->cursorPosition();
        m_pattern->setText(text.toUpper());
        m_pattern->setCursorPosition(caret);
    });
    form->addRow(msg(kPattern), m_pattern);
    m_digits = new QComboBox(this);
    m_digits->setObjectName(QStringLiteral("numberingDigits"));
    for (int digits = 2; digits <= 7; ++digits)
        m_digits->addItem(QString::number(digits));
    form->addRow(msg(kDigits), m_digits);
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("numberingFirst"));
    // An empty text passes too; save() then reads it as 0.
    m_first->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_first));
    form->addRow(msg(kFirst), m_first);
    m_editable = new QComboBox(this);
    m_editable->setObjectName(QStringLiteral("numberingEditable"));
    m_editable->addItems({msg(kYes), msg(kNo)});
    form->addRow(msg(kEditable), m_editable);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("numberingMode"));
    m_mode->addItems({msg(kFirstFree), msg(kAfterHighest)});
    form->addRow(msg(kMode), m_mode);
    m_writable = new QComboBox(this);
    m_writable->setObjectName(QStringLiteral("numberingWritable"));
    m_writable->addItems({msg(kYes), msg(kNo)});
    m_writable->setCurrentIndex(1);
    const bool onServer = db::isServerLocation(m_file);
    if (!onServer)
        form->addRow(msg(kWritable), m_writable);
    else
        m_writable->hide();

    reg::NumberingSettings settings;
    settings.pattern = msg(kDefaultPattern);
    settings.digits = 7;
    if (const std::optional<QByteArray> bytes = db::readBesideFile(m_file))
        if (const std::optional<reg::NumberingSettings> read = reg::parseNumbering(*bytes))
            settings = *read;
    m_pattern->setText(settings.pattern);
    // Kept within the 2 to 7 offered above, so that the text has an item to match: a file with 9
    // shows 7.
    m_digits->setCurrentText(QString::number(std::clamp(settings.digits, 2, 7)));
    digitsChosen();
    // Padded with zeros to the box's maximum length, which digitsChosen() has just set: 12 with 5
    // digits reads 00012.
    m_first->setText(QStringLiteral("%1").arg(settings.firstNumber, m_first->maxLength(), 10, QLatin1Char('0')));
    m_editable->setCurrentIndex(settings.editable ? 0 : 1);
    m_mode->setCurrentIndex(settings.afterHighest ? 1 : 0);
    // Has no box of its own; kept so that save() writes it back as it was read.
    m_flag = settings.flag;
    if (!onServer && writableFile(m_file))
        m_writable->setCurrentIndex(0);
    // This signal comes only from a choice by the user, so filling the box above does not reset
    // the number. A new digit count starts the number at 1 again: 4 digits give 0001.
    connect(m_digits, &QComboBox::activated, this, [this] {
        digitsChosen();
        m_first->setText(QStringLiteral("%1").arg(1, m_first->maxLength(), 10, QLatin1Char('0')));
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("numberingOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("numberingCancel"));
    // OK goes to save() and not straight to accept(), so a refused question or a failed write
    // keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &NumberingDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    form->addRow(buttons);
}

void NumberingDialog::digitsChosen()
{
    // setMaxLength() also cuts a longer text already in the box.
    m_first->setMaxLength(m_digits->currentText().toInt());
}

void NumberingDialog::save()
{
    if (showMessage(msg(kForEveryone) + QStringLiteral("\n\n") + msg(kGoOn), MessageIcon::Exclamation, msg(kQuestionTitle),
                    MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    reg::NumberingSettings settings;
    settings.pattern = m_pattern->text().toUpper();
    settings.digits = m_digits->currentText().toInt();
    settings.firstNumber = m_first->text().toInt();
    settings.editable = m_editable->currentIndex() == 0;
    settings.afterHighest = m_mode->currentIndex() == 1;
    settings.flag = m_flag;
    // Written beside and renamed over the old file, read-only or not.
    try {
        db::writeBesideFile(m_file, reg::numberingBytes(settings));
    } catch (const std::exception &error) {
        showMessage(msg(kNotWritten) + QLatin1Char(' ') + QString::fromUtf8(error.what()), MessageIcon::Critical);
        return;
    }
    // Comes after the write, because the file renamed into place is a new one and does not keep
    // the permissions chosen earlier.
    if (!db::isServerLocation(m_file) && !setWritable(m_file, m_writable->currentIndex() == 0)) {
        showMessage(msg(kNotWritten) + QLatin1Char(' ') + QDir::toNativeSeparators(m_file), MessageIcon::Critical);
        return;
    }
    accept();
}

} // namespace kz::mgt
