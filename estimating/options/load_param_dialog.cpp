/*
 * Lets the user choose a source estimate and the groups of parameters to take from it, then hands
 * both to the free function kz::LoadDataEffective. ChooseSourceEstimate checks the picked file and
 * keeps a SourceCopy of it in m_source, without which the load does not start. The result stays in
 * m_outcome, and only a finished load accepts the dialog.
 */
#include "load_param_dialog.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/environment/csv_import_dialog.h"
#include "estimating/estimate/window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// The boxes from the top of the frame down, with their captions.
struct Box
{
    int group, message;
};
// The order is that of the screen, while m_boxes is indexed by group number. The numbers 0 to 14
// each appear once; a group left out would leave a null pointer for the loops over the groups to
// follow.
constexpr Box kBoxes[] = {
    {1, 4419}, {2, 4418}, {3, 4429}, {4, 4327}, {5, 4397}, {6, 4328}, {7, 4322}, {11, 4323},
    {9, 4289}, {0, 4435}, {10, 4348}, {12, 4366}, {8, 4326}, {14, 4432}, {13, 7371},
};

QString shownName(const QString &path)
{
    // Three dots and the last 27 characters make 30, so a long path keeps its end, where the file
    // name stands.
    return path.size() > 30 ? QStringLiteral("...") + path.right(27) : path;
}

} // namespace

LoadParam::LoadParam(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("LoadParam"));
    setWindowTitle(msg(1506));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QGroupBox(msg(6964));
    groups->setObjectName(QStringLiteral("SSFrame1"));
    auto *g = new QVBoxLayout(groups);
    for (const Box &box : kBoxes) {
        auto *check = new QCheckBox(msg(box.message));
        check->setObjectName(QStringLiteral("SSCheck_%1").arg(box.group));
        m_boxes[size_t(box.group)] = check;
        g->addWidget(check);
    }
    layout->addWidget(groups);
    connect(m_boxes[LoadGroup::QuantityRounding], &QCheckBox::clicked, this, [this](bool on) {
        // The notice comes once per dialog, at the first ticking; clearing the box does not use it
        // up.
        if (!on || m_quantityWarningShown)
            return;
        showMessage(msg(4115) + QStringLiteral("\r\n") + msg(1390), MessageIcon::Information, msg(1093));
        m_quantityWarningShown = true;
    });
    auto *fileFrame = new QGroupBox(msg(791));
    fileFrame->setObjectName(QStringLiteral("SSFrame2"));
    auto *f = new QVBoxLayout(fileFrame);
    m_file = new CsvFileBox;
    m_file->setObjectName(QStringLiteral("Combo1"));
    f->addWidget(m_file);
    layout->addWidget(fileFrame);
    connect(m_file, &CsvFileBox::fileWanted, this, &LoadParam::ChooseSourceEstimate);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_load = new QPushButton(msg(169));
    m_load->setObjectName(QStringLiteral("Command1"));
    m_load->setDefault(true);
    m_cancel = new QPushButton(msg(143));
    m_cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(m_load);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_load, &QPushButton::clicked, this, &LoadParam::LoadDataEffective);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

LoadParam::~LoadParam() = default;

QString LoadParam::chosenSourcePath() const
{
    return m_source ? m_source->path() : QString();
}

void LoadParam::ChooseSourceEstimate()
{
    FileRequest request;
    request.title = msg(1506);
    request.filter = msg(2867) + QStringLiteral(" (*.dev *.DEV *.dvz *.DVZ)");
    const QString folder = Settings.estimateDialogFolder.trimmed();
    request.folder = !folder.isEmpty() ? folder : estimateDialogFolder();
    const std::optional<QString> picked = prompts().openFileName(request);
    // Cancelling the chooser leaves an earlier source in place.
    if (!picked)
        return;
    const QString choice = picked->trimmed();
    if (choice.isEmpty()) {
        m_load->setFocus();
        return;
    }
    // Zero accepts the file; another value is the reason for the refusal, of which 2571 has its
    // own wording. An earlier source is still held after a refusal, as m_source has not been
    // touched yet.
    if (const int refusal = refusalOfSource(choice, CurrentWindowIndex)) {
        if (refusal == 2571)
            showMessage(choice + QLatin1Char(' ') + msg(2571), MessageIcon::Exclamation);
        else
            showMessage(msg(4077) + QLatin1Char(' ') + choice + QLatin1Char(' ') + msg(2580), MessageIcon::Exclamation,
                        msg(2179));
        m_load->setFocus();
        return;
    }
    // The file is read from a private copy, made (and upgraded) once chosen.
    m_source.reset();
    // The earlier copy is given up before this one is made. An empty path means the preparation
    // failed, and m_source then stays null.
    auto source = std::make_unique<SourceCopy>(choice);
    if (source->path().isEmpty()) {
        m_load->setFocus();
        return;
    }
    m_source = std::move(source);
    // The box holds one shortened name for display; the load reads m_source and not this text.
    m_file->clear();
    m_file->addItem(shownName(choice));
    m_file->setCurrentIndex(0);
    m_load->setFocus();
}

void LoadParam::EnableLoadControls(bool enabled)
{
    for (int group = 0; group <= LoadGroup::EnvironmentWorkbook; ++group)
        m_boxes[size_t(group)]->setEnabled(enabled);
    m_file->setEnabled(enabled);
    m_load->setEnabled(enabled);
    m_cancel->setEnabled(enabled);
}

void LoadParam::LoadDataEffective()
{
    if (!m_source) {
        showMessage(msg(6869), MessageIcon::Exclamation);
        m_file->setFocus();
        return;
    }
    LoadGroups groups{};
    for (int group = 0; group < LoadGroup::Count; ++group)
        groups[size_t(group)] = m_boxes[size_t(group)]->isChecked();
    // With the controls off, a second press cannot start another load while this one runs.
    EnableLoadControls(false);
    // The qualifier is needed: without it the name would find this method, which takes no
    // arguments.
    m_outcome = kz::LoadDataEffective(m_estimate, *m_source, groups);
    EnableLoadControls(true);
    if (m_outcome.loaded)
        accept();
    else
        m_file->setFocus();
}

} // namespace kz
