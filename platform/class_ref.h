// Class references: the identity of a component class and its ancestry, for
// the registries that record facts per class (which properties to translate).
// Each class is one static TClassRef; two references name the same class when
// they are the same object.
#pragma once

namespace kordalia {

struct TClassRef {
    const char* Name;
    const TClassRef* Parent;  // none for the root

    // True for the class itself and every class it derives from.
    bool InheritsFrom(const TClassRef& ancestor) const noexcept {
        for (const TClassRef* c = this; c != nullptr; c = c->Parent)
            if (c == &ancestor) return true;
        return false;
    }
};

// The component classes of the window library, as far as any registry names them.
namespace classes {
inline constexpr TClassRef TObject{"TObject", nullptr};
inline constexpr TClassRef TPersistent{"TPersistent", &TObject};
inline constexpr TClassRef TComponent{"TComponent", &TPersistent};
inline constexpr TClassRef TMenuItem{"TMenuItem", &TComponent};
inline constexpr TClassRef TControl{"TControl", &TComponent};
inline constexpr TClassRef TGraphicControl{"TGraphicControl", &TControl};
inline constexpr TClassRef TWinControl{"TWinControl", &TControl};
inline constexpr TClassRef TCustomControl{"TCustomControl", &TWinControl};
inline constexpr TClassRef TCustomGroupBox{"TCustomGroupBox", &TCustomControl};
inline constexpr TClassRef TCustomComboBox{"TCustomComboBox", &TWinControl};
inline constexpr TClassRef TCustomGrid{"TCustomGrid", &TCustomControl};
inline constexpr TClassRef TDrawGrid{"TDrawGrid", &TCustomGrid};
inline constexpr TClassRef TStringGrid{"TStringGrid", &TDrawGrid};
inline constexpr TClassRef TTitleGrid{"TTitleGrid", &TStringGrid};
}  // namespace classes

}  // namespace kordalia
