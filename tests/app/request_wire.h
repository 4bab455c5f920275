#pragma once
// How a request type goes out, as the wire tables hold it.

#include <string>

#include "app/HVNetworkHandler.h"
#include "app/requests/HVRequest.h"

namespace halvery_test {

// The signed-in user of the wire tables; "&" shows the token is encoded.
inline const HVCredentials kWireUser{42, QStringLiteral("t0k&n")};

// The method, the path (or a full address of its own), and the encoded
// parameters after "?" (in the address) or after a blank (in the form body).
template <HVRequestType R>
std::string wire(const R& request, const HVCredentials& me = kWireUser) {
  const std::string encoded = HVNetworkHandler::encodeParameters(request.parameters(me)).toStdString();
  const bool post = R::kMethod == HVMethod::Post;
  std::string where;
  if constexpr (HVAddressedRequest<R>) {
    where = request.address.toString().toStdString();
  } else {
    where = R::kPath.toString().toStdString();
  }
  std::string out = (post ? "POST " : "GET ") + where;
  if (!encoded.empty()) out += (post ? " " : "?") + encoded;
  return out;
}

}  // namespace halvery_test
