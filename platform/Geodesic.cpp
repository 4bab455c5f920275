#include "platform/Geodesic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace halvery {

namespace {

constexpr double kA = 6378137.0;            // semi-major axis
constexpr double kF = 1.0 / 298.257223563;  // flattening
constexpr double kB = kA * (1.0 - kF);      // semi-minor axis
constexpr double kDeg = std::numbers::pi / 180.0;

// Vincenty's inverse fails to converge only for nearly antipodal points. There the longitude
// difference is found by bisection on the starting azimuth instead: in the configuration with
// beta1 <= 0 and |beta2| <= |beta1| the longitude reached at beta2 grows monotonically with it.
struct Leg {
  double lambda;  // longitude difference on the ellipsoid
  double sigma, cosSigma, sinSigma, cos2SigmaM, cos2Alpha0;
};

Leg legForAzimuth(double alpha1, double sbet1, double cbet1, double sbet2, double cbet2, bool equatorial) {
  const double salp1 = std::sin(alpha1), calp1 = std::cos(alpha1);
  const double salp0 = salp1 * cbet1;
  const double calp0 = std::hypot(calp1, salp1 * sbet1);
  double sigma1, sigma2, omega12;
  if (equatorial) {
    // Leaving the equator, a geodesic meets it again half a great circle later.
    sigma1 = 0;
    sigma2 = std::numbers::pi;
    omega12 = std::numbers::pi;
  } else {
    const double calp2 =
        std::sqrt(calp1 * cbet1 * calp1 * cbet1 +
                  (cbet1 < -sbet1 ? (cbet2 - cbet1) * (cbet1 + cbet2) : (sbet1 - sbet2) * (sbet1 + sbet2))) /
        cbet2;
    sigma1 = std::atan2(sbet1, calp1 * cbet1);
    sigma2 = std::atan2(sbet2, calp2 * cbet2);
    const double omega1 = std::atan2(salp0 * sbet1, calp1 * cbet1);
    const double omega2 = std::atan2(salp0 * sbet2, calp2 * cbet2);
    omega12 = omega2 - omega1;
    if (omega12 < 0) omega12 += 2 * std::numbers::pi;
  }
  Leg leg{};
  leg.sigma = sigma2 - sigma1;
  leg.sinSigma = std::sin(leg.sigma);
  leg.cosSigma = std::cos(leg.sigma);
  leg.cos2SigmaM = std::cos(sigma1 + sigma2);
  leg.cos2Alpha0 = calp0 * calp0;
  const double C = kF / 16.0 * leg.cos2Alpha0 * (4.0 + kF * (4.0 - 3.0 * leg.cos2Alpha0));
  leg.lambda = omega12 -
               (1.0 - C) * kF * salp0 *
                   (leg.sigma +
                    C * leg.sinSigma *
                        (leg.cos2SigmaM + C * leg.cosSigma * (-1.0 + 2.0 * leg.cos2SigmaM * leg.cos2SigmaM)));
  return leg;
}

double lengthOf(double sigma, double sinSigma, double cosSigma, double cos2SigmaM, double cos2Alpha) {
  const double u2 = cos2Alpha * (kA * kA - kB * kB) / (kB * kB);
  const double A = 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2)));
  const double B = u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2)));
  const double deltaSigma = B * sinSigma *
                            (cos2SigmaM + B / 4.0 *
                                              (cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM) -
                                               B / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) *
                                                   (-3.0 + 4.0 * cos2SigmaM * cos2SigmaM)));
  return kB * A * (sigma - deltaSigma);
}

double nearlyAntipodal(double U1, double U2, double L) {
  L = std::fabs(L);
  if (std::fabs(U1) < std::fabs(U2)) std::swap(U1, U2);
  if (U1 > 0) {
    U1 = -U1;
    U2 = -U2;
  }
  const double sbet1 = std::sin(U1), cbet1 = std::cos(U1);
  const double sbet2 = std::sin(U2), cbet2 = std::cos(U2);
  const bool equatorial = sbet1 == 0.0;
  // Equatorial ends: lambda falls from pi (over a pole) as the azimuth turns east; else it
  // rises from 0 (due north) to pi (due south, over the pole).
  double lo = 0, hi = equatorial ? std::numbers::pi / 2 : std::numbers::pi;
  const double direction = equatorial ? -1.0 : 1.0;
  Leg leg = legForAzimuth(lo, sbet1, cbet1, sbet2, cbet2, equatorial);
  for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
    const double mid = (lo + hi) / 2;
    leg = legForAzimuth(mid, sbet1, cbet1, sbet2, cbet2, equatorial);
    if (direction * (leg.lambda - L) < 0)
      lo = mid;
    else
      hi = mid;
  }
  return lengthOf(leg.sigma, leg.sinSigma, leg.cosSigma, leg.cos2SigmaM, leg.cos2Alpha0);
}

}  // namespace

