#pragma once
// OptionForm: the options dialog of the estimating program. Twelve tabs (the
// tenth always hidden) show the options of the active estimate window, a few
// machine-wide settings and the passwords and locks; OK commits them through
// commitOptionChoices. Its controls carry the names of the catalogue
// ("SSCheck5", "Rounded_4", "Envir_20" ...), which the stories use as a user's
// eyes.
//
// Password changes and the general-password unlock act at once; everything
// else waits for OK. The rounding tabs keep their choices consistent after
// every click (refreshRoundingChoices).

#include "option_choices.h"

#include <QBoxLayout>
#include <QDialog>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kz {

// How the dialog is asked for: the tab to show (DialogNumber) and the
// rounding-only request (ExchangeText "ROUNDEDONLY", answered "VALIDATED").
struct OptionsRequest
{
    int tab = OptionTab::Folders;
    bool roundingOnly = false;
};

class OptionForm : public QDialog
{
    Q_OBJECT
public:
    // `estimate` is null in the machine mode (no estimate window).
    OptionForm(EstimateContext *estimate, const OptionsRequest &request, QWidget *parent = nullptr);
    ~OptionForm() override;

    OptionsMode mode() const { return m_mode; }
    // True after OK in the rounding-only mode.
    bool validated() const { return m_validated; }
    // The controls' values as the commit takes them.
    OptionChoices chosen() const;
    QTabWidget &tabs() const { return *m_tabs; }

    // TheLockEnvirString, edited by the sheet rights.
    QString TheLockEnvirString;

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A new tab of the dialog, its page laid out from the top (or from the left).
    QBoxLayout *addTab(int caption, QBoxLayout::Direction direction = QBoxLayout::TopToBottom);
    void buildCalculationTab();
    void buildColourTab();
    void buildSecurityTab();
    void buildRoundingTab();
    void buildTreeTab();
    void buildDataTab();
    void buildUpgradeTab();
    void buildFolderTab();
    void buildContractTab();
    void buildEnvironmentTab();
    void buildMethodTab();
    void showValues(const OptionChoices &c);
    void applyMode(const OptionsRequest &request);

    // Rounding (tabs 3 and 11).
    void refreshRoundingChoices(bool listClick = false);
    void quantityButtonClicked(bool minute, int button);
    int checkedIn(const QButtonGroup *group, int none = -1) const;
    void setAlignment(bool quantity, int align);

    // Passwords and locks (tab 2).
    void changePassword(int button);
    void switchLock(int button);
    void showLockStates();
    void openSheetRights();
    void applyGeneralPasswordLock(bool unlock);
    void enableEnvironmentControls(bool locked);

    // Small editors.
    void pickColour(int which);
    void pickFolder(int index);
    void contractSwitched(bool byClick);
    void groupHeaderSwitched();
    void environmentBoxClicked();
    void environmentBoxFocused(int box);
    void renameSheet();
    void chooseDefaultDatabase();

    EstimateContext *m_estimate = nullptr;
    OptionsMode m_mode = OptionsMode::Machine;
    OptionChoices m_opened;
    bool m_ready = false;
    bool m_loaded = false;
    bool m_committing = false;
    bool m_validated = false;
    bool m_rebuildNeeded = false;
    bool m_column7Reset = false;
    bool m_refreshing = false;
    bool m_askedBill = false, m_askedMinute = false;
    int m_workingQuantity = 1, m_workingPrice = 1; // shown decimals + 1
    bool m_environLocked = false, m_modeLocked = false, m_groupLocked = false;
    std::array<quint32, 3> m_colours{}; // header, forced, unforced
    int m_focusedBox = 0;
    QString m_focusedCaption;
    std::array<QString, kEnvironmentBoxes> m_newNames;

    QTabWidget *m_tabs = nullptr;
    std::array<QCheckBox *, kEnvironmentBoxes> m_envir{};
    std::array<QLineEdit *, 14> m_password{};
    std::array<QPushButton *, 10> m_command4{};
    QButtonGroup *m_writePVs = nullptr, *m_listOrder = nullptr, *m_qteBord = nullptr, *m_qteMin = nullptr;
    QButtonGroup *m_rounded = nullptr, *m_roundedMinute = nullptr, *m_method = nullptr, *m_arbore = nullptr;
    QButtonGroup *m_surlined = nullptr, *m_display = nullptr, *m_allow = nullptr, *m_print = nullptr;
    QButtonGroup *m_coefficient = nullptr, *m_transfer = nullptr;
    std::array<QToolButton *, 3> m_alignQty{}, m_alignPrice{};
    int m_alignQuantity = 2, m_alignPriceValue = 2;
};

// Shows the options dialog for `estimate` (null: the machine mode) on the
// asked tab and commits it on OK; true when OK was pressed.
bool showOptionForm(EstimateContext *estimate, const OptionsRequest &request, QWidget *parent = nullptr);

} // namespace kz
