#include "toolbox/helper/article_pick.h"

#include "common/message_table.h"

namespace kz::toolbox {

int runGetArt(const QStringList &, HelperStreams &streams)
{
    writeFailure(streams, msg(9733));
    return kFailed;
}

int runSetFields(const QStringList &, HelperStreams &streams)
{
    writeFailure(streams, msg(9733));
    return kFailed;
}

} // namespace kz::toolbox