double geodesicDistance(double lat1, double lon1, double lat2, double lon2) {
  return GeodesicOrigin(lat1, lon1).distanceTo(lat2, lon2);
}

GeodesicOrigin::GeodesicOrigin(double latitude, double longitude)
    : longitude_(longitude),
      valid_(std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0) {
  if (!valid_) return;
  U1_ = std::atan((1.0 - kF) * std::tan(latitude * kDeg));
  sinU1_ = std::sin(U1_);
  cosU1_ = std::cos(U1_);
}

double GeodesicOrigin::distanceTo(double lat2, double lon2) const {
  return solve(lat2, lon2, nullptr, nullptr);
}

std::optional<int> GeodesicOrigin::wholeDistanceTo(double lat2, double lon2, int (*whole)(double)) const {
  std::optional<int> decided;
  const double metres = solve(lat2, lon2, whole, &decided);
  if (decided) return decided;
  if (std::isnan(metres)) return std::nullopt;
  return whole(metres);
}

double GeodesicOrigin::solve(double lat2, double lon2, int (*whole)(double),
                             std::optional<int>* decided) const {
  const double lon1 = longitude_;
  if (!valid_ || !std::isfinite(lat2) || !std::isfinite(lon2) || std::fabs(lat2) > 90.0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Longitude difference reduced to (-180, 180] so huge longitudes keep their precision.
  double dLon = std::remainder(lon2 - lon1, 360.0);
  if (!std::isfinite(dLon))
    dLon = std::remainder(std::remainder(lon2, 360.0) - std::remainder(lon1, 360.0), 360.0);
  const double L = dLon * kDeg;
  const double U1 = U1_;
  const double U2 = std::atan((1.0 - kF) * std::tan(lat2 * kDeg));
  const double sinU1 = sinU1_, cosU1 = cosU1_;
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

  double lambda = L;
  double step = 0;  // the last change of lambda
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  bool converged = false;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double t1 = cosU2 * sinLambda;
    const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(t1 * t1 + t2 * t2);
    if (sinSigma == 0.0) return 0.0;  // coincident points
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cos2Alpha = 1.0 - sinAlpha * sinAlpha;
    // On the equator cos2Alpha is 0 and the term below drops out.
    cos2SigmaM = cos2Alpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha : 0.0;
    const double C = kF / 16.0 * cos2Alpha * (4.0 + kF * (4.0 - 3.0 * cos2Alpha));
    const double previous = lambda;
    lambda =
        L + (1.0 - C) * kF * sinAlpha *
                (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
    if (std::fabs(lambda - previous) < 1e-12) {
      converged = true;
      break;
    }
    if (whole && iteration > 0) {
      // The length from this iteration's terms differs from the converged one by at most its slope
      // in lambda times how far lambda still moves: less than this step over one minus the ratio
      // of the steps while they shrink that fast. Away from the antipode the slope stays below the
      // semi-minor axis plus a hundredth; the bound below leaves a factor of four besides.
      const double change = std::fabs(lambda - previous);
      const double ratio = change / step;
      if (ratio <= 0.25 && sigma < 2.5) {
        constexpr double kSlope = 7e6;  // metres per radian of lambda
        const double error = 4.0 * kSlope * change / (1.0 - ratio) + 1e-3;
        const double metres = lengthOf(sigma, sinSigma, cosSigma, cos2SigmaM, cos2Alpha);
        const int low = whole(metres - error);
        if (low == whole(metres + error)) {
          *decided = low;
          return metres;
        }
      }
    }
    step = std::fabs(lambda - previous);
    if (std::fabs(lambda) > std::numbers::pi) break;  // diverging: antipodal region
  }
  if (!converged) return nearlyAntipodal(U1, U2, L);

  return lengthOf(sigma, sinSigma, cosSigma, cos2SigmaM, cos2Alpha);
}

}  // namespace halvery
