#pragma once
// One type per backend path. A request type says where it goes and how it
// travels, lists its parameters in the order the backend expects, and turns
// the reply into its result record; the request sender (HVNetworkHandler)
// does the rest, adding the signed-in user's id and token where the path
// needs them. Screens and logic classes send request types and get records
// back, never paths, parameter lists or JSON.
//
// Adding a backend call: add one struct to the area's header in this folder,
//
//   struct HVFavouriteCreate {
//     static constexpr QStringView kPath = u"favourite/create";
//     static constexpr HVMethod kMethod = HVMethod::Get;
//     static constexpr HVSignIn kSignIn = HVSignIn::Required;
//     qint64 providerID = 0;
//     HVParameters parameters(const HVCredentials& me) const;  // in wire order
//     using Result = HVNoResult;
//     static Result decode(const QJsonObject& reply);           // the whole reply
//   };
//
// and one line to its area's wire table (tests/app/requests_<area>_wire_test.cpp)
// that holds its path, method and encoded parameters.
//
// Who sends it: where the answer changes what the session holds (the user, the
// projects, the conversations, the favourites), the session's area class in
// app/session/ sends it and screens call that area; where only one screen
// cares, the screen sends it through HVScreenRequests.h, which ends it the one
// guarded way.
//
// A reply can answer without errors and still hold what the app will not take
// (a list longer than the backend ever sends): its decode then returns
// HVOutcome<Result>, an error in place of the result.
//
// Four additions a type may make (see the concepts at the end):
// - A reply that can carry a list (the search, the sign-in, the projects, every
//   reply holding a user's open projects) is read from the transport's raw
//   result by the type itself, in one streaming pass that stops at a list's
//   limit (app/HVRecordStream), never building a QJsonObject of it first:
//     static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
//   which judges the transport's failure and the envelope too. Its completion
//   takes the outcome as an rvalue, so the result is moved out, not copied.
// - A request to a service outside the backend (the directions) names its full
//   address in a member `QUrl address`; its kPath is empty and its kSignIn
//   None, so no credentials ever go there.
// - A request that posts a multipart form (the two uploads) builds the whole
//   body itself, its parts divided by kHVUploadBoundary, and names its own
//   deadline, as a large file takes longer than a form:
//     QByteArray body(const HVCredentials& me) const;
//     static constexpr std::chrono::milliseconds kDeadline{30000};
//   Its parameters(me) are the text parts, in their order.
// - A request that speaks for a user it names (the account being signed in, or
//   the one a screen edits) holds that user's id and token in a member
//   `HVCredentials user`; its kSignIn is None. When that user is the signed-in
//   one, a refusal of the token ends the session as for any other request.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <concepts>
#include <functional>
#include <utility>
#include <variant>

namespace halvery {
struct HttpResult;
}

// Ordered name/value pairs; callers format the values (integers in decimal,
// decimals with six places, flags 0 or 1, texts as typed).
using HVParameters = QList<QPair<QString, QString>>;

// The signed-in user as a request names them; empty when nobody is signed in.
struct HVCredentials {
  qint64 userID = 0;
  QString token;
  bool signedIn() const { return !token.isEmpty(); }
};

// How a request travels: in the address, or (for passwords, card tokens and
// bank numbers) in a form body.
enum class HVMethod { Get, Post };

// Whether a request speaks for the signed-in user.
enum class HVSignIn {
  None,      // never: the parameters take no credentials
  Optional,  // the user's id when someone is signed in (the search)
  Required,  // fails without sending when nobody is signed in
};

// What kind of failure ended a request: what callers branch on, never its texts.
enum class HVFailure {
  NoAnswer,      // nothing answered: the server not reached, the connection lost, no address to send to
  TimedOut,      // no whole answer before the request's deadline
  TooLarge,      // an answer larger than the request (or its reader) takes
  Refused,       // the backend's "status" "failed", or the app's own refusal before sending or of a reply
  SessionEnded,  // the backend no longer knows the session that the request was sent with
  Unreadable,    // an answer that is no reply: not JSON, not an object, an error page, sent elsewhere
};

