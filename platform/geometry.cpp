#include "platform/geometry.h"

#include <algorithm>

namespace kordalia {

void AlignChildren(TRect client, std::span<AlignItem> items) {
    constexpr TAlign kOrder[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                 TAlign::alClient};
    for (TAlign kind : kOrder) {
        for (AlignItem& item : items) {
            if (item.Align != kind || !item.Visible) continue;
            TRect& r = item.Bounds;
            const int w = std::max(0, r.Width());
            const int h = std::max(0, r.Height());
            switch (kind) {
            case TAlign::alTop:
                r = {client.Left, client.Top, client.Right, client.Top + h};
                client.Top += h;
                break;
            case TAlign::alBottom:
                r = {client.Left, client.Bottom - h, client.Right, client.Bottom};
                client.Bottom -= h;
                break;
            case TAlign::alLeft:
                r = {client.Left, client.Top, client.Left + w, client.Bottom};
                client.Left += w;
                break;
            case TAlign::alRight:
                r = {client.Right - w, client.Top, client.Right, client.Bottom};
                client.Right -= w;
                break;
            case TAlign::alClient:
                r = {client.Left, client.Top, std::max(client.Left, client.Right),
                     std::max(client.Top, client.Bottom)};
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

}  // namespace kordalia
