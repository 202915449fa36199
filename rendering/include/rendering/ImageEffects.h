#pragma once
// The two touches the renderer gives a page background: a tint towards the
// invoice's document colour and a soft blur.
#include <cstdint>

#include "core/Bitmap.h"

namespace travesa {

// Each channel c with its tint byte t becomes c OR ((255 - c) x t div 256):
// a bitwise OR, so 200 tinted with 128 gives 219. A tint of 0 changes nothing.
void tintImagen(Bitmap& picture, uint8_t red, uint8_t green, uint8_t blue);

// Walks the rows top to bottom and the columns from 1, in place; each of a
// centre's four neighbours (left, right, above, below, wrapping at the edges)
// that differs from it keeps 50 / (strength + 50) of its difference,
// rounded half to even. A one-colour picture stays as it is.
void blurImagen(Bitmap& image, int strength);

}  // namespace travesa