// Why a request has no result: the texts to show or log, never empty.
struct HVRequestError {
  QStringList texts;
  HVFailure failure = HVFailure::Refused;
  int status = 0;  // the HTTP status of the answer; 0 when none arrived

  // Nothing answered in time: the backend may be gone (as against an answer that refuses).
  bool gotNoAnswer() const { return failure == HVFailure::NoAnswer || failure == HVFailure::TimedOut; }
  // A reply holding more than the app takes (a list past its limit).
  static HVRequestError tooLarge();
};

// The result of a path whose reply says nothing but whether it failed.
struct HVNoResult {};

// A request's end: its result, or its error.
template <class T>
class HVOutcome {
 public:
  HVOutcome(T value) : m_value(std::move(value)) {}
  HVOutcome(HVRequestError error) : m_value(std::move(error)) {}

  bool ok() const { return m_value.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(m_value); }
  // The result itself, for the outcome's holder to keep.
  T take() && { return std::get<0>(std::move(m_value)); }
  const T* operator->() const { return &value(); }
  const T& operator*() const { return value(); }
  const HVRequestError& error() const { return std::get<1>(m_value); }
  HVRequestError& error() { return std::get<1>(m_value); }
  // The error texts, empty on success.
  QStringList errors() const { return ok() ? QStringList() : error().texts; }
  // The error, or null on success.
  const HVRequestError* failure() const { return ok() ? nullptr : &error(); }

 private:
  std::variant<T, HVRequestError> m_value;
};

// What a decode returns: the result, or (for a reply it refuses) the outcome.
template <class D, class T>
concept HVDecoded = std::same_as<D, T> || std::same_as<D, HVOutcome<T>>;

template <class R>
concept HVRequestType = requires(const R& request, const HVCredentials& me, const QJsonObject& reply) {
  { R::kPath } -> std::convertible_to<QStringView>;
  { R::kMethod } -> std::convertible_to<HVMethod>;
  { R::kSignIn } -> std::convertible_to<HVSignIn>;
  { request.parameters(me) } -> std::same_as<HVParameters>;
  { R::decode(reply) } -> HVDecoded<typename R::Result>;
};

// A type that reads the transport's raw result itself (see the note above).
template <class R>
concept HVRawBodyRequest = HVRequestType<R> && requires(const halvery::HttpResult& result) {
  { R::decodeBody(result) } -> std::same_as<HVOutcome<typename R::Result>>;
};

// A type sent to a full address of its own instead of the backend (see above).
template <class R>
concept HVAddressedRequest = HVRequestType<R> && requires(const R& request) {
  { request.address } -> std::convertible_to<QUrl>;
};

// A type that speaks for a user it names itself in a member `HVCredentials user`
// (the account being signed in, or the one a screen edits) instead of the
// signed-in user; its kSignIn is None.
template <class R>
concept HVNamedUserRequest = HVRequestType<R> && requires(const R& request) {
  { request.user } -> std::convertible_to<HVCredentials>;
};

// A type that posts a multipart form of its own making (see the note above).
template <class R>
concept HVMultipartRequest = HVRequestType<R> && requires(const R& request, const HVCredentials& me) {
  { request.body(me) } -> std::same_as<QByteArray>;
  { R::kDeadline } -> std::convertible_to<std::chrono::milliseconds>;
};

// The boundary between the parts of a multipart form.
inline const QString kHVUploadBoundary =
    QStringLiteral("---------------------------14737809831466499882746641449");

template <class R>
struct HVCompletionOf {
  using type = std::function<void(const HVOutcome<typename R::Result>& outcome)>;
};
template <HVRawBodyRequest R>
struct HVCompletionOf<R> {
  using type = std::function<void(HVOutcome<typename R::Result>&& outcome)>;
};
template <class R>
using HVRequestCompletion = typename HVCompletionOf<R>::type;

// Parameter values: integers in decimal, decimals with six places, flags 0 or 1.
inline QString hvInteger(qint64 value) {
  return QString::number(value);
}
inline QString hvDecimal(double value) {
  return QString::asprintf("%f", value);
}
inline QString hvFlag(bool value) {
  return value ? QStringLiteral("1") : QStringLiteral("0");
}
