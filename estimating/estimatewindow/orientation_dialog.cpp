/*
 * Builds the modal orientation question and hands its answer back as text. The constructor selects
 * one of two radio buttons from the preset, ignoring case, and askOrientation runs the dialog and
 * reads what the OK handler stored.
 */
#include "orientation_dialog.h"

#include "common/message_table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

PortraitLanscape::PortraitLanscape(const QString &preset, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(5151));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    m_portrait = new QRadioButton(msg(3545));
    m_landscape = new QRadioButton(msg(3544));
    layout->addWidget(m_portrait);
    layout->addWidget(m_landscape);
    (preset.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0 ? m_landscape : m_portrait)->setChecked(true);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(msg(285));
    auto *cancel = new QPushButton(msg(143));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The answer is set here and nowhere else, so askOrientation can ignore the result of exec:
    // after a cancel the text is still empty.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_answer = m_portrait->isChecked() ? QStringLiteral("P") : QStringLiteral("L");
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString askOrientation(const QString &preset)
{
    PortraitLanscape dialog(preset, QApplication::activeWindow());
    dialog.exec();
    return dialog.answer();
}

} // namespace kz
