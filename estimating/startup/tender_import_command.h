#pragma once
// "Importer un fichier d'appel d'offres": a tender file chosen, its blocks
// marked in the marking window, the new estimate built beside where the user
// saves it and opened.

namespace kz {

class ROREV;

void registerTenderImportCommand(ROREV &main);

} // namespace kz
