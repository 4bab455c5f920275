#include "platform/maps/Geodesic.h"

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

// The terms of Vincenty's iteration at one lambda.
struct Terms {
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
};

// One turn of the iteration: the terms at `lambda` and the next lambda (`lambda` itself for
// coincident points, where sinSigma is 0).
double turn(double L, double lambda, double sinU1, double cosU1, double sinU2, double cosU2, Terms& t) {
  const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
  const double t1 = cosU2 * sinLambda;
  const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
  t.sinSigma = std::sqrt(t1 * t1 + t2 * t2);
  if (t.sinSigma == 0.0) return lambda;
  t.cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
  t.sigma = std::atan2(t.sinSigma, t.cosSigma);
  const double sinAlpha = cosU1 * cosU2 * sinLambda / t.sinSigma;
  t.cos2Alpha = 1.0 - sinAlpha * sinAlpha;
  // On the equator cos2Alpha is 0 and the term below drops out.
  t.cos2SigmaM = t.cos2Alpha != 0.0 ? t.cosSigma - 2.0 * sinU1 * sinU2 / t.cos2Alpha : 0.0;
  const double C = kF / 16.0 * t.cos2Alpha * (4.0 + kF * (4.0 - 3.0 * t.cos2Alpha));
  return L + (1.0 - C) * kF * sinAlpha *
                 (t.sigma + C * t.sinSigma *
                                (t.cos2SigmaM + C * t.cosSigma * (-1.0 + 2.0 * t.cos2SigmaM * t.cos2SigmaM)));
}

double lengthOf(const Terms& t) {
  return lengthOf(t.sigma, t.sinSigma, t.cosSigma, t.cos2SigmaM, t.cos2Alpha);
}

}  // namespace

double geodesicDistance(double lat1, double lon1, double lat2, double lon2) {
  return GeodesicOrigin(lat1, lon1).distanceTo(lat2, lon2);
}

GeodesicOrigin::GeodesicOrigin(double latitude, double longitude)
    : m_longitude(longitude),
      m_valid(std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0) {
  if (!m_valid) return;
  m_U1 = std::atan((1.0 - kF) * std::tan(latitude * kDeg));
  m_sinU1 = std::sin(m_U1);
  m_cosU1 = std::cos(m_U1);
}

bool GeodesicOrigin::reaches(double lat2, double lon2) const {
  return m_valid && std::isfinite(lat2) && std::isfinite(lon2) && std::fabs(lat2) <= 90.0;
}

double GeodesicOrigin::longitudeDifference(double lon2) const {
  const double lon1 = m_longitude;
  // Reduced to (-180, 180] so huge longitudes keep their precision (within half a turn it is
  // reduced already: remainder would give it back unchanged).
  double dLon = lon2 - lon1;
  if (!(std::fabs(dLon) <= 180.0)) {
    dLon = std::remainder(dLon, 360.0);
    if (!std::isfinite(dLon))
      dLon = std::remainder(std::remainder(lon2, 360.0) - std::remainder(lon1, 360.0), 360.0);
  }
  return dLon * kDeg;
}

double GeodesicOrigin::distanceTo(double lat2, double lon2) const {
  if (!reaches(lat2, lon2)) return std::numeric_limits<double>::quiet_NaN();
  const double L = longitudeDifference(lon2);
  const double U2 = std::atan((1.0 - kF) * std::tan(lat2 * kDeg));
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  Terms terms;
  double lambda = L;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const double previous = lambda;
    lambda = turn(L, lambda, m_sinU1, m_cosU1, sinU2, cosU2, terms);
    if (terms.sinSigma == 0.0) return 0.0;  // coincident points
    if (std::fabs(lambda - previous) < 1e-12) return lengthOf(terms);
    if (std::fabs(lambda) > std::numbers::pi) break;  // diverging: antipodal region
  }
  return nearlyAntipodal(m_U1, U2, L);
}

std::optional<int> GeodesicOrigin::wholeDistanceTo(double lat2, double lon2, int (*whole)(double)) const {
  if (!reaches(lat2, lon2)) return std::nullopt;
  const double L = longitudeDifference(lon2);
  // The reduced latitude's sine and cosine straight from its tangent, within an ulp or two of
  // the library's through the angle.
  const double tanU2 = (1.0 - kF) * std::tan(lat2 * kDeg);
  const double cosU2 = 1.0 / std::sqrt(1.0 + tanU2 * tanU2), sinU2 = tanU2 * cosU2;
  Terms terms;
  double lambda = L, step = 0;
  for (int iteration = 0; iteration < 8; ++iteration) {
    const double previous = lambda;
    lambda = turn(L, lambda, m_sinU1, m_cosU1, sinU2, cosU2, terms);
    const double change = std::fabs(lambda - previous);
    // The length from these terms differs from distanceTo's by at most its slope in lambda times
    // how far lambda still moves: less than this change over one minus the ratio of the changes
    // while they shrink that fast. Away from the antipode the slope stays below the semi-minor
    // axis plus a hundredth; the bound takes it four times over, and its floor covers the ulps of
    // the terms above many times over. Where it cannot reach a whole step, that step is the one.
    const double ratio = iteration == 0 ? (change == 0.0 ? 0.0 : 1.0) : change / step;
    if (terms.sinSigma == 0.0 || (ratio <= 0.25 && terms.sigma < 2.5)) {
      constexpr double kSlope = 7e6;  // metres per radian of lambda
      const double error = 4.0 * kSlope * change / (1.0 - ratio) + 1e-3;
      const double metres = terms.sinSigma == 0.0 ? 0.0 : lengthOf(terms);
      const int low = whole(metres - error);
      if (low == whole(metres + error)) return low;
    }
    if (terms.sinSigma == 0.0 || change < 1e-12 || std::fabs(lambda) > std::numbers::pi) break;
    step = change;
  }
  // Near a step, or where the iteration does not settle fast: the full distance.
  return whole(distanceTo(lat2, lon2));
}

}  // namespace halvery
