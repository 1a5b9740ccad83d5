/*
 * Keeps a singly linked list of reference-counted font records, newest first. Each record owns a
 * chain of graphics objects that the deleter from SetGraphicsObjectDeleter destroys. A record's
 * last release deletes its objects, then walks the links from the list's head to unlink it.
 */
#include "controls/font_list.h"

#include "messages/message.h"

namespace kordalia {
namespace {

FontRecord* gFontList = nullptr;
DeleteGraphicsObject gDeleter = nullptr;

void DeleteObjects(FontRecord* record) noexcept {
    while (FontObjectNode* node = record->Objects) {
        if (gDeleter) gDeleter(node->Object);
        record->Objects = node->Next;
        delete node;
    }
}

}  // namespace

FontRecord*& FontList() noexcept { return gFontList; }

void SetGraphicsObjectDeleter(DeleteGraphicsObject deleter) noexcept { gDeleter = deleter; }

FontRecord* AddFontRecord(const std::uintptr_t* objects, int count) {
    auto* record = new FontRecord{gFontList, 0, 1, nullptr};
    // Built from the last object back, so the chain keeps the array's order.
    for (int i = count - 1; i >= 0; --i) record->Objects = new FontObjectNode{record->Objects, 0, objects[i]};
    gFontList = record;
    return record;
}

void ReleaseFontRecord(FontRecord* record) {
    if (--record->RefCount > 0) return;
    DeleteObjects(record);
    FontRecord** link = &gFontList;
    while (*link != record) {
        if (*link == nullptr) RaiseMsg({MsgArg::String(" Font Memory Error")});
        link = &(*link)->Next;
    }
    *link = record->Next;
    delete record;
}

void ReleaseAllFontRecords() noexcept {
    while (FontRecord* first = gFontList) {
        // With the count at 0 the decrement goes below 1, so every record counts as at its last
        // use.
        first->RefCount = 0;
        ReleaseFontRecord(first);  // the first record is always found
    }
}

}  // namespace kordalia
