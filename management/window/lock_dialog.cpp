/*
 * Offers two pairs of radio buttons that mirror two markers kept at a register's location. The
 * constructor builds the pairs and checks the buttons from the markers it reads; valid() turns the
 * buttons back into markers and closes the dialog once both are written. Cancel leaves the markers
 * untouched.
 */
#include "lock_dialog.h"

#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kCaption = 1182, kClients = 7600, kNever = 5170, kAlways = 5029, kIdentification = 1188, kOk = 340,
              kCancel = 143, kNotWritten = 9917;
}

LockDialog::LockDialog(const QString &registerLocation, QWidget *parent) : QDialog(parent), m_location(registerLocation)
{
    setObjectName(QStringLiteral("Autor"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    // Builds one box with a text and a never/always pair, and hands the two buttons back through
    // the reference parameters, so the members are set by the calls below.
    auto panel = [this, layout](const char *name, int label, QRadioButton *&first, const char *firstName,
                                QRadioButton *&second, const char *secondName) {
        auto *box = new QGroupBox(this);
        box->setObjectName(QString::fromLatin1(name));
        auto *inner = new QVBoxLayout(box);
        auto *text = new QLabel(msg(label), box);
        text->setWordWrap(true);
        inner->addWidget(text);
        auto *row = new QHBoxLayout;
        first = new QRadioButton(msg(kNever), box);
        first->setObjectName(QString::fromLatin1(firstName));
        second = new QRadioButton(msg(kAlways), box);
        second->setObjectName(QString::fromLatin1(secondName));
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch(1);
        inner->addLayout(row);
        auto *group = new QButtonGroup(box);
        group->addButton(first);
        group->addButton(second);
        layout->addWidget(box);
    };
    // The two pairs run in opposite directions. For clients, "never" is the button that stands for
    // a set marker; for the identification, it is "always". Swapping the arguments of a call would
    // invert what is saved.
    panel("SSPanel2", kClients, m_clientsRefused, "Option1_2", m_clientsAllowed, "Option1_3");
    panel("SSPanel1", kIdentification, m_identificationFree, "Option1_0", m_identificationLocked, "Option1_1");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &LockDialog::valid);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both start as not set, which is what the buttons show if reading fails. Both reads share one
    // try block: if the second throws, the first result is kept.
    bool identification = false, clients = false;
    try {
        identification = reg::markerSet(m_location, reg::Marker::Identification);
        clients = reg::markerSet(m_location, reg::Marker::Clients);
    } catch (const db::Error &) {
        // An unreadable folder shows no marker.
    }
    (identification ? m_identificationLocked : m_identificationFree)->setChecked(true);
    (clients ? m_clientsRefused : m_clientsAllowed)->setChecked(true);
}

void LockDialog::valid()
{
    // A marker is set when the button for its absence is not checked. With clients allowed and
    // identification locked, the pairs are Identification true and Clients false.
    const std::pair<reg::Marker, bool> markers[] = {{reg::Marker::Identification, !m_identificationFree->isChecked()},
                                                    {reg::Marker::Clients, !m_clientsAllowed->isChecked()}};
    // The markers are written one by one, Identification first. An error at the second leaves the
    // first already written.
    for (const auto &[marker, set] : markers) {
        try {
            reg::setMarker(m_location, marker, set);
        } catch (const db::Error &error) {
            showMessage(msg(kNotWritten) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
            // Returning without accept() keeps the dialog open with the choices as they were, so
            // OK can be pressed again.
            return;
        }
    }
    accept();
}

} // namespace kz::mgt
