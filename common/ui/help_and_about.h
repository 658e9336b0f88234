#pragma once
// The help, news and about commands of the programs of the suite: the help document
// "HelpEnterprise.htm" of the program folder (or the online documentation),
// the news page "wn.htm", and the about box CopyRight with the program's
// version and the addresses of the product, its maker and their support.
//
// The addresses are settings of the data folder's "KZV.INI", section
// "Adresses"; one that is not set leaves its link out.

#include <QDialog>
#include <QString>
#include <functional>

namespace kz {

// What the program does while a page is unpacked (true before, false after):
// the main program disables its windows meanwhile. Nothing when not set.
extern std::function<void(bool unpacking)> HelpUnpacking;

// The settings of the section "Adresses" of "KZV.INI".
namespace AddressKey {
inline constexpr char Product[] = "Produit";            // the product's web site
inline constexpr char Maker[] = "Editeur";              // the maker's web site
inline constexpr char OtherCompany[] = "Societe";       // the maker's other company
inline constexpr char Support[] = "Support";            // e-mail of the product's support
inline constexpr char ResellerSupport[] = "Revendeur";  // e-mail of the reseller's support
inline constexpr char Documentation[] = "Documentation"; // the online documentation
inline constexpr char Update[] = "MiseAJour";           // the page of updates
}
// The address set for `key`, trimmed; empty when none is.
QString configuredAddress(const char *key);

// Opens the help document, unpacking "HelpEnterprise.zip" first when it is
// there; without it, offers the online documentation, or says that no help
// is installed when no address is set either.
void ShowEnterpriseHelp();
// Opens the news page "wn.htm", unpacking "wn.zip" first when it is there.
void ShowWhatsNew();

// The about box.
class CopyRight : public QDialog
{
    Q_OBJECT
public:
    explicit CopyRight(QWidget *owner);
    // The texts the box shows (for tests: what the user reads).
    QStringList shownTexts() const;
};

} // namespace kz
