#pragma once
// The update of a whole estimate from the price databases ("Actualiser tout
// le devis", views A and B): the dialog Transfer chooses the databases, the
// keys that identify a line's article, the fields copied and the options,
// and writes them to "Update.TMP" in the TEMP folder; every task without
// sub-tasks is then updated from those databases, the lines that could not
// be updated listed in the log "UDTERROR.TMP", shown at the end in a
// read-only window, and every task marked for recalculation.

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

class EstimateContext;

class Transfer : public QDialog
{
    Q_OBJECT

public:
    explicit Transfer(QWidget *owner = nullptr);
    QTreeWidget &available() { return *m_lists[0]; }
    QTreeWidget &chosen() { return *m_lists[1]; }
    QPushButton &button(int index) { return *m_buttons[size_t(index)]; }
    QCheckBox &key(int i) { return *m_keys[size_t(i)]; }
    QCheckBox &option(int i) { return *m_options[size_t(i)]; }
    // Fills the list of the databases there are (done once shown).
    void fillAvailable();

private:
    void move(int from, const std::function<bool(QTreeWidgetItem *)> &which);
    void keyClicked(int i);
    void copyClicked(int i);
    void optionClicked(int i);
    void confirm();

    std::array<QTreeWidget *, 2> m_lists{};
    std::array<QPushButton *, 8> m_buttons{};
    std::array<QCheckBox *, 10> m_keys{};
    std::array<QCheckBox *, 11> m_options{};
    bool m_copyAgreed = false;
};

// TEMP folder + "Update.TMP" and + "UDTERROR.TMP".
QString updateOptionsPath();
QString updateLogPath();

// Who asks for the update: the user, or the update verb of a modification
// request, which takes every undated database with the default options
// without showing the dialog, runs inside the request's undo point, and
// shows the log only when lines could not be updated.
enum class EstimateUpdateCaller { User, ModificationRequest };

// The command: the dialog, then the update of every task; the count of
// lines updated told, the log shown.
void UpdateEstimateFromDatabases(EstimateContext &estimate, QWidget *owner,
                                 EstimateUpdateCaller caller = EstimateUpdateCaller::User);

} // namespace kz
