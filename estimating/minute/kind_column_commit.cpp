#include "cell_commit_p.h"

namespace kz {

void commitKindColumn(CellCommit &commit)
{
    commit.refuse();
}

} // namespace kz
