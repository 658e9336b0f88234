#pragma once
// Groups built from the tasks of an estimate: the dialog GrpAutoBuild walks
// the leaf tasks in the order of the quotation sheet, proposes a group header
// from each, and on the user's command turns the task's minute lines into a
// group of the chosen group database, the articles missing from the chosen
// article database added there.
//
// One build writes the new articles in one transaction of the article
// database and the group (header and lines) in one transaction of the group
// database; the articles are committed only once the group is recorded, so a
// failed build leaves both databases as they were. The lines are stamped
// with their database only after both commits.

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kz {

class EstimateContext;

// What the dialog hands to one build.
struct GroupBuildSettings
{
    QString name, reference, unit, price; // the header as typed
    QString GroupDatabasePath;
    QString ArticleDatabasePath;
    int ArticleFolderNumber = 0;
    QString ArticleDatabaseName;
    bool keepLineSources = false;  // a line naming its own database keeps it
    bool writeDesignation = false; // matched lines get the article database's designation
    bool onlyCostedLines = false;  // only lines with a total cost are taken
    std::array<QString, 100> CurrencyCode; // the estimate's currencies, 1..99
};

// The answers that hold for one run of the dialog.
struct GroupBuildRunState
{
    bool SkipExistingNames = false;
    bool ApplyPriceCoefficient = false, PriceCoefficientAsked = false;
    bool ApplyTimeCoefficient = false, TimeCoefficientAsked = false;
    double OpeningTime = 0; // date serial: base and change date of added articles
};

enum class GroupBuildFocus { None, Name, Reference };

struct GroupBuildResult
{
    bool failed = false;
    GroupBuildFocus focus = GroupBuildFocus::None;
    int articlesAdded = 0;
    bool built = false; // false also when the task was passed over
};

// Builds the group of the leaf task `task`. Messages go through showMessage.
GroupBuildResult BuildGroupFromTask(EstimateContext &estimate, const QString &task, const GroupBuildSettings &settings,
                                    GroupBuildRunState &run);

// The walk over the leaf tasks and its commands.
class GrpAutoBuild : public QDialog
{
    Q_OBJECT

public:
    GrpAutoBuild(EstimateContext &estimate, QWidget *owner = nullptr);

    QLineEdit &referenceBox() { return *m_reference; }
    QPlainTextEdit &nameBox() { return *m_name; }
    QLineEdit &unitBox() { return *m_unit; }
    QLineEdit &priceBox() { return *m_price; }
    QComboBox &groupDatabaseBox() { return *m_groupCombo; }
    QComboBox &articleDatabaseBox() { return *m_articleCombo; }
    QCheckBox &automaticReference() { return *m_automatic; }
    QCheckBox &writeDesignation() { return *m_designation; }
    QCheckBox &onlyCostedLines() { return *m_costed; }
    QRadioButton &keepLineSources() { return *m_keepSources; }
    QPushButton &command(int index) { return *m_commands[size_t(index)]; }
    QString currentTask() const { return m_task; }

    // The database choosers behind the two combos.
    void chooseDatabase(bool group);
    void createDatabase(bool group);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void onCommand(int index);
    void goToNext();
    void propose();
    bool buildCurrent();
    void showPath(QComboBox &combo, const QString &path);

    EstimateContext &m_estimate;
    QPlainTextEdit *m_name = nullptr;
    QLineEdit *m_reference = nullptr, *m_unit = nullptr, *m_price = nullptr;
    QCheckBox *m_automatic = nullptr, *m_designation = nullptr, *m_costed = nullptr;
    QComboBox *m_groupCombo = nullptr, *m_articleCombo = nullptr;
    QRadioButton *m_matchAll = nullptr, *m_keepSources = nullptr;
    std::array<QPushButton *, 4> m_commands{};

    GroupBuildSettings m_settings;
    GroupBuildRunState m_run;
    QString m_task;
    QString m_label;
    QString m_RunStamp;
    int m_TaskCounter = 0;
    QString m_AutomaticReference;
    bool m_AutomaticMode = false;
    bool m_AlwaysCancel = false, m_AlwaysUpdate = false;
    bool m_NegativePriceWarned = false;
    bool m_done = false;
};

void registerGroupBuildingCommand();

} // namespace kz
