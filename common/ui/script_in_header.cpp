#include "script_in_header.h"

#include "common/message_table.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

namespace {

enum class Names { Supply, Hours, Currency };

struct Kind
{
    int caption, word;
    int qualifier;            // a message, or 0 with `fixed`
    const char *fixed;
    Names names;
    int perUnitCode, totalCode;
    const char *shortCode;    // the code as profiles may also write it ("FO-PR"; "FO+PR" not per unit)
};

constexpr Kind kKinds[12] = {
    {6454, 2905, 508, nullptr, Names::Supply, 2915, 2910, "FO-PR"},   {6472, 2905, 512, nullptr, Names::Supply, 2916, 2911, "FO-PV"},
    {6484, 4714, 508, nullptr, Names::Hours, 4722, 4717, "MO-PR"},    {6485, 4714, 512, nullptr, Names::Hours, 4723, 4718, "MO-PV"},
    {4771, 4761, 508, nullptr, Names::Currency, 4711, 4709, "MN-PR"}, {4772, 4761, 512, nullptr, Names::Currency, 4712, 4710, "MN-PV"},
    {3081, 4714, 0, "(HR)", Names::Hours, 4720, 4715, "MO-HR"},       {6471, 2905, 504, nullptr, Names::Supply, 2913, 2908, "FO-PF"},
    {5578, 2905, 513, nullptr, Names::Supply, 2917, 2912, "FO-QT"},   {5579, 4714, 0, "(QT)", Names::Hours, 4724, 4719, "MO-QT"},
    {6486, 4714, 0, "(PF)", Names::Hours, 4721, 4716, "MO-PF"},       {6470, 2905, 507, nullptr, Names::Supply, 2914, 2909, "FO-PP"},
};

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QListWidget *entryList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->setMinimumWidth(260);
    return list;
}

} // namespace

