/*
 * Builds one table pairing window controls with message numbers and turns an entry into its text;
 * the table holds numbers only, so captionText looks the wording up at each call.
 */
#include "window_captions.h"

#include "common/message_table.h"

#include <QStringList>

namespace kz {

namespace {

std::vector<ControlCaption> makeCaptions()
{
    std::vector<ControlCaption> captions = {
        {"Label5", -1, 2305}, {"Label4", -1, 2305}, {"ELabel1", -1, 6525}, {"Text2", -1, 4794},
        {"Label6", -1, 5640}, {"SSPanel5", -1, 6153}, {"Label3", -1, 5892}, {"Label2", -1, 6529},
        {"Label1", -1, 1023}, {"EditButton", -1, 2261}, {"Label8", -1, 6616}, {"MLabel1", -1, 4729},
        {"Label7", -1, 6718}, {"PopUpEdit", -1, 225}, {"PopUpEditCatalog", -1, 225},
    };
    // The position in the array is the control's index, so inserting a number shifts the captions
    // after it, and the loop bound must match the array's length.
    const int info[] = {5554, 5555, 5720, 4441, 2768, 2756, 1454, 5535, 4904, 5536, 5534, 6468, 5094};
    for (int k = 0; k < 13; ++k)
        captions.push_back({"Info", k, info[k]});
    const int commands[] = {4389, 4383, 6375, 4343, 6370, 5875};
    for (int k = 0; k < 6; ++k)
        captions.push_back({"CommandX", k, commands[k]});
    // A zero still takes up an index: items 4, 6, 11 and 14 come out as "-".
    const int editItems[] = {805, 1274, 315, 240, 0, 143, 0, 198, 1303, 1566, 226, 0, 298, 208, 0, 367, 139, 305, 274, 131};
    for (int k = 0; k < 20; ++k)
        captions.push_back({"PopUpEditItem", k, editItems[k]});
    const int catalogItems[] = {805, 156, 315, 240, 0, 143, 0, 1834, 1815, 1631, 0, 334, 5050, 2153};
    for (int k = 0; k < 14; ++k)
        captions.push_back({"PopUpCatalogEditItem", k, catalogItems[k]});
    return captions;
}

} // namespace

const std::vector<ControlCaption> &windowCaptions()
{
    // Built on the first call and then kept, so the returned reference stays valid between calls.
    static const std::vector<ControlCaption> captions = makeCaptions();
    return captions;
}

QString captionText(const ControlCaption &caption)
{
    return caption.message == 0 ? QStringLiteral("-") : msg(caption.message);
}

} // namespace kz
