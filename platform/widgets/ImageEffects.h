#pragma once
// Image effects of the phone's image toolkit: a frosted, lightened blur.

class QImage;

namespace halvery {

// The image blurred (radius 30 points), tinted with white at 30 % and its
// colours made more saturated (1.8), as a light frosted-glass band looks.
// `scale` is the image's pixels per point. A null image stays null.
QImage applyLightEffect(const QImage& image, double scale = 1.0);

}  // namespace halvery