ScriptInHeader::ScriptInHeader(const ScriptNames &names, const QString &code, const QString &script,
                               bool inWorkbook, QWidget *parent)
    : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("ScriptInHeader"));
    setWindowTitle(msg(1639));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *workbookLabel = new QLabel(msg(5752), this);
    workbookLabel->setObjectName(QStringLiteral("Label2"));
    auto *reportLabel = new QLabel(msg(5753), this);
    reportLabel->setObjectName(QStringLiteral("Label1"));
    for (QLabel *label : {workbookLabel, reportLabel}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    heading->addWidget(workbookLabel);
    heading->addWidget(reportLabel);
    layout->addLayout(heading);

    auto *lists = new QHBoxLayout;
    m_entries = entryList(this, "List1");
    m_chosen = entryList(this, "List2");
    auto *buttons = new QVBoxLayout;
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("Command5", QStringLiteral(">>"));
    QPushButton *remove = button("Command6", QStringLiteral("<<"));
    buttons->addStretch(1);
    QPushButton *ok = button("Command1", msg(460));
    ok->setDefault(true);
    QPushButton *cancel = button("Command3", msg(244));
    lists->addWidget(m_entries);
    lists->addLayout(buttons);
    lists->addWidget(m_chosen);
    layout->addLayout(lists, 1);

    auto *hint = new QLabel(msg(492), this);
    hint->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(hint);
    auto *kinds = new QGridLayout;
    for (int k = 0; k < 12; ++k) {
        m_kinds[size_t(k)] = new QRadioButton(msg(kKinds[k].caption), this);
        m_kinds[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
        kinds->addWidget(m_kinds[size_t(k)], k % 6, k / 6);
        connect(m_kinds[size_t(k)], &QRadioButton::clicked, this, [this, k] { chooseKind(k); });
    }
    layout->addLayout(kinds);
    m_perUnit = new QCheckBox(msg(2214), this);
    m_perUnit->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_perUnit);
    // The workbook's columns have no per-unit choice to show.
    m_perUnit->setVisible(!inWorkbook);
    hint->setVisible(!inWorkbook);
    reportLabel->setVisible(!inWorkbook);
    workbookLabel->setVisible(inWorkbook);

    connect(add, &QPushButton::clicked, this, [this] { move(m_entries, m_chosen); });
    connect(remove, &QPushButton::clicked, this, [this] { move(m_chosen, m_entries); });
    connect(ok, &QPushButton::clicked, this, &ScriptInHeader::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (!takeUp(code, script)) {
        m_perUnit->setChecked(true);
        chooseKind(0);
    }
}

void ScriptInHeader::chooseKind(int kind)
{
    m_kind = kind;
    m_kinds[size_t(kind)]->setChecked(true);
    m_entries->clear();
    m_chosen->clear();
    const Kind &k = kKinds[kind];
    const QString word = msg(k.word);
    const QString qualifier = k.fixed ? QString::fromLatin1(k.fixed) : msg(k.qualifier);
    const std::array<QString, 100> &names = k.names == Names::Supply  ? m_names.supplyKinds
                                            : k.names == Names::Hours ? m_names.hoursRates
                                                                      : m_names.currencies;
    for (int n = 0; n <= 99; ++n) {
        const QString name = n == 0 ? msg(k.names == Names::Currency ? 4768 : 6467)
                                    : (k.names == Names::Currency ? names[size_t(n)].trimmed().left(3)
                                                                  : names[size_t(n)].trimmed());
        auto *item = new QListWidgetItem(word + QLatin1Char(' ') + twoDigits(n) + QLatin1Char(' ') + qualifier
                                         + QLatin1Char(' ') + name);
        item->setData(Qt::UserRole, n);
        m_entries->addItem(item);
    }
}

bool ScriptInHeader::takeUp(const QString &code, const QString &script)
{
    const QString upper = code.trimmed().toUpper();
    int kind = -1;
    bool perUnit = true;
    for (int pass = 0; pass < 2 && kind < 0; ++pass)
        for (int k = 0; k < 12 && kind < 0; ++k) {
            QString shortCode = QString::fromLatin1(kKinds[k].shortCode);
            if (pass == 1)
                shortCode[2] = QLatin1Char('+');
            const QString text = msg(pass == 0 ? kKinds[k].perUnitCode : kKinds[k].totalCode).trimmed().toUpper();
            if (!upper.isEmpty() && (text == upper || shortCode == upper)) {
                kind = k;
                perUnit = pass == 0;
            }
        }
    if (kind < 0 || script.size() <= 4)
        return false;
    m_perUnit->setChecked(perUnit);
    chooseKind(kind);
    for (int at = 3; at + 1 < script.size(); at += 2) {
        bool number = false;
        const int n = script.mid(at, 2).toInt(&number);
        if (!number || n < 0 || n >= m_entries->count()) {
            m_entries->clearSelection();
            return false;
        }
        m_entries->item(n)->setSelected(true);
    }
    move(m_entries, m_chosen);
    return true;
}

void ScriptInHeader::move(QListWidget *from, QListWidget *to)
{
    for (QListWidgetItem *item : from->selectedItems())
        if (to->findItems(item->text(), Qt::MatchExactly).isEmpty())
            to->addItem(item->clone());
    for (int row = from->count() - 1; row >= 0; --row)
        if (!to->findItems(from->item(row)->text(), Qt::MatchExactly).isEmpty())
            delete from->takeItem(row);
}

void ScriptInHeader::confirm()
{
    if (m_chosen->count() == 0) {
        reject();
        return;
    }
    m_answered = true;
    if (m_kind >= 0)
        m_code = msg(m_perUnit->isChecked() ? kKinds[m_kind].perUnitCode : kKinds[m_kind].totalCode);
    m_script = QStringLiteral("ID:");
    for (int row = 0; row < m_chosen->count(); ++row)
        m_script += twoDigits(m_chosen->item(row)->data(Qt::UserRole).toInt());
    accept();
}

} // namespace kz
