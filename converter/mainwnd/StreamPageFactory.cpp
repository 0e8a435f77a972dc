/*
 * Builds the device page and hands it out behind callbacks holding its raw pointer, so they work
 * only while the page lives.
 */
#include "StreamPageFactory.h"

#include "AddStreamItemDlg.h"

StreamPageSlot MakeStreamPage()
{
    auto* page = new AddStreamItemDlg();
    if (!page->InitDialog()) {
        delete page;
        return {};
    }
    StreamPageSlot slot;
    slot.page = page;
    slot.check = [page] { return page->CheckStreamInput(); };
    slot.fill = [page](STREAM_ITEM_INFO* info) { page->GetStreamItemInfo(info); };
    return slot;
}
