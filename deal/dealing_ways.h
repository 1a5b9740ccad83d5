// The two ways DealHands deals the cards left after the fixed ones: from a
// list of the free cards, a byte each, on any processor; or from the set of
// them, its n-th card found by one pdep instruction, where the processor has
// a fast one. They deal the same hands; tests deal their golden deals each way.
#pragma once

namespace kordalia {

// Whether DealHands deals with pdep on this processor (unless told otherwise).
bool DealsWithPdep() noexcept;

// byteList true: DealHands deals from the byte list even where pdep is there;
// false: the fastest way again. For tests.
void DealWithByteList(bool byteList) noexcept;

}  // namespace kordalia
